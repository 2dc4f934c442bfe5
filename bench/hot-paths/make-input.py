# The hot paths' input, written to the current folder: 200,000 lines of 3 to 11 words (7.6 MB)
# and 100,000 absolute paths with "." and ".." in them, the same texts the in-process benchmarks
# build (bench/library-calls.cpp, bench/paths.cpp); and for the rows read line by line, 200,000
# lines of 3 to 11 longer words (9 MB).
words = ['w%d' % i for i in range(2000)]
lines = [' '.join(words[(i * 31 + j * 17) % 2000] for j in range(1, i % 9 + 4)) for i in range(1, 200001)]
open('words.txt', 'w').write('\n'.join(lines) + '\n')
paths = ['/usr/%d/./lib/../share/%d/file.txt' % (i % 97, i) for i in range(1, 100001)]
open('paths.txt', 'w').write('\n'.join(paths) + '\n')
long_words = ['wd%d' % i for i in range(2000)]
long_lines = [' '.join(long_words[(i * 31 + j * 17) % 2000] for j in range(1, i % 9 + 4)) for i in range(1, 200001)]
open('lines.txt', 'w').write('\n'.join(long_lines) + '\n')
# For replace-all: 1 MB of text, three matches of "at" in every 21 characters.
open('text.txt', 'w').write('the cat sat on a mat ' * 50000)
