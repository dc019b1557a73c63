# The <releases> of the AppStream metainfo, read off CHANGELOG.md: one
# <release> for each "## [X.Y.Z] - YYYY-MM-DD" section, newest first as the
# change log has them, its "### Added" (Changed, Fixed, ...) lists as
# paragraphs and lists.  [Unreleased] is no release; a table, which the
# metainfo cannot show, is named instead.
#   awk -f metainfo_releases.awk CHANGELOG.md

# Text of the change log as AppStream's description markup: the XML's own
# characters escaped, `code` as <code>, a [link](address) as its text, and
# **strong** as plain text.
function markup(text,    out, at) {
    gsub(/&/, "\\&amp;", text)
    gsub(/</, "\\&lt;", text)
    gsub(/>/, "\\&gt;", text)
    gsub(/\*\*/, "", text)
    while (match(text, /\[[^]]*\]\([^)]*\)/)) {
        link = substr(text, RSTART, RLENGTH)
        sub(/\]\(.*$/, "", link)
        text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
    }
    out = ""
    while ((at = index(text, "`")) > 0) {
        rest = substr(text, at + 1)
        close_at = index(rest, "`")
        if (close_at == 0) break
        out = out substr(text, 1, at - 1) "<code>" substr(rest, 1, close_at - 1) "</code>"
        text = substr(rest, close_at + 1)
    }
    return out text
}

function end_item() {
    if (item != "") print "          <li>" markup(item) "</li>"
    item = ""
    table_named = 0
}

function end_list() {
    end_item()
    if (in_list) print "        </ul>"
    in_list = 0
}

function end_release() {
    end_list()
    if (in_release) {
        print "      </description>"
        print "    </release>"
    }
    in_release = 0
}

BEGIN {
    print "  <releases>"
}

/^## / {
    end_release()
    if (match($0, /^## \[[0-9]+\.[0-9]+\.[0-9]+\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/)) {
        version = $2
        gsub(/[][]/, "", version)
        print "    <release version=\"" version "\" date=\"" $4 "\">"
        print "      <description>"
        in_release = 1
        releases++
    }
    next
}

!in_release { next }

/^### / {
    end_list()
    print "        <p>" markup(substr($0, 5)) "</p>"
    print "        <ul>"
    in_list = 1
    next
}

/^- / {
    end_item()
    item = substr($0, 3)
    next
}

/^ *\|/ {
    if (item != "" && !table_named) item = item " (the table is in CHANGELOG.md)"
    table_named = 1
    next
}

/^ *$/ { next }

/^  / {
    if (item != "") {
        line = $0
        sub(/^ +/, "", line)
        item = item " " line
    }
    next
}

END {
    end_release()
    print "  </releases>"
    if (releases == 0) {
        print "metainfo_releases.awk: no release section in " FILENAME > "/dev/stderr"
        exit 1
    }
}
