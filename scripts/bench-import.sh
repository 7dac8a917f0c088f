#!/usr/bin/env bash
# Times the real import (bench/import_bench) against the same statement
# sequence through the bare client API (bench/raw_import) on copies of the same
# generated database and list, alternating the two, and prints the medians and
# their ratio for two workloads (import_bench writes its journal beside the
# list, as the real run does; the bare program writes none; the known workload
# also times import_bench --no-journal, so the journal's own cost shows):
#   known: 50,000 products that are all in the catalogue (lookups only)
#   new:   2,000 products that are all new (card, price, three commits each,
#          with forced writes on, as the tool's attach sets them)
# then the peak memory of both over 1,000 and 1,000,000 known products: the
# engine's page cache grows with the database in both, so what the import
# itself holds is the difference between the two.
#
# usage: scripts/bench-import.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
repeats="${2:-5}"
import_bench="$build/bench/import_bench"
raw_import="$build/bench/raw_import"
[ -x "$import_bench" ] && [ -x "$raw_import" ] || { echo "build first: $import_bench / $raw_import missing" >&2; exit 1; }

work="$(mktemp -d /tmp/tesvira-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

seconds() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

workload() {
    local name="$1" lines="$2" known="$3"
    mkdir -p "$work/$name"
    python3 "$here/generate-pharmacy.py" --database "$work/$name/template.fdb" --list "$work/$name/KAMUSTOK.TXT" \
        --lines "$lines" --known "$known"
    local bare="$4"
    : > "$work/$name/ours" ; : > "$work/$name/raw" ; : > "$work/$name/bare"
    for ((i = 1; i <= repeats; i++)); do
        cp "$work/$name/template.fdb" "$work/$name/run.fdb"
        "$import_bench" "$work/$name/run.fdb" "$work/$name/KAMUSTOK.TXT" | tee -a "$work/$name/ours.log" | seconds >> "$work/$name/ours"
        rm -rf "$work/$name/Raporlar"
        cp "$work/$name/template.fdb" "$work/$name/run.fdb"
        "$raw_import" "$work/$name/run.fdb" "$lines" | tee -a "$work/$name/raw.log" | seconds >> "$work/$name/raw"
        if [[ $bare == yes ]]; then
            cp "$work/$name/template.fdb" "$work/$name/run.fdb"
            "$import_bench" --no-journal "$work/$name/run.fdb" "$work/$name/KAMUSTOK.TXT" | seconds >> "$work/$name/bare"
        fi
    done
    local ours raw
    ours="$(median < "$work/$name/ours")"
    raw="$(median < "$work/$name/raw")"
    echo "$name: $(tail -n1 "$work/$name/ours.log")"
    awk -v n="$name" -v l="$lines" -v o="$ours" -v r="$raw" -v k="$repeats" 'BEGIN {
        printf "%s: lines=%d runs=%d median import_bench=%.4fs (%.2f us/line) raw=%.4fs (%.2f us/line) ratio=%.3f\n",
               n, l, k, o, o * 1e6 / l, r, r * 1e6 / l, o / r }'
    if [[ $bare == yes ]]; then
        awk -v n="$name" -v b="$(median < "$work/$name/bare")" -v o="$ours" -v r="$raw" 'BEGIN {
            printf "%s: median import_bench --no-journal=%.4fs ratio=%.3f (journal adds %.1f%%)\n",
                   n, b, b / r, (o / b - 1) * 100 }'
    fi
}

workload known 50000 50000 yes
workload new 2000 0 no

for lines in 1000 1000000; do
    mkdir -p "$work/mem$lines"
    python3 "$here/generate-pharmacy.py" --database "$work/mem$lines/run.fdb" --list "$work/mem$lines/KAMUSTOK.TXT" \
        --lines "$lines" --known "$lines"
    cp "$work/mem$lines/run.fdb" "$work/mem$lines/raw.fdb"
    echo "memory, $lines known products: import_bench $("$import_bench" "$work/mem$lines/run.fdb" "$work/mem$lines/KAMUSTOK.TXT")"
    echo "memory, $lines known products: raw_import   $("$raw_import" "$work/mem$lines/raw.fdb" "$lines")"
    rm -rf "$work/mem$lines"
done
