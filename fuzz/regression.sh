#!/usr/bin/env bash
# One regression run of a fuzz target: every seed of its corpus, then fuzzing for a few seconds
# from there. New inputs go to a scratch folder in the build tree, never into the seed corpus;
# an input that fails a check is kept there (crash-<hash>) and the run fails.
# Usage: regression.sh FUZZER SEED_DIR WORK_DIR SECONDS [libFuzzer options]
set -euo pipefail
fuzzer=$1
seeds=$2
work=$3
seconds=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds"
