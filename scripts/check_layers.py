#!/usr/bin/env python3
"""Checks the layering of client/ (run by .ci/run).

Each layer may include its own headers and those of the layers below it:

    ui, cli  ->  search, keys  ->  cloud  ->  crypt  ->  net  ->  mime  ->  core  ->  platform

(search and keys sit side by side, as do ui and cli: neither of a pair
includes the other.) Only client/ui
includes Qt. An include is taken as written from client/ ("core/x.h"), or
from client/ui/ for the windows' own folders ("mailbox/x.h"). Prints every
offending line and exits 1 if there is one.
"""
import pathlib
import re
import sys

ORDER = ["platform", "core", "mime", "net", "crypt", "cloud"]
RANK = {layer: rank for rank, layer in enumerate(ORDER)}
RANK["keys"] = RANK["search"] = len(ORDER)
RANK["cli"] = RANK["ui"] = len(ORDER) + 1

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT = re.compile(r"^Q[A-Za-z]*(/|$)|^Qt")


def layer_of_include(client, here, name):
    """The layer of the file a quoted include finds, or None outside client/."""
    for base in (here, client, client / "ui"):
        found = (base / name).resolve()
        if found.is_file():
            try:
                first = found.relative_to(client.resolve()).parts[0]
            except ValueError:
                return None
            return first if first in RANK else None
    return None


def problems(client):
    for source in sorted(client.rglob("*")):
        if source.suffix not in {".h", ".cpp"}:
            continue
        layer = source.relative_to(client).parts[0]
        if layer not in RANK:
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"{source}:{number}: {line.strip()}"
            quote, name = match.groups()
            if quote == "<":
                if layer != "ui" and QT.match(name):
                    yield f"{where}: Qt outside client/ui"
                continue
            target = layer_of_include(client, source.parent, name)
            if target is None or target == layer:
                continue
            if RANK[target] >= RANK[layer]:
                yield f"{where}: {layer} includes from {target}"


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = list(problems(root / "client"))
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
