#!/bin/sh
# Prints the time every reproducible output of a build is stamped with
# (the .deb's members, the site's archive), in seconds since 1970:
# SOURCE_DATE_EPOCH when it is set, else the time of the last commit, which
# a source archive made by `git archive` carries in packaging/source_date.
#   scripts/source-date-epoch.sh [SOURCE_DIR]
set -eu

source_dir=${1:-$(dirname "$0")/..}

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    case "$SOURCE_DATE_EPOCH" in
        *[!0-9]*) echo "source-date-epoch: SOURCE_DATE_EPOCH is no number of seconds: $SOURCE_DATE_EPOCH" >&2; exit 2 ;;
    esac
    echo "$SOURCE_DATE_EPOCH"
    exit 0
fi

# In an archive of a commit the file holds that commit's time (export-subst
# in .gitattributes); in a checkout it holds its own placeholder.
stamp=$(cat "$source_dir/packaging/source_date" 2>/dev/null || true)
case "$stamp" in
    '' | *[!0-9]*) ;;
    *) echo "$stamp"; exit 0 ;;
esac

if commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -n "$commit_time" ]; then
    echo "$commit_time"
    exit 0
fi
echo "source-date-epoch: no SOURCE_DATE_EPOCH, no commit and no packaging/source_date in $source_dir" >&2
exit 1
