# The checks that the Windows test scripts share (console_program_test.sh,
# window_test.sh, installer_test.sh), sourced by each: every check prints
# "PASS: NAME" or "FAIL: NAME" (with what differed) and counts into $passed
# and $failed, which the script reports at its end.
passed=0 failed=0

pass() {
    echo "PASS: $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL: $1" >&2
    failed=$((failed + 1))
}
# check NAME ACTUAL EXPECTED
check() {
    if [ "$2" == "$3" ]; then
        pass "$1"
    else
        fail "$1"
        printf '  expected: %q\n  actual:   %q\n' "$3" "$2" >&2
    fi
}
# winpath PATH: a Linux path as Wine's drive Z: names it
winpath() {
    local p="Z:$1"
    echo "${p//\//\\}"
}
