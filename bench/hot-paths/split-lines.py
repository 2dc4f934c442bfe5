n = 0
for line in open('lines.txt'): n += len(line.split(' '))
print(n)
