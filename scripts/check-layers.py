#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a folder that stands
above its own in the layer list (docs/architecture.md). A folder may include
from itself and from any folder listed before it."""
import pathlib
import re
import sys

LAYERS = ["platform", "image", "phone", "plugins", "ui", "mail", "cli", "capture",
          "app/dialogs", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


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
        for inc in INCLUDE.findall(f.read_text(encoding="utf-8")):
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
