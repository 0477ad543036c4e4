#!/usr/bin/env python3
"""The include fixer on a small tree made here: each form of include it meets
after a folder move, a name that two folders hold, a generated file, and a
second run that changes nothing."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fix_includes.py")

TREE = {
    "core/detectfile.h": '#pragma once\n#include "mathconv.h"\n',
    "core/mathconv.h": "#pragma once\n",
    "imaging/surface.h": '#pragma once\n#include "core/mathconv.h"\n',
    "ui/growlayout.cpp": '#include "growlayout.h"\n#include "../surface.h"\n#include "x.moc"\n',
    "ui/growlayout.h": "#pragma once\n",
    "ui/sub/deep.h": '#include "../growlayout.h"\n',
    "testing/scriptedprompter.h": "#pragma once\n",
    "testing/editorwindowtest.h": '#include "mainform.h"\n',
    "editor/mainform.h": "#pragma once\n",
    "editor/mainform.cpp": '#include "mainform.h"\n#include "detectfile.h"\n'
                           '#include "ui/scriptedprompter.h"\n',
    "editor/mainform_test.cpp": '#include "windowtestsupport.h"\n#include <vector>\n',
    "search/mainform.h": "#pragma once\n",
    "search/form.cpp": '#include "mainform.h"\n',
    "tests/fault_test.cpp": '#include "mainform.h"\n#include "core/detectfile.h"\n',
    "build/generated.h": "#pragma once\n",
    "tests/uses_generated.cpp": '#include "generated.h"\n',
}


class FixIncludes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, text in TREE.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

    def tearDown(self):
        self.dir.cleanup()

    def run_tool(self, *files):
        return subprocess.run([sys.executable, TOOL, "--root", self.root, "--no-format", *files],
                              capture_output=True, text=True)

    def read(self, path):
        with open(os.path.join(self.root, path)) as f:
            return f.read()

    def test_rewrites_each_form_to_the_root_and_a_second_run_changes_nothing(self):
        first = self.run_tool()
        self.assertEqual(first.returncode, 1)  # the fault test's "mainform.h"
        expected = {
            "core/detectfile.h": '#pragma once\n#include "core/mathconv.h"\n',
            "imaging/surface.h": '#pragma once\n#include "core/mathconv.h"\n',
            # Beside the file; up a folder that moved; generated, left alone.
            "ui/growlayout.cpp": '#include "ui/growlayout.h"\n#include "imaging/surface.h"\n'
                                 '#include "x.moc"\n',
            "ui/sub/deep.h": '#include "ui/growlayout.h"\n',
            # Its own folder's mainform.h wins over the other program's.
            "editor/mainform.cpp": '#include "editor/mainform.h"\n#include "core/detectfile.h"\n'
                                   '#include "testing/scriptedprompter.h"\n',
            "search/form.cpp": '#include "search/mainform.h"\n',
            # A header the folder move renamed, under its old name.
            "editor/mainform_test.cpp": '#include "testing/editorwindowtest.h"\n'
                                        "#include <vector>\n",
            "tests/uses_generated.cpp": '#include "generated.h"\n',
        }
        for path, text in expected.items():
            self.assertEqual(self.read(path), text, path)
        self.assertIn('tests/fault_test.cpp:1: "mainform.h" could be editor/mainform.h and '
                      "search/mainform.h", first.stderr)
        self.assertIn('testing/editorwindowtest.h:1: "mainform.h" could be', first.stderr)
        self.assertEqual(self.read("tests/fault_test.cpp"), TREE["tests/fault_test.cpp"])

        before = {path: self.read(path) for path in TREE}
        second = self.run_tool()
        self.assertEqual(second.stdout, "")
        self.assertEqual({path: self.read(path) for path in TREE}, before)

    def test_only_the_files_named(self):
        result = self.run_tool(os.path.join(self.root, "search/form.cpp"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("search/form.cpp"), '#include "search/mainform.h"\n')
        self.assertEqual(self.read("editor/mainform.cpp"), TREE["editor/mainform.cpp"])


if __name__ == "__main__":
    unittest.main()
