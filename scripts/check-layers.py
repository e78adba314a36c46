#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a folder that stands
above its own in the layer list (docs/architecture.md), or when a file of the
Qt-free core includes a Qt header. A folder may include from itself and from
any folder listed before it.

Also fails when the main window's parts reach each other behind the frame's
back: through a global pointer to a window (`g_pSourceView`, ...) or by the
source view and the output panel including each other."""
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
WINDOW_GLOBAL = re.compile(r'\bg_p(SourceView|OutputPanel|ScreenCapture)\b')
# Parts of the main window that only the frame connects.
NO_TIES = {"app/SourceView": "app/OutputPanel.h", "app/OutputPanel": "app/SourceView.h"}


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
        stem = rel.with_suffix("").as_posix()
        if stem.startswith("app") and WINDOW_GLOBAL.search(text):
            faults.append(f"src/{rel} reaches a window through a global pointer; "
                          "the main frame connects its parts")
        if stem in NO_TIES and NO_TIES[stem] in INCLUDE.findall(text):
            faults.append(f"src/{rel} includes {NO_TIES[stem]}; the main frame connects them")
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
