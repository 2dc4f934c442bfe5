# 100,000 over events through awake on a three-level tree, the peer of events.qel: the same
# dispatch (the six global handlers each under try/except, the capture pass, the actor looked up
# by the event's name, bubbling to the parents), in Python objects.

UNSET = object()


class View:
    debug = False
    capturing = False
    handlers = []


view = View()
EVT_NAMES = {'over': 'on_over', 'down': 'on_down', 'up': 'on_up', 'click': 'on_click', 'key': 'on_key',
             'change': 'on_change', 'enter': 'on_enter', 'close': 'on_close', 'detect': 'on_detect'}


class Face:
    def __init__(self, type, pane=None, actors=None, options=None, flags=None):
        self.type, self.pane, self.actors, self.options, self.flags = type, pane, actors, options, flags
        self.parent, self.state, self.data, self.text = None, None, None, None
        for child in pane or []:
            child.parent = self


class Event:
    def __init__(self, type, face, offset=(0, 0), key=None, flags=()):
        self.type, self.face, self.offset, self.key, self.flags = type, face, offset, key, list(flags)
        self.window, self.away = None, False


def do_safe(function, *arguments):
    try:
        return function(*arguments)
    except Exception as error:
        print(error)
        return UNSET


def debug_info(face):
    return view.debug


def check(face, field):
    pass  # no reaction registered


def dragging(face, event):
    options = face.options
    if isinstance(options, dict) and 'drag-on' in options and face.state is not None:
        pass  # no face of the tree drags
    return None


def debug(face, event):
    if view.debug:
        print('face> type:', face.type, 'event> type:', event.type)
    return None


def enter(face, event):
    if event.type == 'key' and event.key in ('\r', '\n'):
        if face.type in ('field', 'drop-down'):
            event.type = 'enter'
        elif face.type == 'button':
            event.type = 'click'
    return event


def radio(face, event):
    if event.type == 'click' and face.type == 'radio':
        event.type = 'change'
    return event


INPUT_FACETS = [('data', ('scroller', 'slider', 'check', 'radio', 'tab-panel', 'toggle')),
                ('text', ('field', 'area', 'drop-down')), ('selected', ('text-list', 'drop-list'))]


def reactors(face, event):
    if event.type in ('change', 'enter', 'unfocus'):
        for facet, types in INPUT_FACETS:
            if face.type in types:
                check(face, facet)
    elif event.type == 'focus' and event.window:
        check(event.window, 'selected')
    elif face.type == 'window':
        if event.type in ('move', 'moving'):
            check(face, 'offset')
        elif event.type in ('resize', 'resizing'):
            check(face, 'size')
    elif event.type == 'select' and face.type in ('field', 'area'):
        check(face, 'selected')
    return None


def field_sync(face, event):
    if event.type == 'change' and face.type == 'field':
        check(face, 'data')
    return event


def insert_event_func(name, function):
    view.handlers.insert(0, (name, function))


for name, function in [('dragging', dragging), ('debug', debug), ('enter', enter), ('radio', radio),
                       ('reactors', reactors), ('field-sync', field_sync)]:
    insert_event_func(name, function)


def do_actor(face, event, type):
    actors = face.actors
    if actors is not None:
        name = EVT_NAMES.get(type)
        actor = actors.get(name) if name else None
        if callable(actor):
            if debug_info(face):
                print('calling actor:', name)
            return do_safe(actor, face, event)
    return None


def capture_events(face, event):
    if face.parent is not None:
        result = capture_events(face.parent, event)
        if result == 'stop' or result == 'done':
            return result
    if view.capturing:
        result = do_actor(face, event, 'detect')
        if result == 'stop' or result == 'done':
            return result
    return None


def awake(event, face=None):
    bubbled = face is not None
    if not bubbled:
        face = event.face
    if face is None:
        return UNSET
    if not bubbled:
        for name, handler in view.handlers:
            result = do_safe(handler, face, event)
            if isinstance(result, Event):
                event = result
            elif result is not UNSET and result is not None and result is not False:
                return result
        result = capture_events(face, event)
        if result == 'stop' or result == 'done':
            return result
    result = do_actor(face, event, event.type)
    if result is UNSET:
        result = None
    if face.parent is not None and result != 'done' and result != 'continue':
        if awake(event, face.parent) == 'stop':
            return 'stop'
    return result


count = 0


def on_over(face, event):
    global count
    count += 1
    return None


b = Face('base', actors={'on_over': on_over})
p = Face('panel', pane=[b])
w = Face('window', pane=[p])
screen = Face('screen', pane=[w])
event = Event('over', b, (1, 1))
for _ in range(100000):
    awake(event)
print(count)
