#!/usr/bin/env bash
# FastDCT's time over the plain scalar transcription's (PlainFastDCT), at N = 1024 ... 16384
# and the median over those five lengths: the figure FastDCT's speed is judged by.
#   bench/fast_per_plain.sh [-c CORE] [-r ROUNDS] [-n REPETITIONS] [-t SECONDS] BUILD_DIR...
# Each round runs dct_scaling of every build once, pinned to CORE (taskset), its rows'
# repetitions (of at least SECONDS each) in random order; a row's time is the median of its
# repetitions within a round, then the median over the rounds. Short repetitions in random
# order, and builds taken in turn round by round (say one made with g++ and one with
# clang++), make a busy machine's slow spells fall on all rows alike.
set -euo pipefail
core=""
rounds=3
repetitions=20
seconds=0.05
usage="usage: $0 [-c CORE] [-r ROUNDS] [-n REPETITIONS] [-t SECONDS] BUILD_DIR..."
while getopts "c:r:n:t:" option; do
  case $option in
    c) core=$OPTARG ;;
    r) rounds=$OPTARG ;;
    n) repetitions=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  echo "$usage" >&2
  exit 2
fi
pin=()
if [ -n "$core" ]; then
  pin=(taskset -c "$core")
fi
for build in "$@"; do
  if [ ! -x "$build/bench/dct_scaling" ]; then
    echo "$0: no $build/bench/dct_scaling (build the dct_scaling target)" >&2
    exit 1
  fi
done
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
  for build in "$@"; do
    "${pin[@]}" "$build/bench/dct_scaling" \
      '--benchmark_filter=^(FastDCT|PlainFastDCT)/(1024|2048|4096|8192|16384)/' \
      --benchmark_repetitions="$repetitions" --benchmark_min_time="$seconds" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
      awk -F, -v build="$build" '
        /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; next }
        column["name"] {
          name = $1; gsub(/"/, "", name)
          if (name !~ /_median$/) next
          split(name, part, "/")
          print build, part[1], part[2], $column["real_time"]
        }' >> "$results"
  done
done
# One table per build: each row's median over the rounds, their ratio, and the ratios' median.
awk '
  function median(list, count,    i, j, t) {
    for (i = 2; i <= count; ++i)
      for (j = i; j > 1 && list[j - 1] > list[j]; --j) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
  }
  { key = $1 SUBSEP $2 SUBSEP $3; seen[key]++; time[key, seen[key]] = $4; builds[$1] = 1; order[$1] = order[$1] ? order[$1] : ++nbuilds; name[order[$1]] = $1 }
  END {
    for (b = 1; b <= nbuilds; ++b) {
      build = name[b]
      printf "%s\n|     N | FastDCT µs | plain µs | Fast/plain |\n|------:|-----------:|---------:|-----------:|\n", build
      count = 0
      for (N = 1024; N <= 16384; N *= 2) {
        for (row = 0; row < 2; ++row) {
          method = row ? "PlainFastDCT" : "FastDCT"
          key = build SUBSEP method SUBSEP N
          delete list
          for (i = 1; i <= seen[key]; ++i) list[i] = time[key, i]
          t[row] = median(list, seen[key])
        }
        ratio[++count] = t[0] / t[1]
        printf "| %5d | %10.1f | %8.1f | %10.3f |\n", N, t[0] / 1000, t[1] / 1000, ratio[count]
      }
      printf "median of the five ratios: %.3f\n\n", median(ratio, count)
    }
  }' "$results"
