# foreach-face over a 10,000-face tree, 100 times, the peer of face-walk.qel: a recursive walk
# with the same steps (the condition, the body under a guard that prints its errors and goes on,
# the descent into each face's pane, the post-order choice).


class Face:
    def __init__(self, type, pane=None):
        self.type = type
        self.pane = pane


def foreach_face(face, body, condition=None, post=False):
    if not isinstance(face.pane, list):
        return
    for f in face.pane:
        if not post:
            visit(f, body, condition)
        if isinstance(f.pane, list):
            foreach_face(f, body, condition, post)
        if post:
            visit(f, body, condition)


def visit(face, body, condition):
    if condition is None or condition(face):
        try:
            body(face)
        except Exception as error:
            print(error)


window = Face('window', [])
for _ in range(100):
    panel = Face('panel', [])
    for _ in range(99):
        panel.pane.append(Face('base'))
    window.pane.append(panel)
n = 0


def count(face):
    global n
    n += 1


for _ in range(100):
    foreach_face(window, count)
print(n)
