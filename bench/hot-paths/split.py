n = 0
for line in open('words.txt').read().splitlines(): n += len(line.split(' '))
print(n)
