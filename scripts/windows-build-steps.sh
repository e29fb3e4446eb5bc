# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that build Windows libraries into the cache
# (build-windows-qt.sh, build-windows-xlsxwriter.sh, build-windows-sodium.sh,
# build-windows-openssl.sh, build-windows-libpq.sh): the steps they share.
# They expect `say` and `die`, and the cache folder in `prefix`, its
# completion stamp in `stamp` and the cache root in `cache_root`.

# begin_cached_build NAME: one build at a time per cache folder, so whoever
# waited finds it done (then the folder is printed and the script ends); else
# sets `work` (a temporary folder), `staging` (where the build installs, made
# the cache folder only when complete) and `log`, and cleans up on exit.
begin_cached_build() {
    mkdir -p "$cache_root"
    exec 9>"$prefix.lock"
    if ! flock -n 9; then
        say "another build of $prefix is running; waiting for it"
        flock 9
    fi
    if [ -f "$stamp" ]; then
        echo "$prefix"
        exit 0
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/kvirqel-$1.XXXXXX")
    staging=$prefix.tmp
    log=$prefix.log
    : >"$log"
    trap end_cached_build EXIT
    # Leftovers of an interrupted run are never trusted.
    rm -rf "$staging" "$prefix"
}

end_cached_build() {
    local status=$?
    rm -rf "$work" "$staging"
    if [ $status -ne 0 ]; then
        say "failed; the last lines of $log:"
        tail -n 40 "$log" >&2 || true
    fi
}

# debian_source PACKAGE VERSION WORK LOG unpacks Debian's source package
# PACKAGE (at VERSION when the archive still has it, else, or when VERSION is
# empty, the release's current one, security updates included) under WORK/src and prints the path of the unpacked folder;
# apt-get's output goes to LOG. The Windows libraries are built from Debian's
# own sources because nothing else may be fetched.
#
# apt-get works from private lists and a private source entry, so the system's
# apt set-up is left exactly as it was. The deb-src entries mirror the system's
# Debian entries for this release.
debian_source() {
    local package=$1 version=$2 work=$3 log=$4
    local apt_dir=$work/apt codename
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [ -z "$codename" ]; then
        echo "cannot tell the Debian release from /etc/os-release" >>"$log"
        return 1
    fi
    {
        # One-line entries: deb [options] URI suite components...
        { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
            awk -v rel="$codename" '$1 == "deb" {
                i = 2; opts = ""
                if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
                suite = $(i + 1)
                if (suite == rel || index(suite, rel "-") == 1) { $1 = "deb-src"; print }
            }'
        # deb822 entries: one stanza per blank-line-separated block.
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk -v rel="$codename" '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && uris != "")
                        for (n = split(suites, s, " "); n > 0; n--)
                            if (s[n] == rel || index(s[n], rel "-") == 1)
                                printf "deb-src%s %s %s %s\n", (signed != "" ? " [signed-by=" signed "]" : ""), uris, s[n], comps
                    types = uris = suites = comps = signed = ""
                }
                /^[[:space:]]*#/ { next }
                /^[[:space:]]*$/ { flush(); next }
                /^[[:space:]]/ { next }
                {
                    field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
                    if (field == "types") types = $0
                    else if (field == "uris") uris = $0
                    else if (field == "suites") suites = $0
                    else if (field == "components") comps = $0
                    else if (field == "signed-by") signed = $0
                }
                END { flush() }' "$f"
        done
    } >"$apt_dir/sources.list.d/debian-src.list"
    if [ ! -s "$apt_dir/sources.list.d/debian-src.list" ]; then
        echo "found no Debian $codename entry in /etc/apt to derive a deb-src entry from" >>"$log"
        return 1
    fi
    local apt_opts=(
        -o Dir::Etc::SourceList=/dev/null
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::Cache="$apt_dir/cache"
    )
    # apt hands downloads to its own _apt user, which cannot enter a private
    # temporary folder; as root, download as root instead.
    [ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)
    apt-get "${apt_opts[@]}" update >>"$log" 2>&1 || return 1
    mkdir -p "$work/src"
    (cd "$work/src" && { { [ -n "$version" ] && apt-get "${apt_opts[@]}" source "$package=$version"; } ||
        apt-get "${apt_opts[@]}" source "$package"; }) >>"$log" 2>&1 || return 1
    rm -rf "$apt_dir" "$work"/src/*.orig.tar.* "$work"/src/*.debian.tar.*
    local folder
    folder=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [ -n "$folder" ] || return 1
    echo "$folder"
}
