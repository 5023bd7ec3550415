#!/usr/bin/env python3
"""Checks the include structure of src/.

1. Folders keep one order, bottom to top; a file includes only its own folder or folders below.
2. Framework class headers (every header outside src/engine and src/script) reach no Lua header,
   directly or through the headers they include: the Lua side lives in the binding layer and in
   the units' *_lua.cpp glue.

Prints one line per fault, "file:line: what", and exits 1 when there is any.
"""
import os
import re
import sys

ORDER = ["engine", "script", "base", "core", "io", "assets", "audio", "net", "sdk", "device",
         "ui", "game", "app"]
RANK = {name: i for i, name in enumerate(ORDER)}
LUA_HEADERS = {"lua.hpp", "lua.h", "lauxlib.h", "lualib.h"}
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def main(src):
    faults = []
    files = []
    for root, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".hpp", ".cpp")):
                files.append(os.path.relpath(os.path.join(root, name), src))
    for rel in sorted(files):
        top = rel.split(os.sep)[0]
        if top not in RANK:
            faults.append(f"src/{rel}:1: folder '{top}' has no place in the layer order")
            continue
        for number, kind, target in includes(os.path.join(src, rel)):
            folder = target.split("/")[0]
            if kind == '"' and folder in RANK and RANK[folder] > RANK[top]:
                faults.append(f"src/{rel}:{number}: includes \"{target}\" from '{folder}', "
                              f"a layer above '{top}'")

    # Lua reach of framework headers, through quoted includes that resolve inside src/.
    memo = {}

    def reaches_lua(rel, stack):
        if rel in memo:
            return memo[rel]
        memo[rel] = None  # cycle guard
        found = None
        for number, kind, target in includes(os.path.join(src, rel)):
            if kind == "<" and os.path.basename(target) in LUA_HEADERS:
                found = [f"{rel}:{number} <{target}>"]
                break
            if kind == '"' and os.path.isfile(os.path.join(src, target)):
                chain = reaches_lua(target, stack + [rel])
                if chain:
                    found = [f"{rel}:{number}"] + chain
                    break
        memo[rel] = found
        return found

    for rel in sorted(files):
        top = rel.split(os.sep)[0]
        if top in ("engine", "script") or not rel.endswith((".h", ".hpp")):
            continue
        chain = reaches_lua(rel, [])
        if chain:
            faults.append(f"src/{rel}:1: a framework header reaches a Lua header: " +
                          " -> ".join(chain))

    for fault in faults:
        print(fault)
    print(f"{len(files)} files checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
