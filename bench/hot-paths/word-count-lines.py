counts = {}
for line in open('lines.txt'):
    for w in line.split(): counts[w] = counts.get(w, 0) + 1
ranked = sorted(counts.items(), key=lambda p: p[1], reverse=True)
print(len(counts), ranked[0][1])
