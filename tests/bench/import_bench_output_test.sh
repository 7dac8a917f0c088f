#!/usr/bin/env bash
# The import benchmark prints its figures for machines to read: one line of
# key=value pairs, the seconds with a decimal point, also under a locale whose
# decimal separator is a comma (tr_TR.UTF-8). Runs it on a tiny generated
# pharmacy: three products, one already in the catalogue. Like the real run it
# writes a journal beside the list, one row per line; --no-journal writes none.
#
#   import_bench_output_test.sh IMPORT_BENCH GENERATE_PHARMACY_PY
set -u
readonly BENCH=$1 GENERATOR=$2

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-bench-output-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

python3 "$GENERATOR" --database "$tmp/ECZANE.FDB" --list "$tmp/KAMUSTOK.TXT" --lines 3 --known 1 || exit 1
output=$(LC_ALL=tr_TR.UTF-8 "$BENCH" "$tmp/ECZANE.FDB" "$tmp/KAMUSTOK.TXT") || {
    echo "FAIL: import_bench failed" >&2
    exit 1
}
echo "$output"
journal="$tmp/Raporlar/KAMUSTOK-[0-9]{8}-[0-9]{6}\.csv"
if ! grep -qxE "lines=3 added=2 seconds=[0-9]+\.[0-9]{6} maxrss_kb=[0-9]+ messages=1 journal=$journal" <<<"$output"; then
    echo "FAIL: not the machine format 'lines=3 added=2 seconds=S.SSSSSS maxrss_kb=K messages=1 journal=PATH'" >&2
    exit 1
fi
rows=$(wc -l <"${output##*journal=}")
if [[ $rows -ne 4 ]]; then
    echo "FAIL: the journal has $rows rows, expected the header and three" >&2
    exit 1
fi

mkdir -p "$tmp/bos"
python3 "$GENERATOR" --database "$tmp/BOS.FDB" --list "$tmp/bos/KAMUSTOK.TXT" --lines 3 --known 3 || exit 1
output=$(LC_ALL=tr_TR.UTF-8 "$BENCH" --no-journal "$tmp/BOS.FDB" "$tmp/bos/KAMUSTOK.TXT") || {
    echo "FAIL: import_bench --no-journal failed" >&2
    exit 1
}
echo "$output"
if ! grep -qE ' journal=$' <<<"$output" || [[ -e $tmp/bos/Raporlar ]]; then
    echo "FAIL: import_bench --no-journal wrote a journal" >&2
    exit 1
fi
