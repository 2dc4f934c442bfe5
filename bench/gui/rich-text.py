# 10,000 rtd-layout calls on a 200-character line of 50 style runs, the peer of rich-text.qel: a
# recursive-descent parse of the same grammar over the same values (words, refinements, tags,
# paths, tuples, blocks), with the same stacks, then the same fold of equal ranges and insertion
# sort of the runs.


class Word(str):
    pass


class Refinement(str):
    pass


class Tag(str):
    pass


class Path(tuple):
    pass


class Color(tuple):
    def __str__(self):
        return '.'.join(str(b) for b in self)


COLORS = {'red': Color((255, 0, 0)), 'navy': Color((0, 0, 128)), 'blue': Color((0, 0, 255))}

# Each style: its openers, its closers, and the word its runs carry.
STYLES = [
    (('b', 'bold'), ('b',), ('b', 'bold'), ('/b',), Word('bold')),
    (('i', 'italic'), ('i',), ('i', 'italic'), ('/i',), Word('italic')),
    (('u', 'underline'), ('u',), ('u', 'underline'), ('/u',), Word('underline')),
    (('s', 'strike'), ('s',), ('s', 'strike'), ('/s',), Word('strike')),
]
PATH_STYLES = {'b': Word('bold'), 'i': Word('italic'), 'u': Word('underline'), 's': Word('strike')}
BACKDROP = Word('backdrop')


class SyntaxFailure(Exception):
    pass


class RTD:
    def __init__(self):
        self.stack = []
        self.color_stk = []
        self.mark = []
        self.cols = []

    def layout(self, spec):
        self.stack.clear()
        self.color_stk.clear()
        self.mark.clear()
        self.cols.clear()
        self.out = []
        self.text = []
        self.length = 0
        self.s_idx = 1
        self.pos = None
        end = self.rtd(spec, 0)
        if end is None or end != len(spec):
            raise SyntaxFailure(self.pos)
        self.close_colors()
        self.optimize()
        return ''.join(self.text), self.out

    # rtd: one or more styles, strings or characters; the position after them, or None.
    def rtd(self, block, at):
        start = at
        while at < len(block):
            self.pos = (block, at)
            after = self.style(block, at)
            if after is None:
                item = block[at]
                if type(item) is not str:
                    break
                self.text.append(item)
                self.length += len(item)
                self.s_idx = self.length + 1
                after = at + 1
            at = after
        return at if at > start else None

    def nested(self, block, at):
        if at < len(block) and type(block[at]) is list:
            inner = block[at]
            end = self.rtd(inner, 0)
            if end is not None and end == len(inner):
                return at + 1
        return None

    def color(self, block, at):
        if at >= len(block):
            return None
        item = block[at]
        if type(item) is Color:
            return item
        if type(item) is Word:
            return COLORS.get(item)
        return None

    # A style's content: a nested block, or content then one of the closers.
    def content(self, block, at, closers, tag_closers):
        after = self.nested(block, at)
        if after is not None:
            return after
        after = self.rtd(block, at)
        if after is None or after >= len(block):
            return None
        closer = block[after]
        if (type(closer) is Refinement and closer in closers) or (type(closer) is Tag and closer in tag_closers):
            return after + 1
        return None

    def style(self, block, at):
        item = block[at]
        kind = type(item)
        if kind not in (Word, Tag, Color, Path):
            return None
        for words, tags, closers_words, tag_closers, name in STYLES:
            if (kind is Word and item in words) or (kind is Tag and item in tags):
                self.push(name)
                after = self.content(block, at + 1, ['/' + w for w in closers_words], tag_closers)
                if after is not None:
                    self.pop(name)
                    return after
                break
        if (kind is Word and item in ('f', 'font')) or (kind is Tag and item == 'font'):
            args = self.font_args(block, at + 1)
            if args is not None:
                self.push(['f'] + args)
                after = self.content(block, at + 2, ['/f', '/font'], ('/font',))
                if after is not None:
                    self.pop('f')
                    return after
        if (kind is Word and item == 'bg') or (kind is Tag and item == 'bg'):
            c = self.color(block, at + 1)
            if c is not None:
                self.push(['bg', c])
                after = self.content(block, at + 2, ['/bg'], ('/bg',))
                if after is not None:
                    self.pop('bg')
                    return after
        c = self.color(block, at)
        if c is not None:
            self.push_color(c)
            after = self.nested(block, at + 1)
            if after is not None:
                self.pop_color()
                return after
            return at + 1
        if kind is Path and all(s in PATH_STYLES or s in COLORS for s in item):
            self.mark.append(len(self.stack))
            col = 0
            for segment in item:
                if segment in PATH_STYLES:
                    self.push(PATH_STYLES[segment])
                else:
                    self.push_color(COLORS[segment])
                    col += 1
            self.cols.append(col)
            after = self.nested(block, at + 1)
            if after is not None:
                self.pop_all(self.mark.pop())
                return after
        return None

    def font_args(self, block, at):
        if at >= len(block):
            return None
        item = block[at]
        if type(item) is list:
            if len(item) == 2 and {type(item[0]), type(item[1])} == {int, str}:
                return list(item)
            return None
        if type(item) in (int, str):
            return [item]
        return None

    def push(self, style):
        self.stack.append((self.s_idx, style))

    def push_color(self, c):
        self.color_stk.append((self.s_idx, c))

    def pop_color(self):
        start, c = self.color_stk.pop()
        self.out.append([(start, self.length + 1 - start), c])

    def close_colors(self):
        while self.color_stk:
            start, c = self.color_stk.pop()
            self.out.insert(0, [(start, self.length + 1 - start), c])

    def pop(self, name):
        start, style = self.stack[-1]
        kind = style[0] if type(style) is list else style
        if kind != name:
            raise SyntaxFailure(name)
        emitted = start < self.length + 1
        if emitted:
            if type(style) is Word:
                values = [style]
            elif style[0] == 'f':
                values = style[1:]
            else:
                values = [BACKDROP, style[1]]
            self.out.append([(start, self.length + 1 - start)] + values)
        self.stack.pop()
        return emitted

    def pop_all(self, mark):
        for _ in range(self.cols.pop()):
            self.pop_color()
        emitted = False
        while len(self.stack) > mark:
            if emitted:
                self.out[-1].append(self.stack.pop()[1])
            else:
                emitted = self.pop(self.stack[-1][1])

    # Each entry in turn takes the styles of the later entries of its range (a colour right after
    # the range), then moves back before the earlier entries that start later, or start alike and
    # are shorter.
    def optimize(self):
        entries = self.out
        ordered = []
        while entries:
            entry = entries.pop(0)
            k = 0
            while k < len(entries):
                later = entries[k]
                if later[0] == entry[0]:
                    if type(later[1]) is Color:
                        entry[1:1] = later[1:]
                    else:
                        entry.extend(later[1:])
                    del entries[k]
                else:
                    k += 1
            at = len(ordered)
            while at > 0:
                before = ordered[at - 1][0]
                if before[0] > entry[0][0] or (before[0] == entry[0][0] and before[1] < entry[0][1]):
                    at -= 1
                else:
                    break
            ordered.insert(at, entry)
        self.out = [value for entry in ordered for value in entry]


def mold(value):
    if type(value) is tuple:
        return '%dx%d' % value
    if type(value) is str:
        return '"%s"' % value
    return str(value)  # a word, a colour, a font size


W, R, T = Word, Refinement, Tag
group = [W('b'), 'abcd', R('/b'), W('i'), ['efgh'], Path(('u', 'red')), ['ijkl'], W('f'), 12, 'mnop', R('/f'),
         W('bg'), Color((1, 2, 3)), [W('s'), ['qrst']]]
spec = group * 10
rtd = RTD()
for _ in range(10000):
    result = rtd.layout(spec)
print(len(result[0]))
print('[' + ' '.join(mold(v) for v in result[1]) + ']')
