#!/usr/bin/env bash
# Runs one end-to-end case: packs the bare program with the case's stacks through the packing tool
# in a temporary folder, runs the result headless ("-ui") under a time-out, and compares its
# standard output, standard error and exit code with the case's expectations, byte for byte.
#
#   run_case.sh BARE-PROGRAM PACK-TOOL CASE-FOLDER
#
# A case folder holds main.script (the main stack, a script-only stack file), expected.out, and
# optionally expected.err (absent: nothing may be written there), expected.code (absent: 0),
# further *.script files (auxiliary stacks, in name order), startup.txt (a start-up script),
# payload.zip (the installer payload), time_limit (the seconds a slow case may run, else 60) and
# *.modasm files (module texts, each assembled by the module assembler beside the packing tool into
# NAME.qvm in the folder the program runs in) and externals (names of external libraries, one a line,
# copied as NAME.so from beside the bare program into the folder the program runs in) and
# environment (NAME=VALUE lines, set for the program).
# The packed program's own path reads as "<program>" in both outputs, since it differs per run.
# A case folder holding a file named "display" runs on a display instead of headless: an Xvfb of
# its own, without "-ui" (the case passes with a note where Xvfb is not installed, except under CI,
# the CI variable set, where it fails). The tests' own X tools (x_window_request) are on the PATH.
set -uo pipefail
program=$(realpath "$1")
pack=$(realpath "$2")
case_folder=$(realpath "$3")
time_limit=${WEXMORAL_E2E_TIMEOUT:-60}
# A case that does much work under the sanitizers names its own limit in time_limit (seconds).
if [[ -z ${WEXMORAL_E2E_TIMEOUT:-} && -f $case_folder/time_limit ]]; then
    time_limit=$(<"$case_folder/time_limit")
fi

work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/wexmoral-e2e-XXXXXX")")
# Each case keeps its settings (the registry store among them) in a configuration folder of its own.
export XDG_CONFIG_HOME="$work/config"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL $(basename "$case_folder"): $*"
    exit 1
}

[[ -f $case_folder/main.script ]] || fail "no main.script"
[[ -f $case_folder/expected.out ]] || fail "no expected.out"

# The case's program keeps the bare program's debug sections, which the packing tool leaves out
# by default: a sanitizer's report of a failing case then gives file and line for every frame.
arguments=(--engine "$program" --output "$work/installer" --keep-debug --stack "$case_folder/main.script")
while IFS= read -r -d '' stack; do
    arguments+=(--stack "$stack")
done < <(find "$case_folder" -maxdepth 1 -name '*.script' ! -name main.script -print0 | sort -z)
[[ -f $case_folder/startup.txt ]] && arguments+=(--startup-script "$case_folder/startup.txt")
[[ -f $case_folder/payload.zip ]] && arguments+=(--payload "$case_folder/payload.zip")
"$pack" "${arguments[@]}" || fail "the packing tool failed"
while IFS= read -r -d '' module; do
    "$(dirname "$pack")/wexmoral-modasm" "$work/$(basename "$module" .modasm).qvm" "$module" ||
        fail "the module assembler failed on $(basename "$module")"
done < <(find "$case_folder" -maxdepth 1 -name '*.modasm' -print0 | sort -z)

if [[ -f $case_folder/externals ]]; then
    while IFS= read -r external; do
        [[ -n $external ]] || continue
        cp "$(dirname "$program")/$external.so" "$work/" || fail "no external $external beside the program"
    done <"$case_folder/externals"
fi

interface=(-ui)
if [[ -f $case_folder/display ]]; then
    if ! command -v Xvfb >/dev/null; then
        [[ -n ${CI:-} ]] && fail "Xvfb is not installed"
        echo "ok $(basename "$case_folder") (not run: Xvfb is not installed)"
        exit 0
    fi
    # The server picks a free display number and writes it once it takes connections.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 200); do
        [[ -s $work/display ]] && break
        sleep 0.05
    done
    [[ -s $work/display ]] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    # The desktop's dialogs in a fixed look, their settings and recent files kept in the case's
    # own folders, without the accessibility bus (the cases have no session bus). What the toolkit
    # keeps for the life of the process is no leak of the program's.
    export GTK_THEME=Adwaita GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 XDG_DATA_HOME="$work/data"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/desktop_leaks.supp:print_suppressions=0"
    interface=()
fi

if [[ -f $case_folder/environment ]]; then
    while IFS= read -r setting; do
        [[ -n $setting ]] && export "${setting?}"
    done <"$case_folder/environment"
fi

(cd "$work" && timeout --kill-after=5 "$time_limit" ./installer "${interface[@]}" >"$work/out" 2>"$work/err.raw")
code=$?
[[ $code -eq 124 || $code -eq 137 ]] && fail "no exit within $time_limit seconds"

# AddressSanitizer's note about fibers is the sanitizer's, not the program's.
grep -v "^==[0-9]*==WARNING: ASan doesn't fully support makecontext/swapcontext" "$work/err.raw" >"$work/err"
# perl rather than python: the python on PATH may be a slow version-manager shim.
for stream in out err; do
    PROGRAM="$work/installer" perl -0777 -pi -e 's/\Q$ENV{PROGRAM}\E/<program>/g' "$work/$stream"
done

expected_code=0
[[ -f $case_folder/expected.code ]] && expected_code=$(tr -d '[:space:]' <"$case_folder/expected.code")
expected_err=/dev/null
[[ -f $case_folder/expected.err ]] && expected_err=$case_folder/expected.err

status=0
if ! cmp -s "$work/out" "$case_folder/expected.out"; then
    echo "standard output differs (expected, then got):"
    diff <(od -c "$case_folder/expected.out") <(od -c "$work/out") | head -40
    status=1
fi
if ! cmp -s "$work/err" "$expected_err"; then
    echo "standard error differs (expected, then got):"
    diff <(od -c "$expected_err") <(od -c "$work/err") | head -40
    status=1
fi
if [[ $code -ne $expected_code ]]; then
    echo "exit code $code, expected $expected_code"
    status=1
fi
[[ $status -eq 0 ]] || fail "see above"
echo "ok $(basename "$case_folder")"
