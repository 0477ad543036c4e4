#!/usr/bin/env python3
"""Rewrites the quoted includes of our own files to the form the build knows:
the path from the repository's root ("core/detectfile.h", "ui/prompter.h").

    tools/fix_includes.py [--root DIR] [--no-format] [FILE...]

Without files it rewrites every C++ file below the root (build folders and
hidden folders left out). Each quoted include is looked up in this order:

  1. a path from the root that names a file: kept as it is, so that running
     the tool twice changes nothing;
  2. a path beside the including file ("mainform.h" in editor/);
  3. a file of the tree whose path ends in the name (without its "../"), or
     failing that in the name's last part, for an include whose folder has
     moved; a header that the folder move renamed counts under its old path
     too (RENAMED below). Where two folders hold such a file, the one in the
     including file's own folder wins; otherwise the tool names both and
     leaves the include for you to write.

A name found nowhere (a generated .moc, say) is left alone. Files whose
includes changed are formatted with clang-format when it is on PATH, since the
new names sort differently within their block.

Exit status: 0 when every include was resolved, 1 when some were ambiguous.
"""

import argparse
import os
import posixpath
import re
import shutil
import subprocess
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".cc", ".hpp")

# Headers whose name changed when the folders were laid out anew: the old
# path from the root, and the new one.
RENAMED = {
    "editor/windowtestsupport.h": "testing/editorwindowtest.h",
    "search/windowtestsupport.h": "testing/searchwindowtest.h",
    "search/logictestsupport.h": "testing/searchlogictest.h",
}

INCLUDE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(".*)$')


def skipped_dir(name):
    return name.startswith(".") or name.startswith("build")


def tree_files(root):
    """Every file below root, as paths from the root with forward slashes."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not skipped_dir(d))
        rel = os.path.relpath(dirpath, root)
        for name in filenames:
            path = name if rel == "." else posixpath.join(rel.replace(os.sep, "/"), name)
            found.append(path)
    return found


class Resolver:
    def __init__(self, root):
        self.root = root
        files = tree_files(root)
        self.files = set(files)
        # What each known path (a file, or a renamed one's old path) is now.
        self.now = {f: f for f in files}
        for old, new in RENAMED.items():
            if new in self.files and old not in self.files:
                self.now[old] = new

    def resolve(self, including, name):
        """The include's path from the root; None when it names none of our
        files; raises ValueError naming the candidates when it is ambiguous."""
        if name in self.files:
            return name
        folder = posixpath.dirname(including)
        beside = posixpath.normpath(posixpath.join(folder, name))
        if not beside.startswith("..") and beside in self.now:
            return self.now[beside]
        # The name without its way up ("../surface.h"), then its file name
        # alone, for an include whose folder has moved.
        parts = [p for p in name.split("/") if p not in ("..", ".")]
        for tail in ("/".join(parts), parts[-1] if parts else ""):
            if not tail:
                continue
            keys = [k for k in self.now if k == tail or k.endswith("/" + tail)]
            targets = sorted({self.now[k] for k in keys})
            if len(targets) == 1:
                return targets[0]
            if targets:
                own = sorted({self.now[k] for k in keys if posixpath.dirname(k) == folder})
                if len(own) == 1:
                    return own[0]
                raise ValueError(" and ".join(targets))
        return None


def rewrite(resolver, path, errors):
    """Rewrites one file (a path from the root); True when it changed."""
    full = os.path.join(resolver.root, path)
    with open(full, encoding="utf-8") as f:
        lines = f.read().split("\n")
    changed = False
    for number, line in enumerate(lines, start=1):
        match = INCLUDE.match(line)
        if not match:
            continue
        name = match.group(2)
        try:
            target = resolver.resolve(path, name)
        except ValueError as candidates:
            errors.append(f'{path}:{number}: "{name}" could be {candidates}')
            continue
        if target is None or target == name:
            continue
        lines[number - 1] = match.group(1) + target + match.group(3)
        changed = True
    if changed:
        with open(full, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    return changed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--no-format", action="store_true", help="do not run clang-format")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    resolver = Resolver(root)
    if args.files:
        paths = [os.path.relpath(os.path.abspath(f), root).replace(os.sep, "/") for f in args.files]
    else:
        paths = sorted(f for f in resolver.files if f.endswith(SOURCE_SUFFIXES))
    errors = []
    changed = [p for p in paths if rewrite(resolver, p, errors)]
    formatter = None if args.no_format else shutil.which("clang-format")
    if changed and formatter:
        subprocess.run([formatter, "-i"] + [os.path.join(root, p) for p in changed], check=True)
    for p in changed:
        print(f"rewrote {p}")
    for e in errors:
        print(f"ambiguous: {e}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
