t = open('text.txt').read()
n = 0
for _ in range(10): n += len(t.replace('at', 'og'))
print(n)
