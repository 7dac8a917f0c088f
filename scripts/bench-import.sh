#!/usr/bin/env bash
# Times the real import (bench/import_bench) against the same statement
# sequence through the bare client API (bench/raw_import, which looks up every
# line) on copies of the same generated database and list, alternating the
# two, and prints the medians and their ratio for two workloads:
#   known: 50,000 products that are all in the catalogue
#   new:   2,000 products (or NEW) that are all new (card and price, with
#          forced writes on, as the tool's attach sets them), against the
#          bare program committing 500 products at a time (raw_import
#          --batch 500): the import commits in batches too
# each on the embedded engine and through a private Firebird server on the
# loopback interface (tests/support's loopback_server, with a password that
# both programs take from ISC_PASSWORD). Then the peak memory of both: over
# the server for catalogues of 1,000 and 200,000 cards, where the engine's page
# cache lives in the server and what the import itself holds shows; on the
# embedded engine for 1,000 and 1,000,000, where the page cache grows with the
# database in both. Last, the set of known barcodes alone against a
# std::unordered_set (bench/known_barcodes_bench).
# import_bench writes its journal beside the list, as the real run does; the
# bare program writes none. The known workload on the embedded engine also
# times import_bench --no-journal, so the journal's own cost shows.
#
# PARTS picks what runs, from "known new memory set" (all by default).
# IMPORT_BENCH names another import_bench to time (an older build's, say).
#
# usage: scripts/bench-import.sh [BUILD_DIR] [REPEATS] [NEW] [PARTS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
repeats="${2:-5}"
new_lines="${3:-2000}"
parts=" ${4:-known new memory set} "
import_bench="${IMPORT_BENCH:-$build/bench/import_bench}"
raw_import="$build/bench/raw_import"
known_barcodes_bench="$build/bench/known_barcodes_bench"
loopback_server="$build/tests/support/loopback_server"
for program in "$import_bench" "$raw_import" "$known_barcodes_bench" "$loopback_server"; do
    [ -x "$program" ] || { echo "build first: $program missing" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tesvira-bench-XXXXXX)"
cleanup() {
    if [ -n "${server_PID:-}" ]; then
        kill "$server_PID" 2>/dev/null || true
        wait "$server_PID" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The private server; it stops when this script ends.
export ISC_PASSWORD="bench-$RANDOM-$RANDOM"
coproc server { exec "$loopback_server" "$ISC_PASSWORD" 2>"$work/server.log"; }
if ! read -r -t 60 -u "${server[0]}" line || [[ $line != port=* ]]; then
    cat "$work/server.log" >&2
    echo "the loopback server did not start" >&2
    exit 1
fi
port=${line#port=}

seconds() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The name a program attaches to: the file itself, or the file through the server.
target() { if [ "$1" = server ]; then echo "127.0.0.1/$port:$2"; else echo "$2"; fi; }

generate() {
    local name="$1" lines="$2" known="$3"
    mkdir -p "$work/$name"
    python3 "$here/generate-pharmacy.py" --database "$work/$name/template.fdb" --list "$work/$name/KAMUSTOK.TXT" \
        --lines "$lines" --known "$known"
}

# compare NAME LINES PLACE GOAL [BARE [RAW_OPTIONS]]: both programs REPEATS
# times each, alternating, each on a fresh copy of NAME's database.
compare() {
    local name="$1" lines="$2" place="$3" goal="$4" bare="${5:-no}" runs="$work/$1/$3" db i
    local -a raw_options=(${6:-})
    : > "$runs.ours"; : > "$runs.raw"; : > "$runs.bare"
    for ((i = 1; i <= repeats; i++)); do
        db="$work/$name/ours-$place-$i.fdb"
        cp "$work/$name/template.fdb" "$db"
        "$import_bench" "$(target "$place" "$db")" "$work/$name/KAMUSTOK.TXT" | tee -a "$runs.ours.log" | seconds >> "$runs.ours"
        rm -f "$db"
        rm -rf "$work/$name/Raporlar"
        if [[ $bare == yes ]]; then
            cp "$work/$name/template.fdb" "$db"
            "$import_bench" --no-journal "$(target "$place" "$db")" "$work/$name/KAMUSTOK.TXT" | seconds >> "$runs.bare"
            rm -f "$db"
        fi
        db="$work/$name/raw-$place-$i.fdb"
        cp "$work/$name/template.fdb" "$db"
        "$raw_import" "${raw_options[@]}" "$(target "$place" "$db")" "$lines" | tee -a "$runs.raw.log" | seconds >> "$runs.raw"
        rm -f "$db"
    done
    local ours raw
    ours="$(median < "$runs.ours")"
    raw="$(median < "$runs.raw")"
    echo "$name, $place: $(tail -n1 "$runs.ours.log")"
    awk -v n="$name" -v p="$place" -v l="$lines" -v o="$ours" -v r="$raw" -v k="$repeats" -v g="$goal" 'BEGIN {
        printf "%s, %s: lines=%d runs=%d median import_bench=%.4fs (%.2f us/line) raw=%.4fs (%.2f us/line) ratio=%.3f (goal <= %s)\n",
               n, p, l, k, o, o * 1e6 / l, r, r * 1e6 / l, o / r, g }'
    # Each run against the bare program's run next to it, so that a machine
    # whose speed drifts (other users building) moves both.
    paste "$runs.ours" "$runs.raw" | awk '{ print $1 / $2 }' | median |
        awk -v n="$name" -v p="$place" '{ printf "%s, %s: median of the paired ratios=%.3f\n", n, p, $1 }'
    if [[ $bare == yes ]]; then
        awk -v n="$name" -v p="$place" -v b="$(median < "$runs.bare")" -v o="$ours" -v r="$raw" 'BEGIN {
            printf "%s, %s: median import_bench --no-journal=%.4fs ratio=%.3f (journal adds %.1f%%)\n",
                   n, p, b, b / r, (o / b - 1) * 100 }'
    fi
}

if [[ $parts == *" known "* ]]; then
    generate known 50000 50000
    compare known 50000 embedded 0.5 yes
    compare known 50000 server 0.15
fi
if [[ $parts == *" new "* ]]; then
    generate new "$new_lines" 0
    compare new "$new_lines" embedded 1.5 no "--batch 500"
    compare new "$new_lines" server 1.05 no "--batch 500"
fi

# peak CARDS PLACE: the peak memory of both over a list of CARDS known
# products on a catalogue of CARDS cards.
peak() {
    local cards="$1" place="$2" dir="$work/mem$1"
    [ -f "$dir/template.fdb" ] || generate "mem$cards" "$cards" "$cards"
    cp "$dir/template.fdb" "$dir/ours.fdb"
    cp "$dir/template.fdb" "$dir/raw.fdb"
    echo "memory, $place, $cards cards: import_bench $("$import_bench" "$(target "$place" "$dir/ours.fdb")" "$dir/KAMUSTOK.TXT")"
    echo "memory, $place, $cards cards: raw_import   $("$raw_import" "$(target "$place" "$dir/raw.fdb")" "$cards")"
    rm -f "$dir/ours.fdb" "$dir/raw.fdb"
}

if [[ $parts == *" memory "* ]]; then
    peak 1000 server
    peak 200000 server
    rm -rf "$work/mem200000"
    peak 1000 embedded
    peak 1000000 embedded
    rm -rf "$work/mem1000" "$work/mem1000000"
fi

if [[ $parts == *" set "* ]]; then "$known_barcodes_bench" 200000; fi
