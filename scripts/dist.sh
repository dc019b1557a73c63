#!/bin/sh
# The release folder dist/glyvanta-VERSION/ (make dist), in two steps:
#   scripts/dist.sh check          refuses a tree with changes not committed,
#                                  or a version CHANGELOG.md has no section for
#   scripts/dist.sh pack DEB SITE  the source archive, the .deb, the site as a
#                                  .tar.gz and SHA256SUMS, once every file names
#                                  the version (scripts/release-versions.sh)
# Every archive is stamped with SOURCE_DATE_EPOCH (scripts/source-date-epoch.sh:
# the last commit's time unless it is set), so that one commit makes the
# same bytes in any folder, at any time.
set -eu

cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(glyvanta VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
    echo "dist: no version in CMakeLists.txt's project()" >&2
    exit 1
fi
name=glyvanta-$version
out=dist/$name

check() {
    if ! git rev-parse --verify -q HEAD > /dev/null; then
        echo "dist: $(pwd) is no git checkout with a commit" >&2
        exit 1
    fi
    changes=$(git status --porcelain --untracked-files=normal)
    if [ -n "$changes" ]; then
        echo "dist: the tree has changes that are not committed; a release is made of a commit:" >&2
        echo "$changes" >&2
        exit 1
    fi
    if ! grep -Eq "^## \[$(echo "$version" | sed 's/\./\\./g')\] - [0-9]{4}-[0-9]{2}-[0-9]{2}\$" CHANGELOG.md; then
        echo "dist: CHANGELOG.md has no section \"## [$version] - YYYY-MM-DD\" for the version in CMakeLists.txt" >&2
        exit 1
    fi
}

pack() {
    deb=$1
    site=$2
    check
    SOURCE_DATE_EPOCH=$(sh scripts/source-date-epoch.sh .)
    export SOURCE_DATE_EPOCH
    sh scripts/release-versions.sh "$deb" "$site" "$version"

    rm -rf "$out"
    mkdir -p "$out"
    # git archive stamps every member with the commit's time; its modes and
    # line ends are pinned here against the settings of whoever runs it.
    git -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf archive --format=tar --prefix="$name/" HEAD |
        gzip -9n > "$out/$name.tar.gz"
    cp "$deb" "$out/"
    # The site's files in name order, owned by root, stamped with the one time.
    tar --create --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --mode='u=rwX,go=rX' --directory="$(dirname "$site")" \
        --transform="s,^$(basename "$site"),$name-web," "$(basename "$site")" | gzip -9n > "$out/$name-web.tar.gz"
    (cd "$out" && sha256sum "$name.tar.gz" "$(basename "$deb")" "$name-web.tar.gz" > SHA256SUMS)
    echo "dist: $out"
    cat "$out/SHA256SUMS"
}

case "${1:-}" in
    check) check ;;
    pack)
        if [ "$#" -ne 3 ]; then
            echo "usage: dist.sh pack DEB SITE_DIR" >&2
            exit 2
        fi
        pack "$2" "$3"
        ;;
    *)
        echo "usage: dist.sh check | dist.sh pack DEB SITE_DIR" >&2
        exit 2
        ;;
esac
