#!/usr/bin/env bash
# Damaged projects packed into the program through the packing tool: each start-up failure writes
# exactly "ERROR: Initialization Error: <reason>" and a line feed to standard error, nothing to
# standard output, and exits 255.
#
#   startup_failures_test.sh BARE-PROGRAM PACK-TOOL
set -uo pipefail
program=$(realpath "$1")
pack=$(realpath "$2")
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/wexmoral-startup-XXXXXX")")
trap 'rm -rf "$work"' EXIT
failures=0

printf 'script "Main"\non startUp\nend startUp\n' >"$work/main.script"
printf '0123456789abcdef' >"$work/sixteen"
printf 'prologue' >"$work/eight"
head -c 64 /dev/zero | tr '\0' '\377' >"$work/garbled"

# expect <reason> <what> <packing options...>: packs, runs, compares.
expect() {
    local reason=$1 what=$2
    shift 2
    rm -f "$work/installer" "$work/installer.dat"
    if ! "$pack" --engine "$program" --output "$work/installer" "$@"; then
        echo "FAIL $what: the packing tool failed"
        failures=$((failures + 1))
        return
    fi
    run "$reason" "$what"
}

run() {
    local reason=$1 what=$2
    "$work/installer" -ui >"$work/out" 2>"$work/err.raw"
    local code=$?
    grep -v "^==[0-9]*==WARNING: ASan doesn't fully support makecontext/swapcontext" "$work/err.raw" >"$work/err"
    printf 'ERROR: Initialization Error: %s\n' "$reason" >"$work/expected"
    if [[ $code -ne 255 ]] || [[ -s $work/out ]] || ! cmp -s "$work/err" "$work/expected"; then
        echo "FAIL $what: exit $code, stdout $(wc -c <"$work/out") bytes, stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
}

expect "installer corrupted" "size word 16" --stack "$work/main.script" --size-word 16
expect "installer corrupted" "garbled deflate stream" --stored "$work/garbled"
expect "installer corrupted" "no main stack" --bare --section 1="$work/eight" --digest --section 0=/dev/null
expect "project checksum mismatch" "wrong digest" --stack "$work/main.script" --section 2="$work/sixteen"
expect "unexpected data encountered" "section after the epilogue" --bare --section 0=/dev/null \
    --section 1="$work/eight"
expect "unrecognized section encountered" "kind 5" --stack "$work/main.script" --section 5="$work/sixteen"
# A digest placed first covers nothing and matches sixteen zero bytes; a wrong one there does not.
expect "installer corrupted" "digest first" --bare --digest --section 14="$work/sixteen" --section 0=/dev/null
expect "project checksum mismatch" "wrong digest first" --bare --section 2="$work/sixteen" --section 0=/dev/null
# The side file is read whole: its sections decide.
expect "unrecognized section encountered" "side file" --data-file --stack "$work/main.script" \
    --section 5="$work/sixteen"
rm -f "$work/installer.dat"
run "installer corrupted" "side file missing"
# The program without any project.
cp "$program" "$work/installer"
run "installer corrupted" "no project section"

# Not a failure: the side file of a program in a folder whose name is not UTF-8 is found by the
# program's own path, byte for byte.
folder="$work/$(printf 'caf\351')"
mkdir "$folder"
printf 'script "Main"\non startUp\n  write "started" to stdout\n  quit 0\nend startUp\n' >"$work/started.script"
"$pack" --engine "$program" --output "$folder/installer" --stack "$work/started.script" --data-file
out=$("$folder/installer" -ui 2>/dev/null)
code=$?
if [[ $code -ne 0 || $out != started ]]; then
    echo "FAIL side file in a folder whose name is not UTF-8: exit $code, output $out"
    failures=$((failures + 1))
fi

# Without a display a run has no user interface, as with "-ui": a main stack whose script does not
# compile says so on standard error and fails.
printf 'script "Broken"\non startUp\n  put 1 into\nend startUp\n' >"$work/broken.script"
"$pack" --engine "$program" --output "$work/installer" --stack "$work/broken.script"
(cd "$work" && env -u DISPLAY ./installer >"$work/out" 2>"$work/err.raw")
code=$?
if [[ $code -ne 1 ]] || ! grep -q 'Script parsing error at line 2, column 7 in stack "Broken"' "$work/err.raw"; then
    echo "FAIL broken script without a display: exit $code, stderr: $(grep -v ASan "$work/err.raw")"
    failures=$((failures + 1))
fi

[[ $failures -eq 0 ]] && echo "start-up failures checked"
[[ $failures -eq 0 ]]
