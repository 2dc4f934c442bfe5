import sys
sys.setrecursionlimit(20000)
def depth(n):
    return 0 if n == 0 else 1 + depth(n - 1)
t = 0
for _ in range(100):
    t = t + depth(10000)
print(t)
