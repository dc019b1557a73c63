#!/bin/sh
# Reads the version off every file of a release that names one, and fails
# unless they all name the same: the package's Version field, the packaged
# `glyvanta --version` and `glyvanta-db --version`, both manual pages'
# headers, the AppStream metainfo's newest release, and the page's footer.
#   scripts/release-versions.sh DEB SITE_DIR [VERSION]
# VERSION, when given, is the one they must all name; else the package's.
set -eu

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ]; then
    echo "usage: release-versions.sh DEB SITE_DIR [VERSION]" >&2
    exit 2
fi
deb=$1
site=$2
expected=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
root=$work/root

# "NAME: VERSION" lines, one for each place, in $work/found.
found() {
    printf '%s: %s\n' "$1" "$2" >> "$work/found"
}

found "package Version" "$(dpkg-deb --field "$deb" Version)"
found "glyvanta --version" "$("$root/usr/bin/glyvanta" --version | sed -n 's/^glyvanta //p')"
found "glyvanta-db --version" "$("$root/usr/bin/glyvanta-db" --version | sed -n 's/^glyvanta-db //p')"
for page in glyvanta glyvanta-db; do
    found "manual page $page(1)" \
        "$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | sed -n '1s/^\.TH [^"]*"[^"]*" "GLYVANTA \([^"]*\)".*/\1/p')"
done
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
    found "newest release of $(basename "$metainfo")" \
        "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)"
done
found "the page's footer" \
    "$(sed -n 's/.*<span id="version">GLYVANTA \([^<]*\)<.*/\1/p' "$site/index.html" 2>/dev/null || true)"

if [ -z "$expected" ]; then
    expected=$(sed -n '1s/^[^:]*: //p' "$work/found")
fi
cat "$work/found"
status=0
while IFS= read -r line; do
    if [ "${line#*: }" != "$expected" ]; then
        echo "release-versions: ${line%%: *} names \"${line#*: }\", not $expected" >&2
        status=1
    fi
done < "$work/found"
exit "$status"
