#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a folder that stands
above its own in the layer list (docs/architecture.md), or when a file of the
Qt-free core includes a Qt header. A folder may include from itself and from
any folder listed before it."""
import pathlib
import re
import sys

# Lowest first. The core links without Qt, so no core folder may include a
# Qt header; the Qt side stands above the whole core.
CORE = ["platform", "image", "phone", "plugins", "mail", "cli"]
QT_SIDE = ["ui", "maildlg", "capture", "app/dialogs", "app"]
LAYERS = CORE + QT_SIDE
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# <QDialog>, <QtCore/QString>, <QtWidgets> and the lower-case forms such as
# <qglobal.h>.
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<((?:Q|Qt[A-Z]\w*/)\w*|q\w*\.h)>', re.M)


def layer(folder):
    """Index of the deepest listed folder that holds `folder`, or None."""
    best = None
    for i, name in enumerate(LAYERS):
        if folder == name or folder.startswith(name + "/"):
            if best is None or len(name) > len(LAYERS[best]):
                best = i
    return best


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = []
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".cpp", ".h"):
            continue
        rel = f.relative_to(src)
        own = layer(rel.parent.as_posix())
        if own is None:
            faults.append(f"src/{rel}: its folder is not in the layer list")
            continue
        text = f.read_text(encoding="utf-8")
        if own < len(CORE):
            for qt in QT_INCLUDE.findall(text):
                faults.append(f"src/{rel} includes the Qt header {qt} in the Qt-free "
                              f"{LAYERS[own]}/")
        for inc in INCLUDE.findall(text):
            if "/" not in inc or not (src / inc).exists():
                continue  # beside the file, or a library's header
            other = layer(pathlib.PurePosixPath(inc).parent.as_posix())
            if other is not None and other > own:
                faults.append(f"src/{rel} includes {inc} from {LAYERS[other]}/, "
                              f"above {LAYERS[own]}/")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
