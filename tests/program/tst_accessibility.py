# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program under Xvfb, seen as a screen reader sees it and driven
with real keys; and as a Wayland client of a headless Weston, seen the same
way and driven through the accessibility tree alone.

The run starts its own X server (or Weston), session bus and accessibility
bus (at-spi2-core, started by the session bus); each test starts the
program in a throwaway program folder. pyatspi reads the program's
accessibility tree, xdotool types on the X server's keyboard (Weston's
headless output has no keyboard: the tests that type are left out there),
buttons and menu entries are pressed through their accessible actions, and
a stand-in for xdg-open records every address the program asks the desktop
to open.

    tst_accessibility.py PROGRAM          # Xvfb
    tst_accessibility.py PROGRAM weston   # a headless Weston
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = ""
# "x11" or "weston": what the program's windows are shown on.
COMPOSITOR = "x11"

# Roles a screen reader lands on, which must carry a name.
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "menu item", "check menu item",
    "radio menu item", "page tab", "link", "label", "text", "password text", "entry", "table",
    "tool bar", "status bar", "menu bar", "progress bar", "dialog", "page tab list",
    "spin button", "combo box",
}


def wait_for(what, timeout=10.0, step=0.05):
    """What `what` returns, as soon as it is true; None after the time-out."""
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


def end(process):
    """Ends a process this test started, and waits for it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Desktop:
    """An X server and a session bus with the accessibility bus on it, for
    the whole run (pyatspi keeps the first bus it finds); the program is
    started anew for each test. stop() ends them all."""

    def __init__(self):
        self.scratch = tempfile.mkdtemp(prefix="parcelo-a11y.")
        os.chmod(self.scratch, 0o700)
        self.processes = []
        self.program = None
        # Whatever the program asks the desktop to open lands here.
        tools = os.path.join(self.scratch, "bin")
        os.mkdir(tools)
        self.opened_log = os.path.join(self.scratch, "opened.log")
        opener = os.path.join(tools, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.opened_log)
        os.chmod(opener, 0o755)

        # The bus starts the accessibility bus on demand, with the bus's own
        # environment: it must name this display and this run's folders, or
        # the accessibility buses of tests running side by side share one
        # socket in the user's runtime folder.
        private = dict(os.environ, HOME=self.scratch, XDG_RUNTIME_DIR=self.scratch)
        private.pop("DISPLAY", None)
        private.pop("WAYLAND_DISPLAY", None)
        if COMPOSITOR == "weston":
            private.update(self.start_weston(), QT_QPA_PLATFORM="wayland")
        else:
            private.update(DISPLAY=self.start_xvfb(), QT_QPA_PLATFORM="xcb")
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, env=private)
        self.env = dict(
            private,
            DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().decode().strip(),
            XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
            XDG_DATA_HOME=os.path.join(self.scratch, "data"),
            XDG_CACHE_HOME=os.path.join(self.scratch, "cache"),
            PATH=tools + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            PARCELO_API_HOST="127.0.0.1:9",
            PARCELO_DISTRIBUTION_HOST="127.0.0.1:9",
            # No switch-off can ever reach a real logind.
            DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/parcelo-test-system-bus",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            LANG="C.UTF-8", LC_ALL="", LANGUAGE="",
        )
        for name in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(name, None)
        # In a sanitizer build: the X keyboard library copies a bounded buffer
        # without a terminating zero with strndup, which the strict string
        # check reports though nothing is read past the bound.
        if "ASAN_OPTIONS" in self.env:
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        # The accessibility bus: asked for once, the session bus starts it.
        def accessibility_bus():
            answer = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True)
            if answer.returncode != 0:
                return None
            return answer.stdout.split('string "', 1)[-1].split('"', 1)[0]
        self.accessibility_bus = wait_for(accessibility_bus)
        if not self.accessibility_bus:
            raise RuntimeError("no accessibility bus")
        # pyatspi finds the buses through the environment of this process.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            if name in self.env:
                os.environ[name] = self.env[name]
            else:
                os.environ.pop(name, None)

    def start_xvfb(self):
        """An X server of this run's own: its display's name."""
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(read_end, 1)
            if not c:
                raise RuntimeError("Xvfb did not start")
            number += c
        os.close(read_end)
        return ":" + number.decode().strip()

    def start_weston(self):
        """A headless Weston of this run's own, with no panel: the
        environment that makes its clients."""
        folder = os.path.join(self.scratch, "weston")
        os.mkdir(folder, 0o700)
        config = os.path.join(folder, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n")
        self.start(["weston", "--backend=headless-backend.so", "--width=1280", "--height=1024",
                    "--socket=wayland-test", "--config=" + config, "--log=" + os.path.join(folder, "weston.log")],
                   env=dict(os.environ, XDG_RUNTIME_DIR=folder), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = os.path.join(folder, "wayland-test")
        if not wait_for(lambda: os.path.exists(socket + ".lock") and os.path.exists(socket)):
            raise RuntimeError("Weston did not start")
        return {"WAYLAND_DISPLAY": socket}

    def run_program(self, language, history=b""):
        """The program in a new program folder with the language stored,
        and the history (log.dat) given."""
        home = tempfile.mkdtemp(prefix="program.", dir=self.scratch)
        with open(os.path.join(home, "settings.ini"), "wb") as f:
            f.write(b"[global]\r\nlanguage=" + language.encode() + b"\r\n")
        if history:
            with open(os.path.join(home, "log.dat"), "wb") as f:
                f.write(history)
        if os.path.exists(self.opened_log):
            os.remove(self.opened_log)
        self.program = self.start([PROGRAM], env=dict(self.env, PARCELO_UPLOADER_HOME=home))

    def stop_program(self):
        pid = self.program.pid
        end(self.program)
        self.program = None
        # Gone from the tree before the next one starts.
        wait_for(lambda: self.application(pid) is None)

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, **kwargs)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            end(process)
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # --- keys and windows ---------------------------------------------------

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True).stdout

    def keys(self, window, *keys):
        """Real key presses on the X server's keyboard. There is no window
        manager: the window of this name is given the focus first, as a click
        on it would."""
        ids = [i for i in self.xdotool("search", "--onlyvisible", "--pid", str(self.program.pid)).split()
               if self.xdotool("getwindowname", i).rstrip("\n") == window]
        if not ids:
            raise AssertionError(f"no window {window!r} among {self.window_names()}")
        self.xdotool("windowfocus", "--sync", ids[-1])
        for key in keys:
            subprocess.run(["xdotool", "key", "--delay", "30", key], env=self.env, check=True)
            time.sleep(0.15)

    def window_names(self):
        """The names of the program's X windows, as a window manager reads them."""
        ids = self.xdotool("search", "--onlyvisible", "--pid", str(self.program.pid)).split()
        return [self.xdotool("getwindowname", i).rstrip("\n") for i in ids]

    def opened(self):
        try:
            with open(self.opened_log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def press(self, node):
        """Presses a button or a menu entry through its accessible action,
        as a screen reader does, without waiting: the program answers once
        the dialog the press opens has closed."""
        # A call that expects no answer is dropped by the toolkit's bridge:
        # this one waits for its answer in the background.
        self.start(["dbus-send", "--print-reply", "--reply-timeout=120000", "--bus=" + self.accessibility_bus,
                    "--dest=" + node.app.bus_name, node.path, "org.a11y.atspi.Action.DoAction", "int32:0"],
                   env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # --- the accessibility tree ---------------------------------------------

    def application(self, pid=None):
        """The program's entry in the tree: the one of the running program
        (or of the process `pid`), so that the entry of a program that has
        just ended is never taken for the next one's."""
        import pyatspi
        if pid is None:
            if self.program is None:
                return None
            pid = self.program.pid
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if (app is not None and app.name == "parcelo-uploader" and app.get_process_id() == pid
                        and app.childCount > 0):
                    return app
            except Exception:
                # An entry whose process went while it was read.
                continue
        return None

    def window(self, name, timeout=10.0, pid=None):
        """The program's top-level window of this name, once it shows (of
        the process `pid`, when the program is not one this test started)."""
        import pyatspi

        def find():
            app = self.application(pid)
            if app is None:
                return None
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is not None and window.name == name and window.getState().contains(pyatspi.STATE_SHOWING):
                    return window
            return None
        return wait_for(find, timeout)

    def gone(self, name):
        return wait_for(lambda: self.window(name, timeout=0) is None)


def walk(node, depth=0):
    """Every node below `node`, depth first; at most 40 levels."""
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from walk(child, depth + 1)


def showing(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_SHOWING)


def focused(window):
    """The control with the keyboard focus. A grid's current cell says it is
    focused whether or not the grid has the focus: cells are left out."""
    import pyatspi
    for node in walk(window):
        state = node.getState()
        if (state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_SHOWING)
                and node.getRoleName() != "table cell"):
            return node
    return None


DESKTOP: Desktop | None = None


class TypesKeys:
    """For the tests that type: Weston's headless output has no keyboard."""

    def setUp(self):
        if COMPOSITOR != "x11":
            self.skipTest("no keyboard on a headless Weston")
        super().setUp()


# Roles that only hold other nodes and carry no name of their own (a
# "frame" inside a window is a frame drawn about other controls; a table's
# cells are named by what they hold, an empty one by nothing).
HOLDERS = {"filler", "panel", "layered pane", "scroll pane", "viewport", "list", "popup menu", "separator",
           "frame", "table cell"}


def named_nodes(test, window):
    """Checks what a screen reader reads of every node of the window that
    shows: a name, no role it cannot tell, and no description that only
    says the name again."""
    for node in walk(window):
        if not showing(node):
            continue
        role = node.getRoleName()
        what = f"a {role} {node.name!r} in {window.name!r}"
        test.assertNotEqual(role, "unknown", what)
        if role not in HOLDERS:
            test.assertTrue(node.name.strip(), f"a {role} without a name in {window.name!r}")
        if node.description:
            test.assertNotEqual(node.description.strip(), node.name.strip(), what + " is described by its name")


def setUpModule():
    global DESKTOP
    DESKTOP = Desktop()


def tearDownModule():
    DESKTOP.stop()


class DialogTests(TypesKeys, unittest.TestCase):
    MAIN = "Parcelo Uploader v. 0.1.0.1"

    def setUp(self):
        super().setUp()
        self.desktop = DESKTOP
        self.desktop.run_program("cs")
        self.addCleanup(self.desktop.stop_program)
        self.main = self.desktop.window(self.MAIN, timeout=60)
        self.assertIsNotNone(self.main, "the main window never showed")

    def assertNamed(self, window):
        """Every control of the window that a screen reader can land on has a name."""
        for node in walk(window):
            role = node.getRoleName()
            if showing(node) and role in NAMED_ROLES:
                self.assertTrue(node.name.strip(), f"a {role} without a name in {window.name!r}")

    def open_about(self):
        # The help menu by its accelerator, then its entry "&O aplikaci...".
        self.desktop.keys(self.MAIN, "alt+n", "o")
        about = self.desktop.window("O aplikaci...")
        self.assertIsNotNone(about, "the About box did not open")
        return about

    def test_about_box_from_the_keyboard(self):
        about = self.open_about()
        # Its own title, exactly: no caption of the main window appended.
        self.assertIn("O aplikaci...", self.desktop.window_names())
        self.assertNamed(about)
        links = {node.name: node.description for node in walk(about) if node.getRoleName() == "link"}
        self.assertEqual(set(links), {"Parcelo Uploader", "Oxbend", "Nápověda", "Diskuzní fórum o programu"})
        for address in links.values():
            self.assertTrue(address.startswith("http"), address)
        # OK has the focus, and Enter closes the box without opening anything.
        self.assertEqual((focused(about).getRoleName(), focused(about).name), ("push button", "OK"))
        self.desktop.keys("O aplikaci...", "Return")
        self.assertTrue(self.desktop.gone("O aplikaci..."))
        self.assertEqual(self.desktop.opened(), [])

        # Tab reaches the links; Enter opens the one with the focus and the box stays.
        about = self.open_about()
        self.desktop.keys("O aplikaci...", "Tab", "Tab")
        self.assertEqual((focused(about).getRoleName(), focused(about).name), ("link", "Oxbend"))
        self.desktop.keys("O aplikaci...", "Return")
        self.assertTrue(wait_for(lambda: self.desktop.opened() == [links["Oxbend"]]), self.desktop.opened())
        self.assertIsNotNone(self.desktop.window("O aplikaci...", timeout=0))
        self.desktop.keys("O aplikaci...", "Escape")
        self.assertTrue(self.desktop.gone("O aplikaci..."))

    def test_settings_from_the_keyboard(self):
        self.desktop.keys(self.MAIN, "F4")
        title = "Parcelo Uploader - Nastavení"
        settings = self.desktop.window(title)
        self.assertIsNotNone(settings, "the settings dialog did not open")
        self.assertIn(title, self.desktop.window_names())
        self.assertNamed(settings)
        links = [node for node in walk(settings) if node.getRoleName() == "link"]
        self.assertEqual([(node.name, node.description) for node in links],
                         [("Zaregistrovat se na Parcelo", "http://127.0.0.1:9/registrace/")])
        # Name, password, then the link; Enter there opens it and the dialog stays.
        self.desktop.keys(title, "Tab", "Tab")
        self.assertEqual(focused(settings).name, "Zaregistrovat se na Parcelo")
        self.desktop.keys(title, "Return")
        self.assertTrue(wait_for(lambda: self.desktop.opened() == ["http://127.0.0.1:9/registrace/"]),
                        self.desktop.opened())
        self.assertIsNotNone(self.desktop.window(title, timeout=0))
        self.desktop.keys(title, "Escape")
        self.assertTrue(self.desktop.gone(title))
        # The main window keeps its caption.
        self.assertIn(self.MAIN, self.desktop.window_names())


def selected_page(window):
    """The page shown: the page tab list is named after it."""
    for node in walk(window):
        if node.getRoleName() == "page tab list":
            return node.name
    return None


class CountdownTests(TypesKeys, unittest.TestCase):
    """The switch-off countdown of the real program, asked for and answered
    from the keyboard."""

    MAIN = "Parcelo Uploader v. 0.1.0.1"
    TITLE = "Vypnutí systému"
    SENTENCE = "Pokud se nechcete rozhodnout, dojde k vypnutí za %d vteřin."

    def test_countdown_from_the_keyboard(self):
        desktop = DESKTOP
        desktop.run_program("cs")
        self.addCleanup(desktop.stop_program)
        self.assertIsNotNone(desktop.window(self.MAIN, timeout=60))
        # "Po přenosu vypnout" in the transfer menu, then Start with an empty
        # queue: the worker finds nothing to send and offers the switch-off.
        desktop.keys(self.MAIN, "alt+p", "p", "F5")
        dialog = desktop.window(self.TITLE)
        self.assertIsNotNone(dialog, "no countdown")
        self.assertIn(self.TITLE, desktop.window_names())
        self.assertEqual((focused(dialog).getRoleName(), focused(dialog).name), ("push button", "Ne"))

        # The number's name is the whole sentence, and it changes every ten
        # seconds only, though the number on the screen changes each second.
        def heard():
            names = [n.name for n in walk(dialog) if n.getRoleName() == "label"]
            return [name for name in names if name.startswith(self.SENTENCE.split("%")[0])]
        self.assertEqual(heard(), [self.SENTENCE % 120])
        time.sleep(2.5)
        self.assertEqual(heard(), [self.SENTENCE % 120])
        self.assertTrue(wait_for(lambda: heard() == [self.SENTENCE % 110], timeout=12), heard())

        # Tab reaches "Ano" and back; Enter then presses "Ne", the one with the focus.
        desktop.keys(self.TITLE, "Tab")
        self.assertEqual(focused(dialog).name, "Ano")
        desktop.keys(self.TITLE, "shift+Tab")
        self.assertEqual(focused(dialog).name, "Ne")
        desktop.keys(self.TITLE, "Return")
        self.assertTrue(desktop.gone(self.TITLE))
        self.assertIsNotNone(desktop.window(self.MAIN, timeout=0))


class MainWindowTests(TypesKeys, unittest.TestCase):
    """The main window's tree and a walk through it with the keyboard, in
    Czech and in English."""

    CAPTION = "Parcelo Uploader v. 0.1.0.1"
    LANGUAGES = {
        "cs": {"menus": ["Soubor", "Přenos", "Jazyk (Language)", "Nápověda"], "pages": ["Fronta souborů", "Záznam přenosu"],
               "keys": ["alt+f", "alt+z"], "more": "Další tlačítka"},
        "en": {"menus": ["File", "Transfer", "Language", "Help"], "pages": ["File Queue", "Transfer History"],
               "keys": ["alt+q", "alt+i"], "more": "More buttons"},
    }

    def start(self, language):
        self.desktop = DESKTOP
        self.desktop.run_program(language)
        self.addCleanup(self.desktop.stop_program)
        self.main = self.desktop.window(self.CAPTION, timeout=60)
        self.assertIsNotNone(self.main, "the main window never showed")
        return self.LANGUAGES[language]

    def check_tree(self, texts):
        import pyatspi
        menubar = next(node for node in walk(self.main) if node.getRoleName() == "menu bar")
        self.assertTrue(menubar.name)
        # The menus, and nothing without a name among them.
        entries = [menubar.getChildAtIndex(i) for i in range(menubar.childCount)]
        self.assertEqual([(e.getRoleName(), e.name) for e in entries], [("menu item", m) for m in texts["menus"]])
        for role in ("tool bar", "status bar", "progress bar"):
            bars = [node for node in walk(self.main) if node.getRoleName() == role]
            self.assertEqual(len(bars), 1, role)
            self.assertTrue(bars[0].name, role)
        status = next(node for node in walk(self.main) if node.getRoleName() == "status bar")
        panels = [status.getChildAtIndex(i) for i in range(status.childCount)]
        self.assertEqual(len([p for p in panels if p.getRoleName() == "label" and p.name and p.description]), 4)
        # Every control that shows has a name.
        for node in walk(self.main):
            role = node.getRoleName()
            if node.getState().contains(pyatspi.STATE_SHOWING) and role in NAMED_ROLES:
                self.assertTrue(node.name.strip(), f"a {role} without a name")
        self.assertEqual([n.name for n in walk(self.main) if n.getRoleName() == "page tab"], texts["pages"])

    def walk_with_keys(self, texts):
        queue, history = texts["pages"]
        keys = lambda *k: self.desktop.keys(self.CAPTION, *k)
        # Tab reaches the queue's grid and leaves it again.
        for _ in range(8):
            node = focused(self.main)
            if node is not None and (node.getRoleName(), node.name) == ("table", queue):
                break
            keys("Tab")
        self.assertEqual((focused(self.main).getRoleName(), focused(self.main).name), ("table", queue))
        where = lambda: (focused(self.main).getRoleName(), focused(self.main).name)
        keys("Tab")
        self.assertNotEqual(where(), ("table", queue))
        keys("shift+Tab")
        self.assertEqual(where(), ("table", queue))
        # Ctrl+Tab and Ctrl+PageDown switch the pages, the focus to the page's grid.
        for key, page in (("ctrl+Tab", history), ("ctrl+Tab", queue), ("ctrl+Next", history), ("ctrl+Prior", queue)):
            keys(key)
            self.assertTrue(wait_for(lambda: selected_page(self.main) == page), (key, selected_page(self.main)))
            self.assertEqual(where(), ("table", page))
        # The pages' accelerators.
        for key, page in zip(reversed(texts["keys"]), (history, queue)):
            keys(key)
            self.assertTrue(wait_for(lambda: selected_page(self.main) == page), (key, selected_page(self.main)))

    def narrow_window_keeps_every_button(self, texts):
        """In the narrowest window every tool bar button still shows, named,
        and none has fallen into the bar's overflow."""
        import pyatspi
        ids = [i for i in self.desktop.xdotool("search", "--onlyvisible", "--pid", str(self.desktop.program.pid)).split()
               if self.desktop.xdotool("getwindowname", i).rstrip("\n") == self.CAPTION]
        self.desktop.xdotool("windowsize", "--sync", ids[0], "510", "400")
        bar = next(node for node in walk(self.main) if node.getRoleName() == "tool bar")

        def buttons():
            return [node for node in walk(bar) if node.getRoleName() == "push button"]
        self.assertTrue(wait_for(lambda: len(buttons()) == 9 and all(showing(b) for b in buttons())),
                        [(b.name, showing(b)) for b in buttons()])
        self.assertTrue(all(b.name for b in buttons()))
        more = [node for node in walk(bar) if node.name == texts["more"]]
        self.assertFalse(any(showing(node) for node in more))

    def test_czech(self):
        texts = self.start("cs")
        self.check_tree(texts)
        self.walk_with_keys(texts)
        self.narrow_window_keeps_every_button(texts)

    def test_english(self):
        texts = self.start("en")
        self.check_tree(texts)
        self.walk_with_keys(texts)
        self.narrow_window_keeps_every_button(texts)


class TreeTests(unittest.TestCase):
    """What a screen reader hears of each window, on X11 and on Wayland
    alike: the windows are opened through the accessible actions of the
    buttons and menu entries."""

    MAIN = "Parcelo Uploader v. 0.1.0.1"
    ADDRESS = "http://127.0.0.1:9/f/abc/%C5%BDlu%C5%A5ou%C4%8Dk%C3%BD%20k%C5%AF%C5%88.txt"
    HEARD = "http://127.0.0.1:9/f/abc/Žluťoučký kůň.txt"

    def setUp(self):
        self.desktop = DESKTOP
        history = ('"31.12.2026 4:44:13","/home/jana/Žluťoučký kůň.txt","%s","v pořádku"\r\n' % self.ADDRESS)
        self.desktop.run_program("cs", history.encode())
        self.addCleanup(self.desktop.stop_program)
        self.main = self.desktop.window(self.MAIN, timeout=60)
        self.assertIsNotNone(self.main, "the main window never showed")

    def node(self, role, name, within=None):
        found = wait_for(lambda: next((n for n in walk(within or self.main)
                                       if n.getRoleName() == role and n.name == name), None))
        self.assertIsNotNone(found, f"no {role} {name!r}")
        return found

    def test_main_window(self):
        named_nodes(self, self.main)
        # The tab bar's scroll buttons, in the window's language.
        self.assertEqual([n.name for n in walk(self.main) if n.getRoleName() == "push button"
                          and n.name.startswith("Projíždět")], ["Projíždět doleva", "Projíždět doprava"])
        # The history's address is heard as it reads; its text stays as the service gave it.
        grid = self.node("table", "Záznam přenosu").queryTable()
        self.assertEqual(grid.getAccessibleAt(0, 2).name, self.HEARD)

        # The find bar: its text, the text's clear button, the choice of
        # result named by its label.
        self.desktop.press(self.node("menu item", "Hledat"))
        text = self.node("text", "Hledaný text")
        self.assertTrue(wait_for(lambda: showing(text)))
        self.assertEqual(text.description, "Hledat soubor nebo URL")
        self.assertEqual([n.name for n in walk(text) if n.getRoleName() == "push button"], ["Smazat hledaný text"])
        choice = next(n for n in walk(self.main) if n.getRoleName() == "combo box")
        import pyatspi
        labels = [relation.getTarget(i).name for relation in choice.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for i in range(relation.getNTargets())]
        self.assertEqual(labels, ["Výsledek:"])
        named_nodes(self, self.main)

    def test_settings_dialog(self):
        self.desktop.press(self.node("push button", "Nastavení..."))
        title = "Parcelo Uploader - Nastavení"
        settings = self.desktop.window(title)
        self.assertIsNotNone(settings, "the settings dialog did not open")
        named_nodes(self, settings)
        fields = [n.name for n in walk(settings) if n.getRoleName() in ("text", "password text")]
        self.assertEqual(len(fields), len(set(fields)), fields)
        for name in ("Uživatelské jméno k účtu", "Heslo k účtu", "Uživatelské jméno k proxy", "Heslo k proxy"):
            self.assertIn(name, fields)
        self.desktop.press(self.node("push button", "Zrušit", settings))
        self.assertTrue(self.desktop.gone(title))

    def test_message_box(self):
        self.desktop.press(self.node("menu item", "Vyprázdnit frontu"))
        box = self.desktop.window("Potvrzení")
        self.assertIsNotNone(box, "no question")
        named_nodes(self, box)
        # Its picture says what kind of box it is.
        self.assertIn("Varování", [n.name for n in walk(box) if n.getRoleName() in ("icon", "image", "label")])
        self.desktop.press(self.node("push button", "Ne", box))
        self.assertTrue(self.desktop.gone("Potvrzení"))

    def test_countdown_heard_once(self):
        self.desktop.press(self.node("menu item", "Po přenosu vypnout"))
        self.assertTrue(wait_for(lambda: self.node("menu item", "Po přenosu vypnout").getState().contains(
            __import__("pyatspi").STATE_CHECKED)))
        self.desktop.press(self.node("push button", "Start / Stop"))
        title = "Vypnutí systému"
        dialog = self.desktop.window(title)
        self.assertIsNotNone(dialog, "no countdown")
        named_nodes(self, dialog)
        # The sentence once, whole, with the number: not its halves beside it.
        labels = [n.name for n in walk(dialog) if n.getRoleName() == "label"]
        self.assertEqual(labels, ["Přenos souborů byl dokončen.", "Chcete počítač vypnout?",
                                  "Pokud se nechcete rozhodnout, dojde k vypnutí za 120 vteřin."])
        self.desktop.press(self.node("push button", "Ne", dialog))
        self.assertTrue(self.desktop.gone(title))


def child_program(parent):
    """The process id of the program among the children of `parent`: the
    window, not the --login with which the first try stores its login."""
    try:
        with open(f"/proc/{parent}/task/{parent}/children") as f:
            children = f.read().split()
    except OSError:
        return None
    for child in children:
        try:
            if os.path.basename(os.readlink(f"/proc/{child}/exe")) != os.path.basename(PROGRAM):
                continue
            with open(f"/proc/{child}/cmdline", "rb") as f:
                if b"--login" in f.read().split(b"\0"):
                    continue
            return int(child)
        except OSError:
            continue
    return None


class TryTests(TypesKeys, unittest.TestCase):
    """scripts/try on a display, as a new user first runs it on the build as
    it is: the window opens with the sample files queued and waits for Start."""

    CAPTION = "Parcelo Uploader v. 0.1.0.1"

    def test_first_try_opens_with_the_samples_queued(self):
        desktop = DESKTOP
        home = tempfile.mkdtemp(prefix="try.", dir=desktop.scratch)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "try")
        build = os.path.dirname(os.path.dirname(os.path.abspath(PROGRAM)))
        run = desktop.start(["bash", script], stdout=subprocess.DEVNULL,
                            env=dict(desktop.env, PARCELO_TRY_PREPARED="1", PARCELO_TRY_HOME=home,
                                     PARCELO_BUILD_DIR=build))
        self.addCleanup(end, run)
        program = wait_for(lambda: child_program(run.pid), timeout=60)
        self.assertIsNotNone(program, "the try started no program")
        main = desktop.window(self.CAPTION, timeout=60, pid=program)
        self.assertIsNotNone(main, "the main window never showed")

        # The queue the first try wrote, in the program's own file: the three samples.
        with open(os.path.join(home, "files.dat"), "rb") as f:
            lines = f.read().decode().split("\r\n")
        self.assertEqual(lines.pop(), "")
        samples = os.path.join(home, "samples")
        self.assertEqual(sorted(lines), sorted(os.path.join(samples, name) for name in os.listdir(samples)))
        self.assertEqual(len(lines), 3)

        def queued():
            grid = next((node for node in walk(main)
                         if node.getRoleName() == "table" and node.name == "Fronta souborů"), None)
            if grid is None:
                return None
            table = grid.queryTable()
            return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]
        # Each row's number, path and size, in the order of the file.
        self.assertTrue(wait_for(lambda: [row[:2] for row in queued() or []] == [[str(i + 1), path] for i, path in
                                                                                   enumerate(lines)]), queued())
        self.assertTrue(all(row[2] for row in queued()), queued())

        end(run)
        self.assertEqual(run.returncode, 0)
        # Autostart off: nothing was sent.
        stored = os.path.join(home, "standin-files")
        self.assertEqual([n for n in os.listdir(stored) if n.endswith(".data")] if os.path.isdir(stored) else [], [])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if len(sys.argv) > 1 and sys.argv[1] in ("x11", "weston"):
        COMPOSITOR = sys.argv.pop(1)
    unittest.main(verbosity=2)
