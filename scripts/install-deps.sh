#!/bin/sh
# Installs the Debian packages that one or more parts of the work need, when
# any is missing: as root with apt-get, otherwise through sudo.
#   scripts/install-deps.sh GROUP...
# Each GROUP names a list scripts/deps/GROUP.txt, one package a line, `#`
# starting a comment: run (build and run glyvanta and glyvanta-db), test,
# bench, fuzz, deb, web (building the page), web-test (testing it), node
# (the page's tools of the lock file).
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: install-deps.sh GROUP... (the lists in scripts/deps/)" >&2
    exit 2
fi

lists="$(dirname "$0")/deps"
packages=""
for group in "$@"; do
    list="$lists/$group.txt"
    if [ ! -f "$list" ]; then
        echo "install-deps: no package list $list" >&2
        exit 2
    fi
    packages="$packages $(sed -e 's/#.*//' "$list")"
done

# A node.js from elsewhere has its own npm, which Debian's npm conflicts with:
# Debian's nodejs and npm come only where no npm command exists.
if command -v npm >/dev/null 2>&1; then
    kept=""
    for package in $packages; do
        case "$package" in nodejs|npm) ;; *) kept="$kept $package" ;; esac
    done
    packages="$kept"
fi

missing=""
for package in $packages; do
    case " $missing " in *" $package "*) continue ;; esac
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
