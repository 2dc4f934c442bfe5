# 100,000 facet assignments on a shown face, the peer of facets.qel: a property setter with the
# same steps as the face's change handler (the trace check, the facets that do nothing, equal
# geometry, pane and ownership checks, the reactivity check, the change bit and, with auto-sync,
# show, which hands the change to the back end: its checks, then the bits cleared).

FACETS = ['type', 'offset', 'size', 'text', 'image', 'color', 'menu', 'data', 'enabled', 'visible', 'selected',
          'flags', 'options', 'parent', 'pane', 'state', 'rate', 'edge', 'para', 'font', 'actors', 'extra',
          'draw']
FACET_BITS = {word: 1 << k for k, word in enumerate(FACETS)}
UNOWNED = ('font', 'para', 'edge', 'actors', 'extra')
TEXT_FACES = ('field', 'text')
LISTING_FACES = ('drop-list', 'drop-down', 'text-list', 'field', 'area')


class View:
    debug = False
    auto_sync = True
    screens = []
    log = None


view = View()
relations = []
owners = {}


def check(reactor, field):
    if not relations:
        return


def own(series, owner, word):
    owners[id(series)] = (owner, word)


def release(series):
    owners.pop(id(series), None)


def update_view(face):
    if not isinstance(face, (Face, list)):
        raise TypeError('invalid-type')
    if face.type == 'screen':
        return
    if view.log is not None:
        view.log.append(('update-view', face.type, face.state[1]))
    state = face.state
    if state[1] & FACET_BITS['rate'] and face.rate is not None and not (isinstance(face.rate, int) and face.rate >= 1):
        raise ValueError('invalid-facet-type')
    state[1] = 0


batch = None
pending = []


def show_face(face, parent, force, nested):
    group = nested or face.pane is not None
    if group and not nested and batch:
        update_view(batch)
        batch.clear()
    if view.debug:
        print('show:', face.type)
    state = face.state
    if isinstance(state, list) and state[0] is not None:
        if state[1] != 0:
            if group and face.type != 'screen':
                batch.append(face)
            else:
                update_view(face)
    return True


def show(face, parent=None, force=False, nested=False):
    global batch
    if isinstance(face, list):
        return all(show(f) for f in face)
    if batch is not None:
        return show_face(face, parent, force, nested)
    batch = pending
    pending.clear()
    try:
        return show_face(face, parent, force, nested)
    finally:
        batch = None


class Face:
    def __init__(self, **facets):
        for word in FACETS:
            self.__dict__[word] = facets.get(word)

    def __setattr__(self, word, new):
        old = self.__dict__.get(word)
        self.__dict__[word] = new
        self.on_change(word, old, new)

    def on_change(self, word, old, new):
        if view.debug:
            print('-- on-change event --')
        if word == 'state' or word == 'extra':
            return
        if (word == 'size' or word == 'offset') and old == new:
            return
        same_pane = isinstance(old, list) and isinstance(new, list) and old is new
        if word == 'pane':
            pass
        if not same_pane:
            if isinstance(old, (list, str, dict)):
                release(old)
            if isinstance(new, (list, str, dict)) and word not in UNOWNED:
                release(new)
                own(new, self, word)
        if self.state is not None and word in ('font', 'para'):
            pass
        checked = word
        if self.type in TEXT_FACES:
            pass
        if word == 'selected' and isinstance(new, int) and isinstance(self.data, list) and self.type in LISTING_FACES:
            pass
        check(self, checked)
        state = self.state
        if state is not None:
            state[1] |= FACET_BITS[word]
            if state[0] is not None and view.auto_sync:
                show(self)
        elif self.type == 'rich-text':
            update_view(self)


b = Face(type='base', size=(10, 10))
b.__dict__['state'] = [1, 0, None, False]
n = 0
for _ in range(50000):
    b.color = (1, 2, 3)
    b.color = (4, 5, 6)
    n += 2
print(n, '.'.join(map(str, b.color)), b.state[1])
