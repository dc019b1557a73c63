#!/bin/sh
# Installs the Debian packages that building, running and testing GLYVANTA
# need, when any is missing: as root with apt-get, otherwise through sudo.
# With group names (scripts/install-deps.sh web ...), the packages listed in
# scripts/deps/GROUP.txt (one a line, # comments) instead.
set -eu

PACKAGES="build-essential g++ clang cmake make pkg-config git \
libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev \
hershey-fonts-data xvfb xdotool x11-apps x11-utils imagemagick \
libclang-rt-14-dev ca-certificates"

if [ "$#" -gt 0 ]; then
    PACKAGES=""
    for group in "$@"; do
        list="$(dirname "$0")/deps/$group.txt"
        [ -f "$list" ] || { echo "install-deps: no package group $group" >&2; exit 1; }
        PACKAGES="$PACKAGES $(sed -e 's/#.*//' "$list")"
    done
fi

# A node.js from elsewhere has its own npm, which Debian's npm conflicts with:
# Debian's nodejs and npm come only where no npm command exists.
if command -v npm >/dev/null 2>&1; then
    kept=""
    for package in $PACKAGES; do
        case "$package" in nodejs|npm) ;; *) kept="$kept $package" ;; esac
    done
    PACKAGES="$kept"
fi

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        SUDO=""
    elif command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "install-deps: missing packages:$missing (run as root or install sudo)" >&2
        exit 1
    fi
    echo "install-deps: installing$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
