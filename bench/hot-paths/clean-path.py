import posixpath
n = 0
for p in open('paths.txt').read().splitlines(): n += len(posixpath.normpath(p))
print(n)
