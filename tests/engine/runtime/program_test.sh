#!/usr/bin/env bash
# The engine program run as a process: exit codes and start-up messages, and the default project.
# Argument: the program as built (the default project packed in).
set -uo pipefail
program=$(realpath "$1")
failures=0
passes=0
work=$(mktemp -d "${TMPDIR:-/tmp}/wexmoral-program-XXXXXX")
trap 'rm -rf "$work"' EXIT

# expect <exit code> <text expected on standard error; - for anything, = for nothing> <arguments...>
expect() {
    local code=$1 text=$2
    shift 2
    local err
    err=$("$program" "$@" 2>&1 >/dev/null)
    local got=$?
    local ok=1
    [[ $got -ne $code ]] && ok=0
    [[ $text == = && -n $err ]] && ok=0
    [[ $text != - && $text != = && $err != *"$text"* ]] && ok=0
    if [[ $ok -eq 0 ]]; then
        echo "FAIL: $* -> exit $got (expected $code), stderr: $err"
        failures=$((failures + 1))
    else
        passes=$((passes + 1))
    fi
}

bad_start="ERROR: Initialization Error: unknown reason"
expect 0 - 
expect 0 - -u x y
expect 0 - -h -H
expect 0 - -v 12
expect 255 "$program: bad display name" -d
expect 255 "$bad_start" -d
expect 255 "$program: bad display name" -d -x
expect 255 "$program: bad visual id" -v 12a
expect 255 "$bad_start" -v 12a
expect 255 "$program: bad geometry" -g
# The helper word with eight hexadecimal digits reaches the helper, which refuses for now, before
# anything starts; anything else starts the engine, and reaches the default project as a wrong
# option.
expect 255 = -elevated-slave0123abCD
expect 2 "usage: wexmoral " -elevated-slave0123abC
expect 2 "usage: wexmoral " -elevated-slave0123abCDE
expect 2 "usage: wexmoral " -elevated-slave0123abCg

# The default project answers the command line the engine hands on (its own options taken out):
# "-h" or "--help" anywhere prints the usage on standard output, exit 0; any other word beginning
# with "-" prints what is wrong and the usage on standard error, exit 2; other words are left
# alone. Each case: exit code, the stream the usage goes to ("-" for none), the arguments.
while read -r code stream arguments; do
    read -ra words <<<"$arguments"
    "$program" "${words[@]}" >"$work/out" 2>"$work/err.raw"
    got=$?
    grep -v "^==[0-9]*==WARNING: ASan doesn't fully support makecontext/swapcontext" "$work/err.raw" >"$work/err"
    ok=1
    [[ $got -eq $code ]] || ok=0
    case $stream in
    out) [[ $(head -n 1 "$work/out") == "usage: wexmoral "* && ! -s $work/err ]] || ok=0 ;;
    err) [[ $(head -n 1 "$work/err") == "wexmoral: unknown option "* &&
            $(sed -n 2p "$work/err") == "usage: wexmoral "* && ! -s $work/out ]] || ok=0 ;;
    -) [[ $(cat "$work/out") == "wexmoral: no project of your own is packed into this program yet." &&
          ! -s $work/err ]] || ok=0 ;;
    esac
    if [[ $ok -eq 0 ]]; then
        echo "FAIL: $arguments -> exit $got (expected $code), stdout: $(cat "$work/out"), stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        passes=$((passes + 1))
    fi
done <<'CASES'
0 out --help
0 out -h
0 out -ui --help
0 out -ui words first --help
0 out -h --bogus
2 err --bogus
2 err -ui -H
2 err -ui words first --bogus --help
0 - -ui words only
0 - -ui -f -m -x -s +s -n -g 1x1 -v 12 -display :99
CASES

# The program as built runs its default project: one line on standard output, exit 0, and the
# project in a ".project" section.
out=$("$program" -ui 2>/dev/null)
code=$?
if [[ $code -ne 0 || $out != "wexmoral: no project of your own is packed into this program yet." ]]; then
    echo "FAIL: the default project gave exit $code and output: $out"
    failures=$((failures + 1))
fi
sections=$(readelf -S -W "$program")
if [[ $sections != *" .project "* ]]; then
    echo "FAIL: readelf -S lists no .project section"
    failures=$((failures + 1))
fi

# The program exports its own functions; none may bear a name of the crypto and SSL library it
# loads by name, or the library's own calls would be bound to it.
exported=$(nm -D --defined-only "$program" | awk '{print $3}' |
    grep -E '^(SSL|SSL_CTX|EVP|RSA|X509|X509_STORE|PEM|BIO|ERR|RAND|OBJ|OPENSSL|CRYPTO|ASN1|BN|DH|ENGINE|PKCS7|TLS|d2i|i2d)_' || true)
if [[ -n $exported ]]; then
    echo "FAIL: the program exports names of the crypto library: $exported"
    failures=$((failures + 1))
fi

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
