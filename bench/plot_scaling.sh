#!/usr/bin/env bash
# Turns dct_scaling's CSV (with --benchmark_repetitions, medians) into a picture of two panels:
# speed against N as benchFFT draws it (2.5 N log2 N / time in µs, "mflops", higher is better),
# which keeps methods whose times differ a thousandfold apart on one linear scale, and the
# relative error against N beside it; each method in the same colour and point shape in both,
# the legends below the panels, clear of the data. FastDCT's cost breakdown stays in the tables.
#   bench/plot_scaling.sh [scaling.csv] [scaling.svg|scaling.png]    (needs gnuplot, e.g.
#   gnuplot-nox; a .png name draws with its pngcairo terminal, to look at the picture)
set -euo pipefail
csv=${1:-docs/scaling.csv}
out=${2:-docs/scaling.svg}
command -v gnuplot >/dev/null || { echo "gnuplot not found: install gnuplot-nox" >&2; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# One file per method: "N value" lines, from the median rows (or the single rows of a run
# without repetitions). Timing rows give benchFFT's speed from ns_per_call, accuracy rows
# rel_l2_error.
awk -F, -v out="$data" '
  /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; header = 1; next }
  header {
    name = $1; gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) next
    sub(/_median$/, "", name); sub(/\/(real_time|iterations:1)$/, "", name)
    n = split(name, part, "/")
    N = part[n]
    if (N !~ /^[0-9]+$/) next  # a row of no length (the empty loop) has no point
    if (part[1] == "Accuracy") { file = "error_" part[2]; value = $column["rel_l2_error"] }
    else {
      file = "speed_" part[1]; value = $column["ns_per_call"]
      if (value == "nan" || value == "" || value <= 0) next
      value = 2.5 * N * log(N) / log(2) / (value / 1000)
    }
    if (value == "nan" || value == "") next
    print N, value >> (out "/" file)
  }' "$csv"

# Rows may come in any order (--benchmark_enable_random_interleaving): sort each by N.
for file in "$data"/*; do sort -g -o "$file" "$file"; done

# One colour and one point shape per method, the same in both panels: the one place a method
# has its style. The methods come from the CSV: a row with no style here that is not one of
# FastDCT's, FFTW's or the kept table's parts is drawn in gnuplot's next colour, before the
# kept-table variant, which comes last so that its points lie on top of the others.
declare -A style=(
  [SlowDCT]="lc rgb '#8c564b' pt 4"
  [PlainFastDCT]="lc rgb '#17becf' pt 6 dt 2"
  [FastDCT]="lc rgb '#1f77b4' pt 7 lw 2"
  [pocketfft_dct]="lc rgb '#9467bd' pt 11"
  [OpenCV_dct]="lc rgb '#ff7f0e' pt 13"
  [FFTW_REDFT10]="lc rgb '#2ca02c' pt 5 lw 2"
  [KeptTable]="lc rgb '#d62728' pt 9"
)
order=(SlowDCT PlainFastDCT FastDCT pocketfft_dct OpenCV_dct FFTW_REDFT10)
declare -A part=([FFTW_Planning]=1 [KeptTable_Setup]=1 [FastDCT_TableAlone]=1
  [FastDCT_StagesAlone]=1 [FastDCT_ScratchAlone]=1)
for file in "$data"/*; do
  method=${file##*/speed_}
  method=${method##*/error_}
  if [ -z "${style[$method]+set}" ] && [ -z "${part[$method]+set}" ]; then
    order+=("$method")
    style[$method]=""
  fi
done
order+=(KeptTable)
speeds=()
errors=()
for method in "${order[@]}"; do
  [ -s "$data/speed_$method" ] &&
    speeds+=("'$data/speed_$method' using 1:2 with linespoints ${style[$method]} title '$method'")
  [ -s "$data/error_$method" ] &&
    errors+=("'$data/error_$method' using 1:2 with linespoints ${style[$method]} title '$method'")
done
[ ${#speeds[@]} -gt 0 ] && [ ${#errors[@]} -gt 0 ] ||
  { echo "no timing or accuracy rows in $csv" >&2; exit 1; }
join() { local IFS=','; echo "$*"; }

case $out in
  *.png) terminal="pngcairo size 1280,600 noenhanced font 'sans,11' background '#ffffff'" ;;
  *) terminal="svg size 1280,600 dynamic noenhanced font 'sans,11' background '#ffffff'" ;;
esac

gnuplot <<PLOT
set terminal $terminal
set output '$out'
set multiplot layout 1,2
set logscale x 2
set xtics 2, 8
set format x '%.0f'
set grid
set key outside below center horizontal maxrows 2 font ',10' samplen 3 height 1
set xlabel 'N (array length)' offset 0,0.3
set ylabel 'speed: 2.5 N log2(N) / (time per call in µs)'
set title 'Speed, higher is better (copy of the input included)'
set yrange [0:*]
set format y '%.0f'
plot $(join "${speeds[@]}")
set logscale y
set autoscale y
set ylabel 'relative L2 error against a long double reference'
set title 'Error, lower is better (uniform random input in [-0.5, 0.5))'
set format y '%.0e'
plot $(join "${errors[@]}")
unset multiplot
PLOT
echo "wrote $out"
