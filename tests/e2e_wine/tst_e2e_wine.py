#!/usr/bin/env python3
"""tolvane.exe under Wine, on the X server and window manager that
scripts/with-x-server starts, used as a user would: the window at its
designed place and size, the vendor tab's Generate, File > Save COS and the
bytes it writes, a save that fails and its warning, the About panel, Quit.

tst_e2e_wine.py TOLVANE_EXE WINDOW_RECTS_EXE WINE_PREFIX FORM_PLACES

Keys and clicks go in through X with xdotool; where a window stands, Windows
itself tells (window_rects.exe). The prefix is the test's own, so that it
never shares a Wine server with the unit tests. Where the window and its
controls stand, and its title, come from FORM_PLACES, which the build writes
out of the form description (ui/form_places.cpp)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
WINE_RUN = HERE.parent.parent / "scripts" / "wine-run"
PROGRAM, WINDOW_RECTS, PREFIX, FORM_PLACES = sys.argv[1:5]
ENVIRONMENT = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all")


def ReadPlaces(path):
    """The form's places, one fact a line: "title TEXT", or a kind, a name
    for a tab or a control, and a place as left, top, width and height in
    pixels. Gives the title and {(kind, name): (left, top, width, height)}."""
    title, places = None, {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        kind, _, rest = line.partition(" ")
        if kind == "title":
            title = rest
            continue
        words = rest.split()
        name = words[0] if kind in ("tab", "control") else None
        places[kind, name] = tuple(int(number) for number in words[-4:])
    return title, places


def Centre(place):
    left, top, width, height = place
    return (left + width // 2, top + height // 2)


MAIN_TITLE, PLACES = ReadPlaces(FORM_PLACES)
# The designed client area (below the menu bar), on the screen, in pixels.
CLIENT_ON_SCREEN = PLACES["client", None][:2]
CLIENT_SIZE = PLACES["client", None][2:]
# The About panel's designed place and size on the screen.
ABOUT_ON_SCREEN = PLACES["about", None]
# Points in pixels of the client area.
VENDORS_TAB_HEADER = Centre(PLACES["tab", "Vendors"])
COMMAND2 = Centre(PLACES["control", "Command2"])
NAME_FIELD = Centre(PLACES["control", "NameField"])
FIRST_MENU_TITLE = 10

failures = []


def Check(condition, what):
    print(("PASS   : " if condition else "FAIL!  : ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def Tool(*arguments, timeout=30):
    result = subprocess.run(arguments, capture_output=True, text=True, timeout=timeout)
    return result.stdout if result.returncode == 0 else None


def WaitUntil(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


def VisibleWindow(title):
    """The X window of the program's visible window with exactly that title."""
    exactly = re.sub(r"[][.*+?^$(){}|\\]", r"\\\g<0>", title)
    found = Tool("xdotool", "search", "--onlyvisible", "--name", f"^{exactly}$")
    return found.split()[0] if found else None


def Told(title):
    """What Windows says of the window, by window_rects' names; None when it
    is not shown."""
    result = subprocess.run([str(WINE_RUN), WINDOW_RECTS, title], env=ENVIRONMENT,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        return None
    told = {}
    for line in result.stdout.splitlines():
        name, *numbers = line.split()
        told[name] = tuple(int(number) for number in numbers)
    return told


def Rects(title):
    """Where the window stands, as (left, top, width, height) of the whole
    window and of its client area, whether it is the foreground window, and
    whether its frame offers a resize and a maximize, as (0 or 1, 0 or 1);
    None when it is not shown."""
    told = Told(title)
    if told is None:
        return None
    return told["window"], told["client"], told["foreground"] == (1,), told["frame"]


def MenuOpen():
    return (Told(MAIN_TITLE) or {}).get("menu") == (1,)


class Program:
    def __init__(self, folder):
        self.log = open(os.path.join(folder, "..", "tolvane.log"), "w")
        self.process = subprocess.Popen([str(WINE_RUN), PROGRAM], cwd=folder,
                                        env=ENVIRONMENT, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        # The first start also makes the prefix.
        self.window = WaitUntil(lambda: VisibleWindow(MAIN_TITLE), seconds=120)
        self.origin = None

    def Locate(self):
        """Measures the main window; the designed client area's top-left."""
        rects = Rects(MAIN_TITLE)
        if not rects:
            return None
        window, client, _, _ = rects
        # Qt's menu bar is a part of Windows' client area, above the design's.
        menu_bar = client[3] - CLIENT_SIZE[1]
        self.origin = (client[0], client[1] + menu_bar)
        return window, client, menu_bar

    def Click(self, point, button=1):
        x, y = self.origin[0] + point[0], self.origin[1] + point[1]
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click",
                        str(button)], check=True)

    def Keys(self, *keys):
        subprocess.run(["xdotool", "key", *keys], check=True)

    def Type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)

    def HasKeyboard(self):
        return Tool("xdotool", "getwindowfocus").strip() == self.window

    def Menu(self, downs):
        """Opens File with the mouse, goes down to an item, takes it with Return:
        the keys only once the menu is open, or they would go to the window."""
        self.Click((FIRST_MENU_TITLE, -8))
        Check(WaitUntil(MenuOpen, 30), "a click on File opens its menu")
        self.Keys(*(["Down"] * downs), "Return")


def main():
    scratch = tempfile.mkdtemp(prefix="tst_e2e_wine-")
    folder = os.path.join(scratch, "current folder")
    os.mkdir(folder)
    program = Program(folder)
    try:
        if not Check(program.window is not None, "the main window shows, titled " + MAIN_TITLE):
            return
        located = program.Locate()
        if not Check(located is not None, "Windows tells where the main window stands"):
            return
        window, client, menu_bar = located
        print(f"QINFO  : the window with its frame: {window[2]}x{window[3]} at {window[0]},{window[1]};"
              f" Windows' client area {client[2]}x{client[3]}, the menu bar {menu_bar} high",
              flush=True)
        Check(client[2] == CLIENT_SIZE[0] and 12 <= menu_bar <= 30,
              f"the client area is {CLIENT_SIZE[0]}x{CLIENT_SIZE[1]} under a menu bar")
        Check(program.origin == CLIENT_ON_SCREEN,
              f"the client area stands at {CLIENT_ON_SCREEN}: {program.origin}")
        # A tool window of fixed size: nothing in its frame grows it, and the
        # window manager is told so.
        frame = Rects(MAIN_TITLE)[3]
        Check(frame == (0, 0), f"the frame offers no resize and no maximize: {frame}")
        hints = Tool("xprop", "-id", program.window, "WM_NORMAL_HINTS")
        sizes = re.findall(r"program specified (minimum|maximum) size: (\d+) by (\d+)", hints)
        Check(len(sizes) == 2 and sizes[0][1:] == sizes[1][1:],
              f"the window manager is told one size, its least and its most: {sizes}")

        # Wine gives a window it maps no keyboard until it is clicked: the
        # Vendors tab's header, which is where the focus starts.
        program.Click(VENDORS_TAB_HEADER)
        Check(WaitUntil(program.HasKeyboard, 30), "a click gives the window the keyboard")

        saved = pathlib.Path(folder, "New Object.cos")
        program.Click(COMMAND2)
        program.Menu(2)  # New COS, Save COS
        expected = (HERE / "vendor_start_values.cos").read_bytes()
        Check(WaitUntil(saved.exists, 30) and saved.read_bytes() == expected,
              "Generate on the Vendors tab, then File > Save COS, writes the vendor script"
              " with CR LF line ends into the current folder")

        program.Click(NAME_FIELD)
        program.Keys("ctrl+a")
        program.Type("missing/thing")
        program.Menu(2)
        warning = WaitUntil(lambda: VisibleWindow("Tolvane"), 30)
        Check(warning is not None, "a save into a missing folder shows a warning titled Tolvane")
        Check(not pathlib.Path(folder, "missing").exists(), "the failed save writes nothing")
        if warning:
            program.Keys("Return")
            Check(WaitUntil(lambda: VisibleWindow("Tolvane") is None, 30),
                  "Return closes the warning")
        # Windows gives the keyboard back to the window the warning came from;
        # Wine does not hand that on to the X server, whose focus stays where
        # the window manager put it when the warning went.
        Check(WaitUntil(lambda: (Rects(MAIN_TITLE) or (0, 0, False))[2], 30),
              "the main window is the foreground window again")

        # The menu bar from the keyboard: F10 opens File, Right the "?" menu
        # on its one item.
        if not program.HasKeyboard():
            program.Click(VENDORS_TAB_HEADER)
        program.Keys("F10")
        Check(WaitUntil(MenuOpen, 30), "F10 opens the File menu")
        program.Keys("Right", "Return")
        panel = WaitUntil(lambda: VisibleWindow("About Tolvane"), 30)
        Check(panel is not None, "F10, Right, Return open the About panel")
        if panel:
            rects = Rects("About Tolvane")
            Check(rects is not None and rects[0] == ABOUT_ON_SCREEN,
                  f"the About panel stands at its place, {ABOUT_ON_SCREEN}: {rects and rects[0]}")
            Check(VisibleWindow(MAIN_TITLE) is None, "the main window is hidden meanwhile")
            # A press on the panel, the design's way back: Wine gives the
            # borderless panel no keyboard of its own.
            x, y, width, height = ABOUT_ON_SCREEN
            subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2),
                            str(y + height - 20), "click", "1"], check=True)
            Check(WaitUntil(lambda: VisibleWindow("About Tolvane") is None, 30),
                  "a press on the About panel closes it")
            Check(WaitUntil(lambda: VisibleWindow(MAIN_TITLE), 30),
                  "the main window comes back")

        program.Click(VENDORS_TAB_HEADER)
        program.Menu(3)  # New COS, Save COS, Quit
        try:
            status = program.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        Check(status == 0, f"File > Quit ends the program with status 0: {status}")
    finally:
        if program.process.poll() is None:
            program.process.kill()
        subprocess.run(["wineserver", "-k"], env=ENVIRONMENT, check=False)
        program.log.close()
        if failures:
            print("The program's output:", flush=True)
            print(pathlib.Path(scratch, "tolvane.log").read_text(errors="replace"), flush=True)
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"Totals: {len(failures)} failed", flush=True)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
