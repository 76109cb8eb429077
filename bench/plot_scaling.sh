#!/usr/bin/env bash
# Turns dct_scaling's CSV (with --benchmark_repetitions, medians) into an SVG: time per call
# against N for every method with N^2 and N log2 N guides, and the accuracy against N beside it,
# each method in the same colour and point shape in both.
#   bench/plot_scaling.sh [scaling.csv] [scaling.svg]     (needs gnuplot, e.g. gnuplot-nox)
set -euo pipefail
csv=${1:-docs/scaling.csv}
svg=${2:-docs/scaling.svg}
command -v gnuplot >/dev/null || { echo "gnuplot not found: install gnuplot-nox" >&2; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# One file per method: "N value" lines, from the median rows (or the single rows of a run
# without repetitions). Timing rows give ns_per_call, accuracy rows rel_l2_error.
awk -F, -v out="$data" '
  /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; header = 1; next }
  header {
    name = $1; gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) next
    sub(/_median$/, "", name); sub(/\/(real_time|iterations:1)$/, "", name)
    n = split(name, part, "/")
    N = part[n]
    if (part[1] == "Accuracy") { file = "error_" part[2]; value = $column["rel_l2_error"] }
    else { file = "time_" part[1]; value = $column["ns_per_call"] / 1000 }
    if (value == "nan" || value == "") next
    print N, value >> (out "/" file)
  }' "$csv"

# Rows may come in any order (--benchmark_enable_random_interleaving): sort each by N.
for file in "$data"/*; do sort -g -o "$file" "$file"; done

# Guides through the largest direct point (N^2) and the largest FFTW point (N log2 N), where
# the fixed cost of a call no longer hides the growth.
guide() {  # file, square or nlogn
  [ -s "$1" ] || { echo 0; return; }
  awk -v kind="$2" '{ n = $1; v = $2 }
    END { print (kind == "square" ? v / (n * n) : v / (n * log(n) / log(2))) }' "$1"
}
square=$(guide "$data/time_SlowDCT" square)
nlogn=$(guide "$data/time_FFTW_REDFT10" nlogn)
[ "$nlogn" = 0 ] && nlogn=$(guide "$data/time_KeptTable" nlogn)

# One colour and one point shape per method, the same in both panels. The parts of FastDCT's
# cost are dashed. The kept-table variant comes last, so its points lie on top of the others.
declare -A style=(
  [FastDCT_TableAlone]="lc rgb '#bcbd22' pt 1 dt 2"
  [FastDCT_StagesAlone]="lc rgb '#e377c2' pt 2 dt 2"
  [FastDCT_ScratchAlone]="lc rgb '#006d5b' pt 3 dt 2"
  [SlowDCT]="lc rgb '#8c564b' pt 4"
  [PlainFastDCT]="lc rgb '#17becf' pt 6"
  [FastDCT]="lc rgb '#1f77b4' pt 7"
  [pocketfft_dct]="lc rgb '#9467bd' pt 11"
  [OpenCV_dct]="lc rgb '#ff7f0e' pt 13"
  [FFTW_REDFT10]="lc rgb '#2ca02c' pt 5"
  [KeptTable]="lc rgb '#d62728' pt 9"
)
order=(FastDCT_TableAlone FastDCT_StagesAlone FastDCT_ScratchAlone SlowDCT PlainFastDCT FastDCT
       pocketfft_dct OpenCV_dct FFTW_REDFT10 KeptTable)
plots=()
errors=()
for method in "${order[@]}"; do
  [ -s "$data/time_$method" ] &&
    plots+=("'$data/time_$method' using 1:2 with linespoints ${style[$method]} title '$method'")
  [ -s "$data/error_$method" ] &&
    errors+=("'$data/error_$method' using 1:2 with linespoints ${style[$method]} title '$method'")
done
join() { local IFS=','; echo "$*"; }

gnuplot <<PLOT
set terminal svg size 1280,560 dynamic noenhanced font 'sans,11' background '#ffffff'
set output '$svg'
set multiplot layout 1,2
set logscale xy
set logscale x 2
set xtics 2, 8
set format x '%.0f'
set format y '%g'
set grid
set key top left font ',9' box opaque
set xlabel 'N'
set ylabel 'time per call (µs), copy of the input included'
set title 'Time per call'
set yrange [:1e6]
plot $(join "${plots[@]}"), \
     $square * x**2 with lines dashtype 2 lc 'gray' title 'N*N', \
     $nlogn * x * log(x) / log(2) with lines dashtype 3 lc 'black' title 'N log2 N'
set ylabel 'relative L2 error against a long double reference'
set autoscale y
set title 'Accuracy, uniform random input in [-0.5, 0.5)'
set format y '%.0e'
plot $(join "${errors[@]}")
unset multiplot
PLOT
echo "wrote $svg"
