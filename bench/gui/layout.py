# layout of 1,000 buttons with texts in rows of ten, then show, 10 times: the peer of layout.qel.
# The same steps in Python objects: styles as dicts holding templates; each face made from the
# face template and its style's, with a change hook on every facet set (ownership, the change
# bit); the options read by keyword table and datatype into a record and merged into the face;
# the size from the headless back end's fixed text metric with paddings and margins; the face
# placed by the cursor in its row and each row aligned with the margins; the window sized and
# given the GUI rules; then the views made, parents first, and the window put on the screen.

FACETS = ['type', 'offset', 'size', 'text', 'image', 'color', 'menu', 'data', 'enabled', 'visible', 'selected',
          'flags', 'options', 'parent', 'pane', 'state', 'rate', 'edge', 'para', 'font', 'actors', 'extra',
          'draw']
UNOWNED = ('font', 'para', 'edge', 'actors', 'extra')
owners = {}


class Face:
    def __init__(self, **facets):
        for word in FACETS:
            self.__dict__[word] = facets.get(word)
        self.__dict__['enabled'] = True
        self.__dict__['visible'] = True

    def __setattr__(self, word, new):
        old = self.__dict__.get(word)
        self.__dict__[word] = new
        self.on_change(word, old, new)

    def on_change(self, word, old, new):
        if word in ('state', 'extra'):
            return
        if word in ('size', 'offset') and old == new:
            return
        if isinstance(old, (list, str, dict)):
            owners.pop(id(old), None)
        if isinstance(new, (list, str, dict)) and word not in UNOWNED:
            owners[id(new)] = (self, word)
        if self.state is not None:
            self.state[1] |= 1 << FACETS.index(word)


class Word:
    def __init__(self, name):
        self.name = name


STYLES = {
    'window': {'default-actor': 'on-down', 'template': {'type': 'window', 'size': (100, 100)}},
    'button': {'default-actor': 'on-click', 'template': {'type': 'button', 'size': (60, 23), 'flags': 'focusable'}},
    'text': {'default-actor': 'on-down', 'template': {'type': 'text', 'size': (80, 23)}},
}
MARGINS = {'button': ((1, 1), (1, 1))}
PADDINGS = {'button': ((8, 8), (0, 0))}
COLORS = {'window': (255, 255, 255), 'panel': (240, 240, 240)}
FONT_SIZE = 10
OPTION_FIELDS = ['type', 'offset', 'size', 'size-x', 'text', 'color', 'enabled', 'visible', 'selected', 'image', 'rate',
                 'font', 'flags', 'options', 'para', 'data', 'extra', 'actors', 'draw', 'now', 'init']
BODY_KEYWORDS = {'across', 'below', 'return', 'space', 'origin', 'at', 'pad', 'do', 'react', 'style'}
ORIGIN, SPACING = (10, 10), (10, 10)


def size_text(text):
    # the headless back end: 7/10 of the point size a character, 16/10 a line
    lines = text.split('\n')
    return (max(len(line) for line in lines) * FONT_SIZE * 7 / 10, len(lines) * FONT_SIZE * 16 / 10)


def totals(entry):
    return (entry[0][0] + entry[0][1], entry[1][0] + entry[1][1]) if entry else (0, 0)


def value_option(opts, value):
    """Whether a value that is no keyword was an option of the face, by its datatype."""
    if isinstance(value, str):
        if opts['text'] is not None:
            return False
        opts['text'] = value
    elif isinstance(value, tuple):
        if opts['size'] is not None:
            return False
        opts['size'] = value
    else:
        return False
    return True


def fetch_options(face, opts, spec, at):
    """The face's options after its style word at `at`; the position of the last one."""
    for field in OPTION_FIELDS:
        opts[field] = None
    at += 1
    while at < len(spec):
        value = spec[at]
        if isinstance(value, Word) and (value.name in BODY_KEYWORDS or value.name in STYLES):
            break
        if not value_option(opts, value):
            break
        at += 1
    size_given = opts['size'] is not None
    for field in OPTION_FIELDS:
        value = opts[field]
        if value is not None and field in face.__dict__:
            setattr(face, field, value)
    size = face.size
    if not size_given:
        padding = totals(PADDINGS.get(face.type))
        content = size_text(face.text if face.text is not None else 'X')
        size = (max(size[0], padding[0] + content[0]), max(size[1], padding[1] + content[1]))
    margins = totals(MARGINS.get(face.type))
    face.size = (size[0] + margins[0], size[1] + margins[1])
    return at - 1


class Layout:
    def __init__(self, container):
        self.container, self.pane = container, container.pane
        self.align = 'top'
        self.origin = self.cursor = self.bound = ORIGIN
        self.spacing, self.max_sz, self.begin = SPACING, 0, 0
        self.pane_size = (0, 0)
        self.opts = {}

    def align_faces(self):
        for face in self.pane[self.begin:]:
            if face.options.get('at-offset') is not None:
                continue
            shift = 0 if self.align == 'top' else self.max_sz - face.size[1]
            margins = MARGINS.get(face.type)
            if margins:
                if self.align == 'top':
                    shift -= margins[1][0]
                elif self.align == 'middle':
                    shift += (margins[1][0] + margins[1][1]) // 2
                else:
                    shift += margins[1][1]
            if shift and self.align == 'middle':
                shift = shift // 2
            if shift:
                face.offset = (face.offset[0], face.offset[1] + shift)

    def re_align(self):
        self.align_faces()
        self.begin = len(self.pane)

    def end_line(self):
        self.bound = (max(self.bound[0], self.cursor[0]), max(self.bound[1], self.cursor[1]))
        if self.max_sz == 0:
            self.max_sz = self.spacing[1]
            self.cursor = (self.cursor[0], self.cursor[1] + self.max_sz)
        self.re_align()
        self.cursor = (self.origin[0], self.spacing[1] + max(self.bound[1], self.cursor[1] + self.max_sz))
        self.max_sz = 0

    def place(self, face):
        if self.max_sz and self.cursor[0] != self.origin[0]:
            self.cursor = (self.cursor[0] + self.spacing[0], self.cursor[1])
        self.max_sz = max(self.max_sz, face.size[1])
        face.offset = self.cursor
        self.cursor = (self.cursor[0] + face.size[0], self.cursor[1])

    def face_entry(self, spec, at):
        name = spec[at].name
        style = STYLES.get(name)
        if style is None or style['template']['type'] == 'window':
            raise SyntaxError(spec[at:at + 3])
        face = Face(**style['template'])
        face.parent = self.container
        at = fetch_options(face, self.opts, spec, at)
        options = dict(face.options or {})
        options.update({'style': name, 'vid-align': self.align, 'at-offset': None, 'next': None, 'prev': None})
        face.options = options
        self.place(face)
        if face.color is None and face.type != 'text' and COLORS.get(face.type):
            face.color = COLORS[face.type]
        self.pane.append(face)
        self.pane_size = (max(self.pane_size[0], face.offset[0] + face.size[0]),
                          max(self.pane_size[1], face.offset[1] + face.size[1]))
        return at

    def walk(self, spec):
        at = 0
        while at < len(spec):
            value = spec[at]
            if isinstance(value, Word) and value.name == 'return':
                self.end_line()
            else:
                at = self.face_entry(spec, at)
            at += 1


def walk_faces(root, visit):
    for face in root.pane or []:
        visit(face)
        if face.pane:
            walk_faces(face, visit)


def color_backgrounds(face):
    if face.type in ('text', 'slider', 'radio', 'check', 'group-box', 'tab-panel', 'panel') and face.color is None \
            and face.parent.type in ('window', 'panel', 'group-box', 'tab-panel'):
        face.color = face.parent.color


def color_tabpanel_children(face):
    if face.type in ('text', 'slider', 'radio', 'check', 'group-box', 'tab-panel') and face.color is None \
            and face.parent.type == 'panel' and face.parent.parent.type == 'tab-panel':
        face.color = face.parent.parent.color


def ok_cancel(face):
    if face.type == 'button' and isinstance(face.text, str) and face.text.lower() in ('cancel', 'delete', 'remove') \
            and sum(1 for f in face.parent.pane if f.type == 'button') == 2:
        pass  # no such caption in this layout


def layout(spec):
    window = Face(**STYLES['window']['template'])
    window.pane = []
    state = Layout(window)
    state.walk(spec)
    state.re_align()
    window.size = (state.pane_size[0] + state.origin[0], state.pane_size[1] + state.origin[1])
    for rule in (color_backgrounds, color_tabpanel_children, ok_cancel):
        walk_faces(window, rule)
    return window


screen = Face(type='screen', pane=[])
next_view = 1


def make_view(face):
    global next_view
    if face.type not in ('window', 'button', 'text', 'panel', 'base'):
        raise ValueError('face-type')
    handle, next_view = next_view, next_view + 1
    return handle


def show(face, parent=None):
    handle = make_view(face)
    if parent:
        face.parent = parent
    face.state = [handle, 0, None, False]
    for sub in (face.para, face.font):
        if sub is not None:
            sub.parent = [face]
    if face.type == 'window':
        face.parent = screen
        screen.pane.append(face)
    for child in face.pane or []:
        show(child, face)
    return True


def point(value):
    return '(%g, %g)' % value


spec = []
for i in range(1, 1001):
    spec += [Word('button'), 'Button %d' % i]
    if i % 10 == 0:
        spec.append(Word('return'))
for _ in range(10):
    window = layout(spec)
    show(window)
print(len(window.pane), point(window.size), point(window.pane[999].offset))
