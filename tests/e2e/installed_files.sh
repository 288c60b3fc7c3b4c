#!/usr/bin/env bash
# What `cmake --install` puts in place is what a desktop expects: a menu entry and AppStream
# metadata that validate, the icon in the hicolor theme at each size, and a binary that runs.
# $1: the build folder.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
id=example.taskerel.MorvickViewer

cmake --install "$build" --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/$id.desktop"
grep -qx "Name=Morvick Viewer V3.0" "$prefix/share/applications/$id.desktop"
grep -qx "Exec=morvick-viewer" "$prefix/share/applications/$id.desktop"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop"
grep -qx "Categories=Utility;" "$prefix/share/applications/$id.desktop"
# No warning, even pedantic; the notes that remain are of the id, which the desktop files share.
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$prefix/as.txt" || {
    cat "$prefix/as.txt" >&2; exit 1; }
if grep -E "^(W|E):" "$prefix/as.txt" >&2; then exit 1; fi
grep -q "<screenshot type=\"default\">" "$prefix/share/metainfo/$id.metainfo.xml"
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    # A PNG's width and height stand in its header, at bytes 16 to 23.
    read -r width height < <(python3 -c "import struct,sys; print(*struct.unpack('>II', open(sys.argv[1],'rb').read()[16:24]))" "$png")
    [ "$width $height" = "$size $size" ] || { echo "$png is ${width}x$height" >&2; exit 1; }
done
"$prefix/bin/morvick-viewer" --version | grep -qx "morvick-viewer 3.0"
# What cannot be written is a failure, said on standard error.
status=0
"$prefix/bin/morvick-viewer" --version >/dev/full 2>"$prefix/full.txt" || status=$?
[ "$status" = 1 ] && grep -q "could not be written" "$prefix/full.txt" || {
    echo "--version to a full device ended with status $status" >&2; exit 1; }
# What a distribution asks beside them: the copyright, the changelog and the manual page.
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$prefix/share/doc/morvick-viewer/copyright"
zcat "$prefix/share/doc/morvick-viewer/changelog.Debian.gz" | grep -q "^morvick-viewer (3.0-1)"
zcat "$prefix/share/man/man1/morvick-viewer.1.gz" | grep -q '^\.TH MORVICK-VIEWER "1"'
bash "$(dirname "$0")/manual_page.sh" "$prefix/share/man/man1/morvick-viewer.1.gz"
# The installed binary answers a second start on the store through its local socket: the start
# asks the running copy to show and ends with status 0. The copy is minimised first, so that its
# window coming back shows the request handled before the close (one handled after the close
# would show the window again).
(
    source "$(dirname "$0")/common.sh" "$prefix/bin/morvick-viewer"
    start_program
    window wait "Morvick Viewer V3.0" 15 >/dev/null
    click "Morvick Viewer V3.0" 2527 1867  # "Scan Mode"
    scan_caption_shown
    on_display timeout 10 "$program" || { echo "a second start ended with status $?" >&2; exit 1; }
    scan_caption_gone
    window close "Morvick Viewer V3.0"
    wait_for_exit
    [ "$status" = "0" ] || { echo "the installed program ended with status $status" >&2; exit 1; }
)
echo "the installed menu entry, metadata, icons, manual page and binary are as a desktop expects, and a second start reaches the first"
