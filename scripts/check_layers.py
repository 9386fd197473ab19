#!/usr/bin/env python3
"""Checks that every include between the project's folders follows docs/layers.txt.

A folder is the directory a file is in; an include "a/b/c.h" points at folder a/b. An include
within a folder is always allowed. The allowed edges must themselves go one way: a cycle in
them (two folders that may include each other, say) is refused too. The tests' folders mirror
the product's: a C++ file in tests/x/ is a test of folder x, which must be one of the listed
folders (tests/support/ holds the shared fixtures, tests/e2e/ runs the programs whole).
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYERS = ROOT / "docs" / "layers.txt"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# Where the build looks for "a/b.h": the project's root, and tests/ for the tests' helpers.
INCLUDE_ROOTS = ["", "tests/"]
# Folders under tests/ that are not a product folder's tests.
TEST_ONLY_FOLDERS = {"support", "e2e"}


def read_layers():
    allowed = {}
    for number, line in enumerate(LAYERS.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, sep, targets = line.partition(":")
        if not sep:
            sys.exit(f"{LAYERS}:{number}: expected 'folder: folders it may include'")
        allowed[folder.strip()] = set(targets.split())
    return allowed


def find_cycle(allowed):
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for target in sorted(allowed.get(folder, ())):
            if target == "*":
                continue
            if state.get(target) == "open":
                return path + [folder, target]
            if target not in state:
                found = visit(target, path + [folder])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(allowed):
        if folder not in state:
            found = visit(folder, [])
            if found:
                return found
    return None


def folder_of(path, allowed):
    """The longest listed folder the path is in: tests/decoding belongs to tests."""
    parts = pathlib.PurePosixPath(path).parent.parts
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in allowed:
            return candidate
    return "/".join(parts)


def misplaced_test(name, allowed):
    parts = pathlib.PurePosixPath(name).parts
    if len(parts) < 3 or parts[0] != "tests":
        return []
    tested = "/".join(parts[1:-1])
    if parts[1] in TEST_ONLY_FOLDERS or tested in allowed or parts[1] in allowed:
        return []
    return [f"{name}: tests/{parts[1]}/ is no product folder of {LAYERS.name}"]


def main():
    allowed = read_layers()
    problems = []
    cycle = find_cycle(allowed)
    if cycle:
        start = cycle.index(cycle[-1])
        problems.append(f"{LAYERS.name}: the allowed edges go round: {' -> '.join(cycle[start:])}")
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split()
    for name in files:
        problems.extend(misplaced_test(name, allowed))
        source = folder_of(name, allowed)
        if source not in allowed:
            problems.append(f"{name}: folder {source} is not in {LAYERS.name}")
            continue
        targets = allowed[source]
        lines = (ROOT / name).read_text(errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            found = [root + match.group(1) for root in INCLUDE_ROOTS
                     if (ROOT / root / match.group(1)).is_file()]
            if not found:
                continue  # a generated header, not one of the project's files
            target = folder_of(found[0], allowed)
            if target == source or "*" in targets or target in targets:
                continue
            problems.append(f"{name}:{number}: {source} may not include {match.group(1)}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"layers: {len(files)} files follow {LAYERS.name}")


if __name__ == "__main__":
    main()
