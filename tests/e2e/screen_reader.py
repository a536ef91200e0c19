#!/usr/bin/python3
"""Answers one question about the running program as a screen reader finds
it through AT-SPI, a "role|name|..." line per object, and judges nothing:
tst_e2e_screen_reader knows what the answer should be, and asks again until
it is or the time is up.

    active  the window that has the keyboard: role|name
    labels  the names of that window's labels
    focus   the object that has the keyboard: role|name|text, its text as
            a screen reader reads a value where the object has text
    page    the page holding that object: role|name
    tabs    the headers of the tab row: role|name
    grab:NAME  asks the object of that name in the active window for the
            keyboard, as a screen reader's command does: true|false
    listen  tells, as they come, until its standard input closes, the
            notifications shown (notification|text) and the items a list
            hands the reader's focus to (item|name), after a first line
            "listening"

Exits with 1 and says why on its standard error when there is nothing to
answer (yet): the program not registered, no window active, no focus.
"""

import sys

import pyatspi
from gi.repository import GLib

PROGRAM = "tolvane"


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def active_window():
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != PROGRAM:
            continue
        for window in application:
            if window is not None and window.getState().contains(pyatspi.STATE_ACTIVE):
                return window
    return None


def focused(window):
    """The object that has the keyboard. Qt also calls focused a widget that
    hands its focus on (a scroll area's viewport, the tab container) and the
    current tab header even when the row lacks the keyboard: it is the
    innermost focusable object that says so, under a parent that cannot take
    the keyboard or says it has it. Hidden objects are passed over, and with
    them the closed lists' many entries and the pages not shown."""
    found = None
    pending = [(window, False)]
    while pending:
        accessible, parent_denies = pending.pop()
        if accessible is None:
            continue
        state = accessible.getState()
        if not state.contains(pyatspi.STATE_SHOWING):
            continue
        says = state.contains(pyatspi.STATE_FOCUSED)
        focusable = state.contains(pyatspi.STATE_FOCUSABLE)
        if says and focusable and not parent_denies:
            found = accessible
        denies = focusable and not says
        pending.extend((child, denies) for child in reversed(list(accessible)))
    return found


def find(accessible, role):
    if accessible is None:
        return None
    if accessible.getRole() == role:
        return accessible
    for child in accessible:
        if child is not None and showing(child):
            found = find(child, role)
            if found is not None:
                return found
    return None


def line(accessible, *texts):
    return "|".join([accessible.getRoleName(), accessible.name, *texts])


def text(accessible):
    try:
        content = accessible.queryText()
    except NotImplementedError:
        return ""
    return content.getText(0, content.characterCount)


def named(accessible, name):
    if accessible is None:
        return None
    if accessible.name == name and showing(accessible):
        return accessible
    for child in accessible:
        found = named(child, name)
        if found is not None:
            return found
    return None


def listen():
    def tell(event):
        try:
            role = event.source.getRole()
            if not event.detail1:
                return
            if event.type.startswith("object:state-changed:showing") \
                    and role == pyatspi.ROLE_NOTIFICATION:
                print("notification|" + event.source.name, flush=True)
            elif event.type.startswith("object:state-changed:focused") \
                    and role == pyatspi.ROLE_LIST_ITEM:
                print("item|" + event.source.name, flush=True)
        except Exception:  # pylint: disable=broad-except
            pass  # gone before it could be read

    pyatspi.Registry.registerEventListener(
        tell, "object:state-changed:showing", "object:state-changed:focused")
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN,
                      lambda *_: pyatspi.Registry.stop())
    print("listening", flush=True)
    pyatspi.Registry.start()


def answer(question):
    window = active_window()
    if window is None:
        raise LookupError("no active window of " + PROGRAM)
    if question == "active":
        return [line(window)]
    if question == "labels":
        return [child.name for child in window if child.getRole() == pyatspi.ROLE_LABEL]
    if question.startswith("grab:"):
        target = named(window, question[len("grab:"):])
        if target is None:
            raise LookupError("nothing named " + question)
        return [str(target.queryComponent().grabFocus()).lower()]
    if question == "tabs":
        row = find(window, pyatspi.ROLE_PAGE_TAB_LIST)
        if row is None:
            raise LookupError("no tab row")
        return [line(header) for header in row]
    focus = focused(window)
    if focus is None:
        raise LookupError("nothing has the keyboard")
    if question == "focus":
        return [line(focus, text(focus))]
    if question == "page":
        # From the parent on: a tab header is a page tab too, but no page holds it.
        holder = focus.parent
        while holder is not None and holder.getRole() != pyatspi.ROLE_PAGE_TAB:
            holder = holder.parent
        if holder is None:
            raise LookupError("no page holds " + line(focus))
        return [line(holder)]
    raise ValueError("unknown question: " + question)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if sys.argv[1] == "listen":
        listen()
        return
    try:
        lines = answer(sys.argv[1])
    except LookupError as reason:
        sys.exit(str(reason))
    except Exception as error:  # pylint: disable=broad-except
        # An object may go away while it is read; the next question sees anew.
        sys.exit("{}: {}".format(type(error).__name__, error))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
