"""Reads a kit window's accessible tree over AT-SPI, as a screen reader does,
and checks the controls a user needs: roles and names, focusable states,
and that a password field's text is never readable.

Usage (inside a session bus and an X display):
  atspi_smoke.py APP_NAME "ROLE=NAME" ...
each ROLE=NAME a focusable control that must be there ("password text=新密码").
Exit status 0 when the tree is as expected."""
import sys
import time

import pyatspi

def walk(node, out):
    out.append(node)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, out)
    return out


def find_app(name):
    for _ in range(80):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount:
                return app
        time.sleep(0.25)
    return None


def main():
    want = [tuple(arg.split("=", 1)) for arg in sys.argv[2:]]
    app = find_app(sys.argv[1])
    if app is None:
        print("the application never appeared on the accessibility bus")
        return 1
    nodes = walk(app, [])
    seen = {(n.getRoleName(), n.name): n for n in nodes}
    errors = []
    for role, name in want:
        node = seen.get((role, name))
        if node is None:
            errors.append(f"no {role} named {name!r}")
            continue
        if not node.getState().contains(pyatspi.STATE_FOCUSABLE):
            errors.append(f"{name!r} is not focusable")
    window = [n for n in nodes if n.getRoleName() in ("frame", "dialog", "window")]
    if not window:
        errors.append("no window")
    for n in nodes:
        if n.getRoleName() == "password text":
            try:
                text = n.queryText().getText(0, -1)
            except NotImplementedError:
                text = ""
            if text.strip("\u25cf"):
                errors.append(f"password field {n.name!r} exposes {text!r}")
    for e in errors:
        print("error:", e)
    print(f"{len(nodes)} accessible objects read")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
