#!/usr/bin/env python3
"""check-layers.py: every #include of the program's own sources points down the layer table.

The table is the one at the top of docs/design.md: a Markdown table whose header names the
columns "#" (the layer's number), "layer" (its name), "folders" (the folders it holds, each
written with a final slash) and "may include" (the numbers of the layers its files may include:
"1-3", or a list such as "1, 2, 4"). A file belongs to the layer of the longest folder that holds
it, and so does an included header.

Every C and C++ source below the root is read, but for the folders that hold no part of the
program (tests/, bench/, tools/, docs/, build trees and hidden folders). The check fails, naming
file and line, on an include of a layer the file's layer may not include, on an include of a
folder of the tree that no layer holds, and on a source file that no layer holds.

Usage, from anywhere:

    python3 tools/check-layers.py [ROOT [TABLE]]

ROOT defaults to the repository this script lies in, TABLE to ROOT/docs/design.md. Exit status:
0 when every include points down, 1 with one line per finding, 2 when the table cannot be read.
Python 3 standard library only.
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hpp", ".inc"}
NOT_THE_PROGRAM = {"tests", "bench", "tools", "docs"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDER = re.compile(r"[A-Za-z0-9_.-]+(?:/[A-Za-z0-9_.-]+)*/")
NUMBERS = re.compile(r"(\d+)\s*(?:[-\u2013]\s*(\d+))?")


class TableError(Exception):
    pass


class Layer:
    def __init__(self, number, name, folders, may_include):
        self.number = number
        self.name = name
        self.folders = folders
        self.may_include = may_include

    def __str__(self):
        return f"{self.name} (layer {self.number})"


def table_cells(line):
    """The cells of one Markdown table row, stripped, or None when the line is no row."""
    line = line.strip()
    if not line.startswith("|"):
        return None
    return [cell.strip() for cell in line.strip("|").split("|")]


def layer_numbers(text):
    """The layer numbers a "may include" cell names: single numbers and ranges."""
    numbers = set()
    for first, last in NUMBERS.findall(text):
        numbers.update(range(int(first), int(last or first) + 1))
    return numbers


def read_layers(table_path):
    """The layers of the first table in the file with the columns this check reads."""
    wanted = ("#", "layer", "folders", "may include")
    lines = table_path.read_text(encoding="utf-8").splitlines()
    for start, line in enumerate(lines):
        header = [cell.lower() for cell in table_cells(line) or []]
        if all(name in header for name in wanted):
            break
    else:
        raise TableError(f"{table_path}: no table with the columns {', '.join(wanted)}")
    column = {name: header.index(name) for name in wanted}
    layers = []
    for line in lines[start + 2:]:
        cells = table_cells(line)
        if cells is None:
            break
        if len(cells) < len(header) or not cells[column["#"]].isdigit():
            raise TableError(f"{table_path}: a row of the layer table cannot be read: {line.strip()}")
        folders = FOLDER.findall(cells[column["folders"]])
        if not folders:
            raise TableError(f"{table_path}: layer {cells[column['#']]} names no folder")
        layers.append(Layer(int(cells[column["#"]]), cells[column["layer"]], folders,
                            layer_numbers(cells[column["may include"]])))
    return layers


class LayerMap:
    """Which layer holds a path: the layer of the longest folder that is a prefix of it."""

    def __init__(self, layers):
        self.owner = {}
        for layer in layers:
            for folder in layer.folders:
                if folder in self.owner:
                    raise TableError(f"the folder {folder} is in two layers")
                self.owner[folder] = layer

    def layer_of(self, path):
        best = None
        for folder, layer in self.owner.items():
            if path.startswith(folder) and (best is None or len(folder) > len(best)):
                best = folder
        return self.owner[best] if best else None


def program_folders(root):
    """The top-level folders that may hold the program's sources."""
    for entry in sorted(root.iterdir()):
        if not entry.is_dir() or entry.name.startswith(".") or entry.name in NOT_THE_PROGRAM:
            continue
        if entry.name.startswith("build") or (entry / "CMakeCache.txt").exists():
            continue
        yield entry


def source_files(root):
    for folder in program_folders(root):
        for path in sorted(folder.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path.relative_to(root).as_posix()


def included_path(root, source, name):
    """The included file as a path from the root: as written when it names a folder of the tree,
    else beside the including file; None for a header the tree does not hold (a generated one)."""
    first = name.split("/", 1)[0]
    if "/" in name and (root / first).is_dir():
        return name
    beside = pathlib.PurePosixPath(source).parent / name
    return beside.as_posix() if (root / beside).exists() else None


def findings(root, layers):
    layer_map = LayerMap(layers)
    for source in source_files(root):
        layer = layer_map.layer_of(source)
        if layer is None:
            yield f"{source}: in a folder no layer of the table holds"
            continue
        text = (root / source).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_path(root, source, match.group(1))
            if target is None:
                continue
            target_layer = layer_map.layer_of(target)
            where = f'{source}:{number}: includes "{match.group(1)}"'
            if target_layer is None:
                yield f"{where}, which no layer of the table holds"
            elif target_layer is not layer and target_layer.number not in layer.may_include:
                yield f"{where}: {layer} may not include {target_layer}"


def main(arguments):
    root = pathlib.Path(arguments[0] if arguments else pathlib.Path(__file__).resolve().parent.parent)
    table = pathlib.Path(arguments[1]) if len(arguments) > 1 else root / "docs" / "design.md"
    try:
        layers = read_layers(table)
        found = list(findings(root, layers))
    except (OSError, TableError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    for finding in found:
        print(finding)
    if found:
        print(f"check-layers: {len(found)} include(s) against the layer table of {table}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
