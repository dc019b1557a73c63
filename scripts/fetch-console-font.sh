#!/bin/sh
# Unpacks Debian's console-setup-linux package, without installing it, into
# DIR, for the 8 × 8 console font the build turns into glyph data:
#   scripts/fetch-console-font.sh DIR
# Prints the path of the font.  Needs apt-get and dpkg; when the package
# lists are missing it updates them (as root, or through sudo).
set -eu

dir="$1"
font="$dir/usr/share/consolefonts/Lat15-VGA8.psf.gz"
if [ -f "$font" ]; then
    echo "$font"
    exit 0
fi

mkdir -p "$dir/download"
cd "$dir/download"
rm -f console-setup-linux_*.deb
if ! apt-get download console-setup-linux >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq >&2
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update -qq >&2
    else
        echo "fetch-console-font: apt-get download failed; run apt-get update as root" >&2
        exit 1
    fi
    apt-get download console-setup-linux >&2
fi
dpkg -x console-setup-linux_*.deb "$dir"
if [ ! -f "$font" ]; then
    echo "fetch-console-font: the package holds no $font" >&2
    exit 1
fi
echo "$font"
