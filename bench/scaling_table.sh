#!/usr/bin/env bash
# Prints the scaling report's tables (markdown) from dct_scaling's CSV: median time per call
# with the ratios the report is about (timing), the relative L2 errors (error), and what FFTW
# and the kept-table variant pay once per length (once), one line for every N; how long the
# console's phases take at the lengths a user would try (runs); and the machine and build the
# CSV was measured on, from its own context (machine). The docs hold this output between
# markers, and .ci/docs checks that they still do.
#   bench/scaling_table.sh [scaling.csv] [timing|error|once|runs|machine]
#   (timing, error and once by default)
set -euo pipefail
csv=${1:-docs/scaling.csv}
part=${2:-all}
case $part in
  all | timing | error | once | runs | machine) ;;
  *) echo "unknown table: $part (timing, error, once, runs or machine)" >&2; exit 2 ;;
esac
[ -r "$csv" ] || { echo "cannot read $csv" >&2; exit 1; }
awk -F, -v which="$part" -v csv="$csv" '
  # The context dct_scaling writes above the rows: the date first, then "key: value" lines.
  !header && !date && /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T/ { date = substr($0, 1, 10); next }
  !header && /^Run on \([0-9]+ X [0-9.]+ MHz CPU s?\)/ {
    split($0, word, /[( ]/); cores = word[4]; ghz = sprintf("%.1f", word[6] / 1000); next }
  !header && /^[a-z_]+: / { key = $0; sub(/: .*/, "", key); value = $0; sub(/^[a-z_]+: /, "", value)
                            context[key] = value; next }
  /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; header = 1; next }
  header {
    name = $1; gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) next
    sub(/_median$/, "", name); sub(/\/(real_time|iterations:1)$/, "", name)
    n = split(name, part, "/"); N = part[n]
    if (N !~ /^[0-9]+$/) next  # a row of no length (the empty loop) is in no table
    lengths[N] = 1
    if (part[1] == "Accuracy") error[part[2], N] = $column["rel_l2_error"]
    else time[part[1], N] = $column["ns_per_call"] / 1000
  }
  function us(m, N) { return (m SUBSEP N) in time ? sprintf("%.3g", time[m, N]) : "" }
  function ratio(a, b, N) {
    return ((a SUBSEP N) in time && (b SUBSEP N) in time) ? sprintf("%.2f", time[a, N] / time[b, N]) : ""
  }
  function calls(a, b, N) {
    return ((a SUBSEP N) in time && (b SUBSEP N) in time) ? sprintf("%.0f", time[a, N] / time[b, N]) : ""
  }
  function err(m, N) { return (m SUBSEP N) in error ? sprintf("%.1e", error[m, N]) : "" }
  function row(N) { return (N in lengths) }
  # FFTW has a hard-coded REDFT10 codelet for N = 8 and none for 2 or 4: a shorter length that
  # it runs slower than 8 is marked, and the mark explained under the table.
  function slow_fftw(N) {
    return N < 8 && ("FFTW_REDFT10" SUBSEP N) in time && ("FFTW_REDFT10" SUBSEP 8) in time &&
           time["FFTW_REDFT10", N] > time["FFTW_REDFT10", 8]
  }
  function show(p) { return which == "all" || which == p }
  END {
    if (show("timing")) timing()
    if (which == "all") print ""
    if (show("error")) errors()
    if (which == "all") print ""
    if (show("once")) once()
    if (which == "runs") runs()
    if (which == "machine") print machine()
  }
  # The machine: its processors, and the hypervisor where it is a guest (a run of a
  # dct_scaling that did not look for one says nothing of it).
  function host() {
    return (cores ? "a " cores "-core " : "") context["processor"] (ghz ? " at " ghz " GHz" : "") \
      (context["hypervisor"] != "" && context["hypervisor"] != "none" ? ", a " context["hypervisor"] " guest" : "")
  }
  # One sentence naming what decided the figures, every part of it from the run itself.
  function machine(   i, keys, missing) {
    split("processor fastdct_path compiler build_type c_library fftw opencv pocketfft source_commit", keys, " ")
    for (i = 1; i in keys; i++) if (!(keys[i] in context)) missing = missing " " keys[i]
    if (missing != "") {
      print "bench/scaling_table.sh: " csv " names no" missing " (a run of an older dct_scaling?)" > "/dev/stderr"
      exit 1
    }
    return "Measured on " date " on " host() ", `FastDCT` taking its " \
      context["fastdct_path"] " path; built by " context["compiler"] " (" context["build_type"] \
      "), " context["c_library"] "; FFTW " context["fftw"] ", OpenCV " context["opencv"] \
      ", pocketfft " context["pocketfft"] "; the sources at commit `" context["source_commit"] "`."
  }
  # A duration in the unit that reads best: two significant digits below 10, whole numbers above.
  function duration(s,   unit, x) {
    if (s < 1e-3) { x = s * 1e6; unit = "µs" }
    else if (s < 1) { x = s * 1e3; unit = "ms" }
    else if (s < 100) { x = s; unit = "s" }
    else if (s < 6000) { x = s / 60; unit = "min" }
    else if (s < 172800) { x = s / 3600; unit = "h" }
    else { x = s / 86400; unit = "days" }
    return (x >= 10 ? sprintf("%.0f", x) : sprintf("%.2g", x)) " " unit
  }
  # The console phase at the lengths a user tries: one call, and 5000 as the prompt suggests; SlowDCT past
  # its longest measured length extrapolated by N^2, the rule its measured doublings follow.
  function runs(   N, largest, slow, low, high, r, marked) {
    for (N = 2; N <= 1048576; N *= 2) if (("SlowDCT" SUBSEP N) in time) largest = N
    machine()  # the context is all there
    if (!largest || !(("FastDCT" SUBSEP 65536) in time)) {
      print "bench/scaling_table.sh: " csv " lacks the SlowDCT or FastDCT rows" > "/dev/stderr"
      exit 1
    }
    for (N = 256; N < largest; N *= 2) {
      r = time["SlowDCT", 2 * N] / time["SlowDCT", N]
      if (low == "" || r < low) low = r
      if (high == "" || r > high) high = r
    }
    print "| N | `SlowDCT`, one call | 5000 calls | `FastDCT`, one call | 5000 calls |"
    print "|---:|---:|---:|---:|---:|"
    for (N = 1024; N <= 65536; N *= 4) {
      if (("SlowDCT" SUBSEP N) in time) slow = time["SlowDCT", N] / 1e6
      else { slow = time["SlowDCT", largest] / 1e6 * (N / largest) ^ 2; marked = 1 }
      printf "| %d | %s%s | %s%s | %s | %s |\n", N, ((("SlowDCT" SUBSEP N) in time) ? "" : "≈ "),
        duration(slow), ((("SlowDCT" SUBSEP N) in time) ? "" : "≈ "), duration(5000 * slow),
        duration(time["FastDCT", N] / 1e6), duration(5000 * time["FastDCT", N] / 1e6)
    }
    print ""
    if (marked)
      printf "≈: extrapolated from N = %d, four times as long per doubling (measured: %.1f to " \
        "%.1f times from N = 256 up). ", largest, low, high
    print "On " host() ", `FastDCT` on its " context["fastdct_path"] " path, " \
      context["compiler"] " " context["build_type"] ", commit `" context["source_commit"] "`, " \
      date " ([docs/scaling.csv](docs/scaling.csv))."
  }
  function timing(N, marked) {
    print "| N | SlowDCT µs | FastDCT µs | plain µs | Fast/plain | table µs | stages µs | scratch µs | kept-table µs | FFTW µs | OpenCV µs | pocketfft µs | kept/FFTW | Fast/FFTW | OpenCV/FFTW | pocketfft/FFTW |"
    print "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for (N = 2; N <= 1048576; N *= 2) {
      if (!row(N)) continue
      if (slow_fftw(N)) marked = 1
      printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
        (slow_fftw(N) ? N " †" : N),
        us("SlowDCT", N), us("FastDCT", N), us("PlainFastDCT", N), ratio("FastDCT", "PlainFastDCT", N),
        us("FastDCT_TableAlone", N), us("FastDCT_StagesAlone", N), us("FastDCT_ScratchAlone", N),
        us("KeptTable", N), us("FFTW_REDFT10", N), us("OpenCV_dct", N), us("pocketfft_dct", N),
        ratio("KeptTable", "FFTW_REDFT10", N), ratio("FastDCT", "FFTW_REDFT10", N),
        ratio("OpenCV_dct", "FFTW_REDFT10", N), ratio("pocketfft_dct", "FFTW_REDFT10", N)
    }
    if (marked) {
      print ""
      print "† FFTW is slower here than at N = 8: it has a hard-coded REDFT10 codelet for 8 and none for"
      print "2 or 4, which take its general path. That is FFTW'"'"'s behaviour, not a fault of the measurement."
    }
  }
  function errors(N) {
    print "| N | err Slow | err Fast | err kept | err FFTW | err OpenCV | err pocketfft |"
    print "|---:|---:|---:|---:|---:|---:|---:|"
    for (N = 2; N <= 1048576; N *= 2) {
      if (!row(N)) continue
      printf "| %d | %s | %s | %s | %s | %s | %s |\n", N, err("SlowDCT", N), err("FastDCT", N),
        err("KeptTable", N), err("FFTW_REDFT10", N), err("OpenCV_dct", N), err("pocketfft_dct", N)
    }
  }
  function once(N) {
    print "| N | FFTW planning µs | in FFTW calls | kept-table setup µs | in kept-table calls |"
    print "|---:|---:|---:|---:|---:|"
    for (N = 2; N <= 1048576; N *= 2) {
      if (!row(N) || !(("FFTW_Planning" SUBSEP N) in time || ("KeptTable_Setup" SUBSEP N) in time)) continue
      printf "| %d | %s | %s | %s | %s |\n", N, us("FFTW_Planning", N), calls("FFTW_Planning", "FFTW_REDFT10", N),
        us("KeptTable_Setup", N), calls("KeptTable_Setup", "KeptTable", N)
    }
  }' "$csv"
