#!/bin/sh
# Installs the Debian packages that one or more parts of the work need, when
# any is missing: as root with apt-get, otherwise through sudo.
#   scripts/install-deps.sh GROUP...
# Each GROUP names a list scripts/deps/GROUP.txt, one package a line, `#`
# starting a comment: run (build and run glyvanta and glyvanta-db), test,
# bench, fuzz, deb, web (building the page), web-test (testing it), node
# (the page's tools of the lock file).  A name ending in `?` is installed only
# where the release's archive has it (one version of a tool that other
# releases do not carry); what needs it says so where it is missing.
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

is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# Known to apt, with a version it can install.
in_archive() { apt-cache show --no-all-versions "$1" >/dev/null 2>&1; }

missing=""
optional=""
for package in $packages; do
    case "$package" in
    *\?)
        package="${package%\?}"
        case " $optional " in *" $package "*) continue ;; esac
        if ! is_installed "$package"; then optional="$optional $package"; fi
        ;;
    *)
        case " $missing " in *" $package "*) continue ;; esac
        if ! is_installed "$package"; then missing="$missing $package"; fi
        ;;
    esac
done

# apt-get as root, or through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "install-deps: missing packages:$missing (run as root or install sudo)" >&2
        exit 1
    fi
}

# The package lists are read fresh before anything is installed; an
# optional package alone is looked up in the lists there are.
if [ -n "$missing" ]; then as_root apt-get update -qq; fi
for package in $optional; do
    if in_archive "$package"; then missing="$missing $package"; fi
done

if [ -n "$missing" ]; then
    echo "install-deps: installing$missing"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
