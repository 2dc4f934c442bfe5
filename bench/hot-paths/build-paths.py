import posixpath
n = 0
for i in range(1, 100001):
    path = posixpath.normpath('/a/b/../c/./d' + str(i) + '/e/../f')
    n += len(path) + len(posixpath.split(path)[1])
print(n)
