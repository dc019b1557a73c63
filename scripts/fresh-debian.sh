#!/bin/sh
# GLYVANTA on a fresh, minimal Debian 12 (bookworm) or 13 (trixie): a
# debootstrap chroot (minbase) with only git, make and ca-certificates in it,
# made once in WORKDIR/RELEASE/base and copied for each try.  RELEASE is
# bookworm or trixie, or 12 or 13.
#
#   scripts/fresh-debian.sh RELEASE run WORKDIR [BRANCH]
#       clones BRANCH (the current one) of this checkout into a fresh copy and
#       times `make run JOBS=3` in it, from the start to the window being
#       mapped on an Xvfb of the host's whose socket the chroot shares; then
#       lists what was installed and built, and closes the program.
#   scripts/fresh-debian.sh RELEASE test WORKDIR [BRANCH]
#       clones BRANCH into a fresh copy and times `make test JOBS=3` there
#       (FUZZ_SECONDS passes through).
# Each copy has /proc, terminals of its own (devpts) and /dev/shm.
#   scripts/fresh-debian.sh RELEASE make-deb WORKDIR [BRANCH]
#       clones BRANCH into a fresh copy, times `make deb JOBS=3` there and
#       copies the package it made into WORKDIR/RELEASE.
#   scripts/fresh-debian.sh RELEASE deb WORKDIR PACKAGE.deb
#       in another fresh copy: `apt install ./PACKAGE.deb`, `glyvanta-db --help`,
#       `glyvanta` without a display and then in a window, `apt remove
#       glyvanta`, `apt autoremove`.
#
# Linux only, as root; needs debootstrap, and Xvfb and xdotool for `run` and
# `deb`.  The chroots reach the Debian archive through MIRROR.
set -eu

usage() {
    echo "usage: fresh-debian.sh bookworm|trixie|12|13 run|test|make-deb WORKDIR [BRANCH]" >&2
    echo "       fresh-debian.sh bookworm|trixie|12|13 deb WORKDIR PACKAGE.deb" >&2
    exit 2
}
if [ "$#" -lt 3 ]; then usage; fi
case "$1" in
bookworm | 12) release=bookworm ;;
trixie | 13) release=trixie ;;
*) usage ;;
esac

MIRROR="${MIRROR:-http://deb.debian.org/debian}"
JOBS="${JOBS:-3}"
mode="$2"
work="$(realpath -m "$3")/$release"
here="$(cd "$(dirname "$0")/.." && pwd)"
root="$work/$mode"
mounted=""
server=""
session=""

cleanup() {
    # A process group by its negative number (dash's kill takes no "--").
    if [ -n "$session" ]; then kill -TERM "-$session" 2>/dev/null || true; fi
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    for point in $mounted; do umount "$point" 2>/dev/null || umount -l "$point" || true; done
}
trap cleanup EXIT INT TERM

fresh_copy() {
    if [ ! -x "$work/base/usr/bin/make" ]; then
        rm -rf "$work/base"
        mkdir -p "$work"
        debootstrap --variant=minbase --include=git,make,ca-certificates "$release" "$work/base" "$MIRROR" \
            >"$work/debootstrap.log"
    fi
    if grep -q " $root/" /proc/mounts; then
        echo "fresh-debian: $root still has mounts" >&2
        exit 1
    fi
    rm -rf "$root"
    mkdir -p "$root"
    cp -a "$work/base/." "$root/"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # The host's certificate authorities, for npm in the chroot: a host whose
    # connections go through a proxy of its own trusts that proxy there.
    if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
        mkdir -p "$root/etc/ssl"
        cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/host-certificates.crt"
    fi
    mount -t proc proc "$root/proc"
    mounted="$root/proc $mounted"
    # Terminals of its own (apt's log wants one, the tests their own), and
    # the shared memory Chromium needs.
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mounted="$root/dev/pts $mounted"
    rm -f "$root/dev/ptmx"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mounted="$root/dev/shm $mounted"
}

# A command in the chroot, as root, with a plain environment.
in_chroot() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/ssl/host-certificates.crt "$@"
}

# An Xvfb of the host's on the first free display, whose socket the chroot
# shares.
start_x_server() {
    display=70
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    server=$!
    while [ ! -e "/tmp/.X11-unix/X$display" ]; do sleep 0.1; done
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mounted="$root/tmp/.X11-unix $mounted"
}

# Until GLYVANTA's window is mapped, while the process group $session that
# is to open it (WHAT, its output in LOG) runs.
wait_for_window() {
    until DISPLAY=":$display" xdotool search --onlyvisible --name '^GLYVANTA$' >/dev/null 2>&1; do
        if ! kill -0 "$session" 2>/dev/null; then
            echo "fresh-debian: $1 ended before the window opened; see $2" >&2
            tail -20 "$2" >&2
            exit 1
        fi
        sleep 0.2
    done
}

# A look at the window, two seconds into the opening screen, as PICTURE.
look_at_window() {
    if command -v import >/dev/null 2>&1; then
        sleep 2
        DISPLAY=":$display" import -window root "$1" && echo "the screen: $1"
    fi
}

# Installed, that is, not only known to dpkg or left with its configuration.
installed_packages() { in_chroot dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

case "$mode" in
run)
    branch="${4:-$(git -C "$here" rev-parse --abbrev-ref HEAD)}"
    fresh_copy
    git clone -q --branch "$branch" "$here" "$root/root/glyvanta"
    installed_packages >"$work/run-before.txt"

    start_x_server

    # Each line of the output with the seconds since the start.
    start=$(date +%s.%N)
    START="$start" setsid sh -c "chroot '$root' /usr/bin/env -i HOME=/root \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DISPLAY=:$display \
        sh -c 'cd /root/glyvanta && exec make run JOBS=$JOBS' 2>&1 \
        | perl -MTime::HiRes=time -ne '\$| = 1; printf \"%7.1f %s\", time - \$ENV{START}, \$_'" \
        >"$work/run.log" 2>&1 </dev/null &
    session=$!
    wait_for_window "make run" "$work/run.log"
    end=$(date +%s.%N)
    window=$(awk "BEGIN { printf \"%.1f\", $end - $start }")
    echo "make run, start to the window: $window s (JOBS=$JOBS)"
    # The phases: packages, configuring (with the console font's download),
    # compiling and linking, and the program's start up to its window.
    awk -v window="$window" '
        / cmake -S / && !c { c = $1 }
        / Build files have been written/ && !b { b = $1 }
        / Built target / { l = $1 }
        END { printf "  packages %.1f s, configuring %.1f s, building %.1f s, the program to its window %.1f s\n", c, b - c, l - b, window - l }' \
        "$work/run.log"

    look_at_window "$work/window.png"

    installed_packages >"$work/run-after.txt"
    echo "packages make run installed: $(comm -13 "$work/run-before.txt" "$work/run-after.txt" | wc -l)"
    for package in xvfb xdotool imagemagick clang libgtest-dev libgmock-dev libbenchmark-dev; do
        if grep -qx "$package" "$work/run-after.txt"; then echo "  of them the test kit's $package"; fi
    done
    echo "executables built: $(find "$root/root/glyvanta/build" -type f -perm -u+x -newer "$work/run-before.txt" \
        ! -path '*/CMakeFiles/*' -printf '%P ' )"
    ;;
test)
    branch="${4:-$(git -C "$here" rev-parse --abbrev-ref HEAD)}"
    fresh_copy
    git clone -q --branch "$branch" "$here" "$root/root/glyvanta"
    fuzz="${FUZZ_SECONDS:+ FUZZ_SECONDS=$FUZZ_SECONDS}"
    start=$(date +%s.%N)
    set +e
    # Each line of the output with the seconds since the start; the status
    # is make's.
    status=$( (
        in_chroot sh -c "cd /root/glyvanta && make test JOBS=$JOBS$fuzz" 2>&1 </dev/null
        echo $? >"$work/test.status"
    ) | START="$start" perl -MTime::HiRes=time -ne '$| = 1; printf "%7.1f %s", time - $ENV{START}, $_' \
        >"$work/test.log"
        cat "$work/test.status")
    set -e
    end=$(date +%s.%N)
    echo "make test$fuzz: status $status, $(awk "BEGIN { printf \"%.1f\", $end - $start }") s (JOBS=$JOBS)"
    # The steps, each from its first command on: the fuzz run (with the
    # packages), the ASan+UBSan suite, the release build, the page (with
    # npm), the browser tests and the release suite.
    awk -v end="$(awk "BEGIN { print $end - $start }")" '
        / cmake -S \. -B build-asan / && !a { a = $1 }
        / cmake -S \. -B build -D/ && !b { b = $1 }
        / -B build-web\/native / && !w { w = $1 }
        / node tests\/web\/run\.js / && !n { n = $1 }
        / cd build && ctest / && !r { r = $1 }
        END { printf "  fuzz %.1f s, ASan+UBSan suite %.1f s, release build %.1f s, page %.1f s, browser tests %.1f s, release suite %.1f s\n", a, b - a, w - b, n - w, r - n, end - r }' \
        "$work/test.log"
    grep -E 'tests passed|tests failed|web tests:|did not run|\((Skipped|Failed)\)' "$work/test.log" | sed 's/^/  /'
    ;;
make-deb)
    branch="${4:-$(git -C "$here" rev-parse --abbrev-ref HEAD)}"
    fresh_copy
    git clone -q --branch "$branch" "$here" "$root/root/glyvanta"
    start=$(date +%s.%N)
    in_chroot sh -c "cd /root/glyvanta && make deb JOBS=$JOBS" >"$work/make-deb.log" 2>&1 || {
        tail -20 "$work/make-deb.log" >&2
        exit 1
    }
    end=$(date +%s.%N)
    echo "make deb: $(awk "BEGIN { printf \"%.1f\", $end - $start }") s (JOBS=$JOBS)"
    grep -E '^(E|W|I|P): glyvanta' "$work/make-deb.log" | sed 's/^/  lintian: /' || true
    cp "$root"/root/glyvanta/glyvanta_*.deb "$work/"
    ls "$work"/glyvanta_*.deb
    ;;
deb)
    package="$(realpath "$4")"
    fresh_copy
    cp "$package" "$root/root/"
    name="$(basename "$package")"
    in_chroot apt-get update -qq
    installed_packages >"$work/deb-before.txt"
    in_chroot sh -c "cd /root && DEBIAN_FRONTEND=noninteractive apt install -y ./$name" >"$work/deb-install.log" 2>&1
    installed_packages >"$work/deb-after.txt"
    echo "apt install ./$name: $(comm -13 "$work/deb-before.txt" "$work/deb-after.txt" | wc -l) packages, glyvanta among them"
    comm -13 "$work/deb-before.txt" "$work/deb-after.txt" | grep -E -- '-dev$|^xvfb$|^xdotool$|^imagemagick|^clang|^g\+\+|^cmake$|gtest|benchmark' \
        | sed 's/^/  building or testing needs: /' || true

    echo "glyvanta-db --help:"
    in_chroot glyvanta-db --help | head -3 | sed 's/^/  /'
    echo "glyvanta without a display:"
    set +e
    in_chroot glyvanta </dev/null | sed 's/^/  /'
    status=$(in_chroot sh -c 'glyvanta </dev/null >/dev/null 2>&1; echo $?')
    set -e
    echo "  exit status $status"
    echo "glyvanta in a window:"
    start_x_server
    setsid chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY=":$display" \
        sh -c 'cd /tmp && exec glyvanta' >"$work/deb-window.log" 2>&1 </dev/null &
    session=$!
    wait_for_window "the packaged glyvanta" "$work/deb-window.log"
    look_at_window "$work/deb-window.png" | sed 's/^/  /'
    kill -TERM "-$session" 2>/dev/null || true
    set +e
    wait "$session"
    closed=$?
    set -e
    session=""
    echo "  SIGTERM: it ended with status $closed"

    in_chroot dpkg-query -L glyvanta | sort >"$work/deb-files.txt"
    in_chroot sh -c "DEBIAN_FRONTEND=noninteractive apt remove -y glyvanta" >"$work/deb-remove.log" 2>&1
    left=0
    while read -r file; do
        if [ -f "$root$file" ]; then echo "  left behind: $file"; left=$((left + 1)); fi
    done <"$work/deb-files.txt"
    echo "apt remove glyvanta: $left of its files left"
    in_chroot sh -c "DEBIAN_FRONTEND=noninteractive apt autoremove -y" >"$work/deb-autoremove.log" 2>&1
    installed_packages >"$work/deb-removed.txt"
    if cmp -s "$work/deb-before.txt" "$work/deb-removed.txt"; then
        echo "apt autoremove: the package set is the fresh machine's again"
    else
        echo "apt autoremove: the package set differs from the fresh machine's:"
        diff "$work/deb-before.txt" "$work/deb-removed.txt" | sed 's/^/  /'
    fi
    ;;
*) usage ;;
esac
