#!/bin/sh
# Installs the Debian packages that building, running and testing GLYVANTA
# need, when any is missing: as root with apt-get, otherwise through sudo.
set -eu

PACKAGES="build-essential g++ clang cmake make pkg-config git \
libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev \
hershey-fonts-data xvfb xdotool x11-apps x11-utils imagemagick \
libclang-rt-14-dev ca-certificates"

# Further packages by group, one a line in scripts/deps/GROUP.txt (# starts a
# comment): those of the groups named, of every group when none is.
deps_dir="$(dirname "$0")/deps"
groups="$*"
if [ -z "$groups" ]; then
    for list in "$deps_dir"/*.txt; do
        [ -e "$list" ] && groups="$groups $(basename "$list" .txt)"
    done
fi
for group in $groups; do
    PACKAGES="$PACKAGES $(sed -e 's/#.*//' "$deps_dir/$group.txt")"
done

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
