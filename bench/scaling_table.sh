#!/usr/bin/env bash
# Prints the README's scaling table (markdown) from dct_scaling's CSV: median time per call,
# the ratios the report is about, and the relative L2 errors.
#   bench/scaling_table.sh [scaling.csv]
set -euo pipefail
csv=${1:-docs/scaling.csv}
awk -F, '
  /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; header = 1; next }
  header {
    name = $1; gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) next
    sub(/_median$/, "", name); sub(/\/(real_time|iterations:1)$/, "", name)
    n = split(name, part, "/"); N = part[n]; lengths[N] = 1
    if (part[1] == "Accuracy") error[part[2], N] = $column["rel_l2_error"]
    else time[part[1], N] = $column["ns_per_call"] / 1000
  }
  function us(m, N) { return (m SUBSEP N) in time ? sprintf("%.3g", time[m, N]) : "" }
  function ratio(a, b, N) {
    return ((a SUBSEP N) in time && (b SUBSEP N) in time) ? sprintf("%.2f", time[a, N] / time[b, N]) : ""
  }
  function err(m, N) { return (m SUBSEP N) in error ? sprintf("%.1e", error[m, N]) : "" }
  END {
    print "| N | SlowDCT µs | FastDCT µs | plain µs | Fast/plain | table µs | stages µs | kept-table µs | FFTW µs | kept/FFTW | err Slow | err Fast | err kept | err FFTW |"
    print "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (N = 2; N <= 1048576; N *= 2) {
      if (!(N in lengths)) continue
      printf "| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", N,
        us("SlowDCT", N), us("FastDCT", N), us("PlainFastDCT", N), ratio("FastDCT", "PlainFastDCT", N),
        us("FastDCT_TableAlone", N), us("FastDCT_StagesAlone", N), us("KeptTable", N),
        us("FFTW_REDFT10", N), ratio("KeptTable", "FFTW_REDFT10", N),
        err("SlowDCT", N), err("FastDCT", N), err("KeptTable", N), err("FFTW_REDFT10", N)
    }
  }' "$csv"
