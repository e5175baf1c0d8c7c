# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file carries its licence line: the project's tree as it is,
and scripts/spdx itself on small trees with one fault each."""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(__file__).resolve().parents[2]
SPDX = TOP / "scripts" / "spdx"
LINE = "SPDX-License-Identifier: GPL-3.0-or-later"


def run(*args):
    return subprocess.run([sys.executable, str(SPDX), *args], capture_output=True, text=True)


class TreeTest(unittest.TestCase):
    def test_every_source_file_of_the_project_has_it(self):
        result = run("--check", "--root", str(TOP))
        self.assertEqual(result.returncode, 0, "run scripts/spdx to add the line:\n" + result.stdout)


class CheckerTest(unittest.TestCase):
    FILES = {
        "src/a.cpp": "#include \"a.h\"\n",
        "src/a.h": "#pragma once\n",
        "src/config.h.in": "#define X @X@\n",
        "CMakeLists.txt": "project(x)\n",
        "scripts/run": "#!/bin/sh\necho hi\n",
        "tools/t.py": '"""Doc."""\n',
        "packaging/completion/prog": "complete -F _p prog\n",
        "packaging/completion/_prog": "#compdef prog\n_arguments\n",
        # Not sources: left alone whatever they hold.
        "README.md": "# Title\n",
        "po/sk.po": "msgid \"\"\n",
        "packaging/prog.desktop": "[Desktop Entry]\n",
    }
    SOURCES = sorted(n for n in FILES if not n.endswith((".md", ".po", ".desktop")))

    def setUp(self):
        if shutil.which("git") is None:
            self.skipTest("git is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)
        for name, text in self.FILES.items():
            (self.root / name).parent.mkdir(parents=True, exist_ok=True)
            (self.root / name).write_text(text)
        (self.root / "untracked.cpp").write_text("int x;\n")
        env = dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null")
        subprocess.run(["git", "init", "-q", str(self.root)], check=True, env=env)
        subprocess.run(["git", "-C", str(self.root), "add", *self.FILES], check=True, env=env)

    def tearDown(self):
        self.dir.cleanup()

    def missing(self):
        result = run("--check", "--root", str(self.root))
        names = [line.split(": ", 1)[1] for line in result.stdout.splitlines()]
        return result.returncode, names

    def test_lists_each_tracked_source_without_it(self):
        status, names = self.missing()
        self.assertEqual(status, 1)
        self.assertEqual(names, self.SOURCES)

    def test_adding_puts_it_first_or_after_the_interpreter_line(self):
        self.assertEqual(run("--root", str(self.root)).returncode, 0)
        self.assertEqual(self.missing(), (0, []))
        self.assertEqual((self.root / "src/a.h").read_text(), f"// {LINE}\n\n#pragma once\n")
        self.assertEqual((self.root / "scripts/run").read_text(), f"#!/bin/sh\n# {LINE}\necho hi\n")
        # zsh reads "#compdef" from the first line only.
        self.assertEqual((self.root / "packaging/completion/_prog").read_text(),
                         f"#compdef prog\n# {LINE}\n_arguments\n")
        self.assertEqual((self.root / "CMakeLists.txt").read_text(), f"# {LINE}\nproject(x)\n")
        self.assertEqual((self.root / "README.md").read_text(), self.FILES["README.md"])
        self.assertEqual((self.root / "untracked.cpp").read_text(), "int x;\n")
        # A second run changes nothing.
        before = {n: (self.root / n).read_bytes() for n in self.FILES}
        run("--root", str(self.root))
        self.assertEqual({n: (self.root / n).read_bytes() for n in self.FILES}, before)

    def test_a_line_further_down_or_another_licence_does_not_count(self):
        run("--root", str(self.root))
        (self.root / "src/a.cpp").write_text(f"#include \"a.h\"\n// {LINE}\n")
        (self.root / "src/a.h").write_text("// SPDX-License-Identifier: MIT\n#pragma once\n")
        self.assertEqual(self.missing(), (1, ["src/a.cpp", "src/a.h"]))


if __name__ == "__main__":
    unittest.main()
