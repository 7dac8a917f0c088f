#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, address and undefined-behaviour
# sanitizers on (the fuzz preset of CMakePresets.json), and runs each for a
# bounded time from the seed corpus in tests/fuzz/corpus. New inputs go to a
# scratch corpus, never into the tree.
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 20)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="$root/build-fuzz"

bash "$root/scripts/build.sh" fuzz

scratch="$(mktemp -d /tmp/tesvira-fuzz-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
for pair in list_reader_fuzz:list fields_fuzz:fields; do
    target="${pair%%:*}"
    corpus="${pair##*:}"
    mkdir -p "$scratch/$corpus"
    echo "fuzzing $target for ${seconds}s"
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$scratch/" "$scratch/$corpus" "$root/tests/fuzz/corpus/$corpus" 2>"$scratch/$target.log" || {
        tail -n 60 "$scratch/$target.log"
        echo "fuzz target $target found a failure" >&2
        exit 1
    }
    grep -E '^(Done|stat::number_of_executed_units)' "$scratch/$target.log" || true
done
