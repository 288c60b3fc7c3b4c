#!/usr/bin/env bash
# Draws the program's icon at the sizes a menu and a task bar use, from its SVG source, into
# data/icons/ (needs rsvg-convert, Debian's librsvg2-bin). The results are kept in the repo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$root/src/ui/main/images/icon.svg" -o "$root/data/icons/$size.png"
done
