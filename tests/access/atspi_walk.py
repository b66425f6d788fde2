"""Reads the running program through the accessibility bus, as a screen reader does.

Run by atspi_test.sh inside Xvfb and a D-Bus session of its own:
    atspi_walk.py PROGRAM RESOURCES FIXTURES
The program is copied into a temporary folder with its starter files, so it reads and writes
nothing of the user's. The script waits for it to appear on the bus, walks the accessible tree
of each window (the main window, with result rows listed and with the find bar open; the game
window; the About box; the help window) and lists every focusable or clickable object without
a name and every nameless filler or panel that holds one; it reads the calendar's and the
board's tables; and it waits for one event of each kind a reader follows: a focus change, a
name change and a selection (state) change. Exit code 0 when all holds, 1 with the reasons.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

WAIT_SECONDS = 30
problems = []
events = []


def check(condition, message):
    if not condition:
        problems.append(message)
        print("FAIL:", message, flush=True)
    return condition


def pump(seconds=0.0):
    """Runs the main loop for a while, so that events arrive."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """Polls probe (pumping events) until it returns something true; None on time out."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump()
        try:
            found = probe()
        except Exception:  # an object going away while it is read: try again
            found = None
        if found:
            return found
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return None


def on_event(event):
    try:
        name = event.source.name if event.source else ""
        role = event.source.getRoleName() if event.source else ""
    except Exception:
        name, role = "", ""
    events.append((event.type, event.detail1, role, name))


def states(node):
    return node.getState()


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def actions(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        return []


def showing(node):
    s = states(node)
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


# Table cells are read through the table (below); a walk would read a thousand of them.
CELL_ROLES = {pyatspi.ROLE_TABLE_CELL}
CONTAINER_ROLES = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL}


def walk(node, path, nameless, depth=0):
    """Lists nameless focusable or clickable objects, and nameless fillers or panels that hold
    one, below node; returns whether the subtree holds something a user needs."""
    if depth > 40 or not showing(node):
        return False
    role = node.getRole()
    name = (node.name or "").strip()
    here = "%s/%s[%s]" % (path, node.getRoleName(), name)
    usable = states(node).contains(pyatspi.STATE_FOCUSABLE) or bool(actions(node))
    if usable and not name:
        nameless.append(here)
    holds = usable
    if role not in CELL_ROLES and role != pyatspi.ROLE_TABLE:
        for child in children(node):
            holds = walk(child, here, nameless, depth + 1) or holds
    if role in CONTAINER_ROLES and not name and holds:
        nameless.append(here + " (nameless container)")
    return holds


def find(node, predicate, depth=0):
    if depth > 40:
        return None
    try:
        if predicate(node):
            return node
    except Exception:
        return None
    if node.getRole() in CELL_ROLES:
        return None
    for child in children(node):
        found = find(child, predicate, depth + 1)
        if found:
            return found
    return None


def named(role, name):
    return lambda node: node.getRole() == role and (node.name or "").startswith(name)


def report_walk(title, root):
    nameless = []
    walk(root, "", nameless)
    print("%s: %d nameless" % (title, len(nameless)), flush=True)
    for item in nameless:
        print("   ", item, flush=True)
    check(not nameless, "%s: %d objects a reader cannot name" % (title, len(nameless)))


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Click"):
            action.doAction(i)
            return True
    action.doAction(0)
    return True


def events_since(start, kind):
    return [e for e in events[start:] if e[0].startswith(kind)]


def main():
    program, resources, fixtures = sys.argv[1:4]
    root = tempfile.mkdtemp(prefix="kel-atspi-")
    data = os.path.join(root, "data")
    home = os.path.join(root, "home")
    for folder in (data, home, os.path.join(root, "runtime")):
        os.makedirs(folder)
    os.chmod(os.path.join(root, "runtime"), 0o700)
    shutil.copy(program, os.path.join(data, "kelvadore"))
    shutil.copy(os.path.join(fixtures, "records_sample.txt"), os.path.join(data, "Test.txt"))
    shutil.copy(os.path.join(resources, "Help.hlp"), os.path.join(data, "Help.hlp"))
    open(os.path.join(data, "Db0.txt"), "wb").close()

    env = dict(os.environ)
    env.update({
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "QT_QPA_PLATFORM": "xcb",
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
    })
    pyatspi.Registry.registerEventListener(
        on_event, "focus:", "object:state-changed:focused", "object:state-changed:selected",
        "object:property-change:accessible-name", "object:selection-changed")
    process = subprocess.Popen([os.path.join(data, "kelvadore")], env=env, cwd=root)
    try:
        run_checks(process)
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            check(False, "the program did not end on SIGTERM")
        shutil.rmtree(root, ignore_errors=True)
    if problems:
        print("%d problems" % len(problems))
        return 1
    print("all checks hold")
    return 0


def application(process):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == process.pid:
                return app
        except Exception:
            pass
    return None


def key(keysym):
    """A key pressed and released, as the keyboard sends it (the bus's device controller)."""
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def typed(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)


XK_LEFT, XK_UP, XK_RIGHT, XK_RETURN, XK_SPACE = 0xFF51, 0xFF52, 0xFF53, 0xFF0D, 0x20


def cells(table_node):
    table = table_node.queryTable()
    return [[table.getAccessibleAt(r, c) for c in range(table.nColumns)]
            for r in range(table.nRows)]


def selected_cell(table_node):
    for row in cells(table_node):
        for cell in row:
            if cell and states(cell).contains(pyatspi.STATE_SELECTED):
                return cell
    return None


def focus_event_on(start, name_part):
    for kind, detail, role, name in events[start:]:
        focused = kind.startswith("focus:") or (
            kind.startswith("object:state-changed:focused") and detail == 1)
        if focused and name_part in name:
            return (kind, role, name)
    return None


def menu_item(window_node, name):
    return find(window_node, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and
                (n.name or "").replace("&", "") == name)


def check_calendar(main_window):
    calendar = find(main_window, named(pyatspi.ROLE_TABLE, "Calendar"))
    if not check(calendar, "no calendar table"):
        return
    table = calendar.queryTable()
    check(table.nColumns == 7 and table.nRows == 6,
          "calendar table is %dx%d, not 7 columns by 6 weeks" % (table.nColumns, table.nRows))
    check(table.getAccessibleAt(-1, -1) is None, "calendar cell at -1,-1")
    day = selected_cell(calendar)
    if not check(day, "no selected day in the calendar"):
        return
    print("calendar:", calendar.name, "| selected:", day.name, flush=True)
    check(day.name.count(",") >= 1 and day.name.split(",")[0].endswith("day"),
          "day cell named %r" % day.name)
    # The keyboard on the calendar: focus on the day, then one day on (up or down a week at
    # the month's end); each move is a focus event on the new day's cell.
    start = len(events)
    calendar.queryComponent().grabFocus()
    wait_for("a focus event on the calendar's day", lambda: focus_event_on(start, day.name))
    start = len(events)
    # Right, or Up near the month's end, where Right may have no day to go to.
    near_end = day.name.split(",")[1].split()[0] in ("28", "29", "30", "31")
    key(XK_UP if near_end else XK_RIGHT)
    moved = wait_for("a focus event after an arrow key in the calendar",
                     lambda: [e for e in events[start:] if e[0].startswith("focus:") or
                              (e[0].startswith("object:state-changed:focused") and e[1] == 1)])
    if moved:
        print("calendar focus event:", moved[-1], flush=True)
        check(moved[-1][3] != day.name, "the focus stayed on %r" % day.name)
    wait_for("a selected-state event after an arrow key",
             lambda: events_since(start, "object:state-changed:selected"))
    wait_for("a name change after an arrow key (the date label)",
             lambda: events_since(start, "object:property-change:accessible-name"))


def check_rows(main_window):
    # The find bar opened from the Edit menu takes the keyboard; "Ann" typed there lists the
    # records that match in the result rows.
    item = menu_item(main_window, "Find...")
    if not check(item, "no Find menu item"):
        return
    press(item)
    edit = wait_for("the find bar", lambda: find(
        main_window, lambda n: n.getRole() == pyatspi.ROLE_TEXT and showing(n) and
        n.name.startswith("Find") and states(n).contains(pyatspi.STATE_FOCUSED)))
    if not edit:
        return
    report_walk("main window with the find bar open", main_window)
    typed("Ann")
    rows = wait_for("the result rows listed", lambda: find(
        main_window, lambda n: n.getRole() == pyatspi.ROLE_LIST and
        n.name == "Records found" and n.childCount > 0))
    if rows:
        names = [c.name for c in children(rows)]
        print("result rows:", names, flush=True)
        check(names and all(names), "a result row without a name")
        check(any(name.startswith("Ann Lee, 555 0101") for name in names),
              "no row read as its columns: %r" % names)
        icon = find(main_window, named(pyatspi.ROLE_PUSH_BUTTON, "Pick row 1"))
        check(icon and showing(icon), "no button 'Pick row 1'")
    report_walk("main window with rows listed", main_window)


def check_game(app, main_window):
    game_button = find(main_window, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                       (n.name or "").replace("&", "") == "Game")
    if not check(game_button, "no Game button"):
        return None
    start = len(events)
    press(game_button)
    board = wait_for("the game board", lambda: find(
        app, lambda n: n.getRole() == pyatspi.ROLE_TABLE and n.name == "Board" and showing(n)))
    if not board:
        return None
    game_window = board
    while game_window.getRole() != pyatspi.ROLE_FRAME:
        game_window = game_window.parent
    table = board.queryTable()
    check(table.nColumns == 10 and table.nRows == 10,
          "board table is %dx%d" % (table.nColumns, table.nRows))
    check(table.getAccessibleAt(-1, -1) is None, "board cell at -1,-1")
    h4 = table.getAccessibleAt(6, 7)
    g6 = table.getAccessibleAt(4, 6)
    check(h4.name == "h4, your knight", "h4 reads %r" % h4.name)
    check(g6.name == "g6, empty", "g6 reads %r" % g6.name)
    check(table.getAccessibleAt(0, 0).name == "a10, computer's knight",
          "a10 reads %r" % table.getAccessibleAt(0, 0).name)
    report_walk("game window", game_window)
    # A move by keys: the board takes the focus, Space on h4 selects the knight, the arrows go
    # to g6 and Enter moves there; the computer answers and the squares it changed say so.
    board.queryComponent().grabFocus()
    wait_for("a focus event on the board's square", lambda: focus_event_on(start, "h4"))
    key(XK_SPACE)
    wait_for("the knight on h4 selected", lambda: states(
        board.queryTable().getAccessibleAt(6, 7)).contains(pyatspi.STATE_SELECTED) and
        board.queryTable().getAccessibleAt(6, 7).name == "h4, your knight")
    for keysym in (XK_LEFT, XK_UP, XK_UP):  # h4 to g6
        key(keysym)
    wait_for("the focus on g6", lambda: focus_event_on(start, "g6"))
    turn = len(events)
    key(XK_RETURN)
    wait_for("the move and the computer's answer in the board's description",
             lambda: "You: h4 to g6. Computer:" in (board.description or ""))
    print("board description:", board.description, flush=True)
    changed = wait_for("name changes of squares after the computer's turn", lambda: [
        e for e in events_since(turn, "object:property-change:accessible-name")
        if e[2] == "table cell"])
    if changed:
        print("changed squares:", [e[3] for e in changed], flush=True)
    return game_window


def check_about(app, game_window):
    item = menu_item(game_window, "About")
    if not check(item, "no About menu item"):
        return
    press(item)
    box = wait_for("the About box", lambda: [
        n for n in children(app) if n.getRole() == pyatspi.ROLE_DIALOG and showing(n)])
    if not box:
        return
    box = box[0]
    logo = find(box, named(pyatspi.ROLE_IMAGE, "Kelvadore logo"))
    check(logo, "no logo named in the About box")
    report_walk("About box", box)


def check_help(app, main_window):
    item = menu_item(main_window, "Help")
    if not check(item, "no Help menu item"):
        return
    press(item)
    # The help window is its text: the text is the window's one accessible object.
    window_node = wait_for("the help window", lambda: [
        n for n in children(app) if showing(n) and find(n, lambda t: t.name == "Help text")])
    if not window_node:
        return
    text = find(window_node[0], lambda n: n.name == "Help text")
    if check(text, "no help text"):
        content = text.queryText()
        check(content.characterCount > 100, "the help text is empty to a reader")
        check(states(text).contains(pyatspi.STATE_FOCUSABLE), "the help text takes no focus")
        check(text.getRole() in (pyatspi.ROLE_DOCUMENT_FRAME, pyatspi.ROLE_DOCUMENT_TEXT),
              "the help text reads as %s, not as a document" % text.getRoleName())
    report_walk("help window", window_node[0])


def dump(node, depth=0, limit=6):
    if depth > limit:
        return
    print("  " * depth, node.getRoleName(), repr(node.name), showing(node), node.childCount,
          flush=True)
    if node.getRole() in CELL_ROLES or node.getRole() == pyatspi.ROLE_TABLE:
        return
    for child in children(node):
        dump(child, depth + 1, limit)


def run_checks(process):
    app = wait_for("the program on the accessibility bus", lambda: application(process))
    if not app:
        return
    main_window = wait_for("the main window", lambda: find(
        app, lambda n: n.getRole() == pyatspi.ROLE_FRAME and showing(n) and
        find(n, named(pyatspi.ROLE_TABLE, "Calendar"))))
    if not main_window:
        return
    report_walk("main window", main_window)
    check_calendar(main_window)
    check_rows(main_window)
    game_window = check_game(app, main_window)
    if game_window:
        check_about(app, game_window)
    check_help(app, main_window)
    for kind in ("focus:", "object:property-change:accessible-name",
                 "object:state-changed:selected"):
        count = len(events_since(0, kind))
        print("events %s: %d" % (kind, count), flush=True)
        check(count > 0, "no %s event" % kind)


if __name__ == "__main__":
    sys.exit(main())
