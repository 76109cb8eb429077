#!/usr/bin/env bash
# Prints what the scaling report and the accuracy page say of dct_scaling's CSV, as markdown:
# median time per call with the ratios the report is about (timing), the relative L2 errors
# (error), and what FFTW and the kept-table variant pay once per length (once), one line for
# every N; how long the console's phases take at the lengths a user would try (runs); the
# machine and build the CSV was measured on, from its own context (machine), and its caches,
# load and repetitions (conditions). And the prose whose figures come from the rows, so that a
# new run leaves no sentence quoting the old ones: the timing loop's own cost (emptyloop),
# FastDCT against its plain version (plain), the rest of the report's reading of the tables
# (points), which DCT-II to use (choice) and the accuracy page's errors (accuracy). The docs
# hold this output between markers, and .ci/docs checks that they still do.
#   bench/scaling_table.sh [scaling.csv] [timing|error|once|runs|machine|conditions|emptyloop|
#                                         plain|points|choice|accuracy]
#   (timing, error and once by default)
set -euo pipefail
csv=${1:-docs/scaling.csv}
part=${2:-all}
case $part in
  all | timing | error | once | runs | machine | conditions | emptyloop | plain | points | choice | accuracy) ;;
  *) echo "unknown table: $part (timing, error, once, runs, machine, conditions, emptyloop, plain," \
          "points, choice or accuracy)" >&2; exit 2 ;;
esac
[ -r "$csv" ] || { echo "cannot read $csv" >&2; exit 1; }
awk -F, -v which="$part" -v csv="$csv" '
  # The one place a method has its words: its µs column, its ratio column over FFTW, its error
  # column, in the order of the tables. The methods come from the CSV: a row that is neither
  # named here nor one of the parts of a method below gets its own name, its columns after these.
  function words(m, us_title, ratio_title, err_title) {
    methods[++nmethods] = m; us_word[m] = us_title; ratio_word[m] = ratio_title; err_word[m] = err_title
  }
  BEGIN {
    words("SlowDCT", "SlowDCT", "", "Slow"); words("FastDCT", "FastDCT", "Fast", "Fast")
    words("PlainFastDCT", "plain", "", ""); words("KeptTable", "kept-table", "kept", "kept")
    words("FFTW_REDFT10", "FFTW", "", "FFTW"); words("OpenCV_dct", "OpenCV", "OpenCV", "OpenCV")
    words("pocketfft_dct", "pocketfft", "pocketfft", "pocketfft")
    split("FFTW_Planning KeptTable_Setup FastDCT_TableAlone FastDCT_StagesAlone FastDCT_ScratchAlone", p, " ")
    for (i in p) part_row[p[i]] = 1
  }
  function method_of(m) { if (!(m in us_word) && !(m in part_row)) { words(m, m, m, ""); unnamed[m] = 1 } }
  # The context dct_scaling writes above the rows: the date first, then "key: value" lines.
  !header && !date && /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T/ { date = substr($0, 1, 10); next }
  !header && /^Run on \([0-9]+ X [0-9.]+ MHz CPU s?\)/ {
    split($0, word, /[( ]/); cores = word[4]; ghz = sprintf("%.1f", word[6] / 1000); next }
  # Its caches ("  L2 Unified 1024 KiB (x15)": 15 of them) and the load average at its start.
  !header && /^  L[0-9] (Data|Unified) [0-9]+ KiB \(x[0-9]+\)$/ {
    split($0, word, / +/); caches[++ncaches] = word[2] (word[3] == "Data" ? "d" : "")
    size[ncaches] = word[4] % 1024 ? word[4] " KiB" : word[4] / 1024 " MiB"
    count[ncaches] = substr(word[6], 3) + 0; next
  }
  !header && /^Load Average: / { load = substr($1, 15); next }
  !header && /^[a-z_]+: / { key = $0; sub(/: .*/, "", key); value = $0; sub(/^[a-z_]+: /, "", value)
                            context[key] = value; next }
  /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i }; header = 1; next }
  header {
    name = $1; gsub(/"/, "", name)
    if (name ~ /_(mean|stddev|cv)$/) next
    if (name ~ /_median$/) repetitions = $column["iterations"]
    sub(/_median$/, "", name); sub(/\/(real_time|iterations:1)$/, "", name)
    n = split(name, part, "/"); N = part[n]
    if (part[1] == "EmptyLoop") empty = $column["ns_per_call"]
    if (N !~ /^[0-9]+$/) next  # a row of no length (the empty loop) is in no table
    lengths[N] = 1
    if (N + 0 > longest) longest = N + 0
    if (part[1] == "Accuracy") { method_of(part[2]); if (part[2] in unnamed) err_word[part[2]] = part[2] }
    else method_of(part[1])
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
    if (which == "conditions") conditions()
    if (which == "emptyloop") emptyloop()
    if (which == "plain") plain()
    if (which == "points") points()
    if (which == "choice") choice()
    if (which == "accuracy") accuracy()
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
  # A table of one line per N: its columns, kind ("u" a time, "r" a ratio of two, "e" an
  # error), rows and titles, in col_*[1..ncols].
  function col(kind, a, b, title) { col_kind[++ncols] = kind; col_a[ncols] = a; col_b[ncols] = b; col_title[ncols] = title }
  function cell(i, N) {
    if (col_kind[i] == "u") return us(col_a[i], N)
    if (col_kind[i] == "r") return ratio(col_a[i], col_b[i], N)
    return err(col_a[i], N)
  }
  function table(mark,   i, N, line, rule) {
    line = "| N"; rule = "|---:"
    for (i = 1; i <= ncols; i++) { line = line " | " col_title[i]; rule = rule "|---:" }
    print line " |"; print rule "|"
    for (N = 2; N <= 1048576; N *= 2) {
      if (!row(N)) continue
      line = "| " (mark && slow_fftw(N) ? N " †" : N)
      for (i = 1; i <= ncols; i++) line = line " | " cell(i, N)
      print line " |"
    }
  }
  # FastDCT against its plain version and its parts first, then every other method; the
  # ratios over FFTW the kept table'"'"'s and FastDCT'"'"'s first, as the report reads them.
  function timing(N, marked, i, m) {
    ncols = 0
    col("u", "SlowDCT", "", us_word["SlowDCT"] " µs"); col("u", "FastDCT", "", us_word["FastDCT"] " µs")
    col("u", "PlainFastDCT", "", us_word["PlainFastDCT"] " µs"); col("r", "FastDCT", "PlainFastDCT", "Fast/plain")
    col("u", "FastDCT_TableAlone", "", "table µs"); col("u", "FastDCT_StagesAlone", "", "stages µs")
    col("u", "FastDCT_ScratchAlone", "", "scratch µs")
    for (i = 1; i <= nmethods; i++) {
      m = methods[i]
      if (m != "SlowDCT" && m != "FastDCT" && m != "PlainFastDCT") col("u", m, "", us_word[m] " µs")
    }
    col("r", "KeptTable", "FFTW_REDFT10", ratio_word["KeptTable"] "/FFTW")
    col("r", "FastDCT", "FFTW_REDFT10", ratio_word["FastDCT"] "/FFTW")
    for (i = 1; i <= nmethods; i++) {
      m = methods[i]
      if (ratio_word[m] != "" && m != "KeptTable" && m != "FastDCT") col("r", m, "FFTW_REDFT10", ratio_word[m] "/FFTW")
    }
    table(1)
    for (N = 2; N <= 1048576; N *= 2) if (row(N) && slow_fftw(N)) marked = 1
    if (marked) {
      print ""
      print "† FFTW is slower here than at N = 8: it has a hard-coded REDFT10 codelet for 8 and none for"
      print "2 or 4, which take its general path. That is FFTW'"'"'s behaviour, not a fault of the measurement."
    }
  }
  function errors(   i) {
    ncols = 0
    for (i = 1; i <= nmethods; i++) if (err_word[methods[i]] != "") col("e", methods[i], "", "err " err_word[methods[i]])
    table(0)
  }
  function once(N) {
    print "| N | FFTW planning µs | in FFTW calls | kept-table setup µs | in kept-table calls |"
    print "|---:|---:|---:|---:|---:|"
    for (N = 2; N <= 1048576; N *= 2) {
      if (!row(N) || !(("FFTW_Planning" SUBSEP N) in time || ("KeptTable_Setup" SUBSEP N) in time)) continue
      printf "| %d | %s | %s | %s | %s |\n", N, us("FFTW_Planning", N), calls("FFTW_Planning", "FFTW_REDFT10", N),
        us("KeptTable_Setup", N), calls("KeptTable_Setup", "KeptTable", N)
    }
  }
  # The figures of the prose, from the unrounded rows: a ratio or range in two significant
  # digits, an error as the error table prints it, a length up to 2^16 as its digits and a
  # longer one as a power of two. (\047 is the apostrophe, which the quotes of the shell cannot hold.)
  function sig(x,   s, e) {
    if (x == 0) return "0"
    s = sprintf("%.1e", x); e = substr(s, index(s, "e") + 1) + 0
    return sprintf("%." (e >= 1 ? 0 : 1 - e) "f", s + 0)
  }
  function span(a, b) { return sig(a) == sig(b) ? sig(a) : sig(a) "–" sig(b) }
  function whole(a, b) {
    return sprintf("%.0f", a) == sprintf("%.0f", b) ? sprintf("%.0f", a) : sprintf("%.0f–%.0f", a, b)
  }
  # Errors of one decade written once: 4.3e-17 and 3.2e-16 as 0.43–3.2e-16.
  function errspan(a, b,   s, e) {
    s = sprintf("%.1e", b); e = substr(s, index(s, "e"))
    return sig(a / ("1" e)) "–" s
  }
  function len(N,   k, digits, s) {
    if (N <= 65536) return N
    for (k = 0; 2 ^ k < N; k++) ;
    if (caret) return "2^" k
    split("⁰ ¹ ² ³ ⁴ ⁵ ⁶ ⁷ ⁸ ⁹", digits, " ")
    for (s = ""; k > 0; k = int(k / 10)) s = digits[k % 10 + 1] s
    return "2" s
  }
  # One figure of a row, or of two rows at one N, by its kind: t the time of a over that of b,
  # e the error of a over that of b, u the time of a in µs, v its error, c its time per cosine
  # (N - 1 of them) in ns, d its time over its own at half the length.
  function has(kind, a, b, N) {
    if (kind == "t") return (a SUBSEP N) in time && (b SUBSEP N) in time
    if (kind == "e") return (a SUBSEP N) in error && (b SUBSEP N) in error
    if (kind == "v") return (a SUBSEP N) in error
    if (kind == "d") return (a SUBSEP N) in time && (a SUBSEP (N / 2)) in time
    return (a SUBSEP N) in time
  }
  function figure(kind, a, b, N) {
    if (kind == "t") return time[a, N] / time[b, N]
    if (kind == "e") return error[a, N] / error[b, N]
    if (kind == "v") return error[a, N]
    if (kind == "c") return time[a, N] / (N - 1) * 1000
    if (kind == "d") return time[a, N] / time[a, N / 2]
    return time[a, N]
  }
  # The smallest and largest figure over the lengths from `from` to `to` (0: the longest) but
  # `skip`, as a range; lo and hi keep them for a caller that writes them otherwise. A CSV
  # without the rows ends the script: no sentence is printed without its figure.
  function over(kind, a, b, from, to, skip,   N, v, n) {
    if (!to) to = longest
    for (N = from; N <= to; N *= 2) {
      if (N == skip || !has(kind, a, b, N)) continue
      v = figure(kind, a, b, N)
      if (n == 0 || v < lo) lo = v
      if (n == 0 || v > hi) hi = v
      n++
    }
    if (!n) {
      print "bench/scaling_table.sh: " csv " lacks the " a (b != "" ? " or " b : "") " rows from N = " \
        from " to " to > "/dev/stderr"
      exit 1
    }
    return span(lo, hi)
  }
  function at(kind, a, b, N) { return over(kind, a, b, N, N) }
  function err1(a, N) { at("v", a, "", N); return sprintf("%.1e", lo) }  # as the error table has it
  function us1(a, N) { at("u", a, "", N); return us(a, N) }              # as the time table has it
  # The shortest length from which a is faster than b at every longer one ("" where a is not
  # faster at the longest); the longest up to which a is faster than both b and c at every length.
  function ahead_from(a, b,   N, from) {
    for (N = longest; N >= 2; N /= 2)
      if (has("t", a, b, N)) { if (time[a, N] < time[b, N]) from = N; else break }
    return from
  }
  function fastest_to(a, b, c,   N, to) {
    for (N = 2; N <= longest; N *= 2) {
      if (!has("t", a, b, N) || !has("t", a, c, N)) continue
      if (time[a, N] >= time[b, N] || time[a, N] >= time[c, N]) break
      to = N
    }
    return to
  }
  # Whether the kept-table variant is faster than every other transform at every length.
  function kept_fastest(   N, i, m) {
    for (N = 2; N <= longest; N *= 2)
      for (i = 1; i <= nmethods; i++) {
        m = methods[i]
        if (m != "KeptTable" && has("t", "KeptTable", m, N) && time["KeptTable", N] >= time[m, N]) return 0
      }
    return 1
  }
  # The longest length the direct sum is measured at.
  function slowest(   N, s) {
    for (N = 2; N <= longest; N *= 2) if (("SlowDCT" SUBSEP N) in error) s = N
    return s
  }
  # The lengths below 8 at which FFTW is slower than at 8, as "2 and 4" (or "2 or 4").
  function slow_lengths(joint,   N, s) {
    for (N = 2; N < 8; N *= 2) if (slow_fftw(N)) s = s == "" ? N : s " " joint " " N
    return s
  }
  # Where a range holds: "up to N = 32", "at 64", "from 128 to 256", "from 512 up".
  function where(from, to) {
    if (from == to) return "at " len(from)
    if (from == 2) return "up to N = " len(to)
    if (to == longest) return "from " len(from) " up"
    return "from " len(from) " to " len(to)
  }
  # pocketfft over FFTW: up to 32, at 64, on to the length from which it stays faster, from there.
  function pocketfft_groups(ahead,   p, F, s) {
    p = "pocketfft_dct"; F = "FFTW_REDFT10"
    s = over("t", p, F, 2, 32) "× FFTW\047s time up to N = 32"
    if (ahead == "") return s ", " over("t", p, F, 64, 0) "× " where(64, longest)
    if (ahead > 64) s = s ", " at("t", p, F, 64) "× at 64"
    if (ahead > 128) s = s ", " over("t", p, F, 128, ahead / 2) "× " where(128, ahead / 2)
    return s ", then " over("t", p, F, ahead, 0) "× from " len(ahead) " up"
  }
  # Prints a paragraph (or a list item: first "- ", rest "  ") in lines of at most 95 bytes,
  # none starting with what markdown would read as a list item, a quote or a heading, and
  # none parting "N =" from its length or a figure from its unit.
  function say(text, first, rest,   n, w, i, line) {
    gsub(/ = /, "\035=\035", text); gsub(/ µs/, "\035µs", text); gsub(/ ns /, "\035ns ", text)
    n = split(text, w, " "); line = first w[1]
    for (i = 2; i <= n; i++)
      if (length(line) + 1 + length(w[i]) > 95 && w[i] !~ /^([-+*>#|]|[0-9]+[.)]$)/) {
        gsub(/\035/, " ", line); print line; line = rest w[i]
      } else line = line " " w[i]
    gsub(/\035/, " ", line); print line
  }
  # The caches, the load and the repetitions, from the header of the CSV.
  function conditions(   i, core, shared, other, text) {
    for (i = 1; i <= ncaches; i++) {
      text = caches[i] " " size[i]
      if (count[i] == cores) core = core == "" ? text : core " and " text
      else if (count[i] == 1) shared = shared == "" ? text : shared " and " text
      else other = (other == "" ? "" : other ", ") text " (" count[i] " of them)"
    }
    text = core != "" ? core " per core" : ""
    if (shared != "") text = (text == "" ? "" : text ", ") shared " shared"
    if (other != "") text = (text == "" ? "" : text ", ") other
    if (load != "") text = (text == "" ? "" : text ", and ") "a load average of " load " at the run\047s start"
    say((text != "" ? "From the CSV\047s header: " text ". " : "") \
        (repetitions > 1 ? "Every figure is the median of " repetitions " repetitions." : "Every figure is of one repetition."))
  }
  # The timing loop alone against the fastest row of the run.
  function emptyloop(   key, k, fastest) {
    if (empty == "") { print "bench/scaling_table.sh: " csv " lacks the EmptyLoop row" > "/dev/stderr"; exit 1 }
    for (key in time) if (fastest == "" || time[key] < time[fastest]) fastest = key
    split(fastest, k, SUBSEP)
    say("In the run of [the figures](#the-figures) the `EmptyLoop` row took " sig(empty) " ns per iteration," \
        " against " sig(time[fastest] * 1000) " ns for the fastest row (`" k[1] "` at N = " len(k[2]) ").")
  }
  function plain(   f, p) {
    f = "FastDCT"; p = "PlainFastDCT"
    say("**`FastDCT` against its own plain version.** " over("t", f, p, 1024, 16384) " of `PlainFastDCT`\047s" \
        " time from N = 1024 to 16384 (" over("t", f, p, 8, 0) " from N = 8 up), with the same bits. Both" \
        " make the same N − 1 calls of the library\047s `cos`, whose time (the table µs column) is " \
        at("t", "FastDCT_TableAlone", p, 1024) " of the plain version\047s at N = 1024: that is the floor of" \
        " the ratio, and the butterflies (the stages µs column, " us1("FastDCT_StagesAlone", 1024) " µs of" \
        " `FastDCT`\047s " us1(f, 1024) " µs there) are what is left above it.")
  }
  # The points of "Reading the tables" after the first, one paragraph each.
  function points(   F, f, k, o, p, slow, side, N, jump, top, s) {
    F = "FFTW_REDFT10"; f = "FastDCT"; k = "KeptTable"; o = "OpenCV_dct"; p = "pocketfft_dct"
    say("**Where `FastDCT`\047s time goes.** From N = 8 up, its table (N − 1 library cosines and divisions, " \
        over("c", "FastDCT_TableAlone", "", 8, 0) " ns each here) is " over("t", "FastDCT_TableAlone", f, 8, 0) \
        " of a call (the table µs column over FastDCT µs), and no rearrangement of the butterflies can remove it.")
    print ""
    say("**`FastDCT` against FFTW.** " over("t", f, F, 16, 0) "× FFTW\047s time from N = 16 up; " \
        at("t", f, F, 8) "× at 8, where FFTW has a hard-coded codelet, and " at("t", f, F, 2) " and " \
        at("t", f, F, 4) " at 2 and 4, where it has none.")
    print ""
    over("t", "KeptTable_Setup", k, 2, 0)
    say("**The kept table.** Paying for the table only once is what is left to gain: the kept-table" \
        " variant takes " over("t", k, F, 2, 8) "× FFTW\047s time at N = 2 to 8 and " over("t", k, F, 16, 0) \
        "× from 16 to " len(longest) ", and " over("t", k, o, 16, 0) "× OpenCV\047s time from 16 up. Its" \
        " table costs " (over("t", "KeptTable_Setup", k, 2, 0) == "" ? "" : whole(lo, hi)) " of its calls.")
    print ""
    s = "**FFTW\047s own shape.** "
    slow = slow_lengths("and")
    if (slow != "") {
      s = s "FFTW is slower at N = " slow " ("
      for (N = 2; N < 8; N *= 2) if (slow_fftw(N)) s = s (s ~ /\($/ ? "" : " and ") us(F, N)
      s = s " µs) than at 8 (" us1(F, 8) " µs): it has a hard-coded REDFT10 codelet for 8 and none for " \
        slow_lengths("or") ". That is FFTW\047s behaviour, not ours to mend. "
    }
    # A doubling that costs FFTW far more than N log N does (over 2.5 times) is a plan that
    # FFTW_MEASURE chose badly in this run, not the shape of the library.
    for (N = 32; N <= longest; N *= 2)
      if (has("d", F, "", N) && (top == "" || figure("d", F, "", N) > top)) { top = figure("d", F, "", N); jump = N }
    if (top > 2.5)
      s = s "Its time " (slow != "" ? "also " : "") "jumps at " len(jump) ", " sig(top) "× its time at half" \
        " the length, against " over("d", F, "", 32, 0, jump) "× at every other doubling from 16 → 32 up:" \
        " `FFTW_MEASURE` chose a slower plan there in this run, so the ratios at that length favour the" \
        " other methods."
    else
      s = s "Its time grows " over("d", F, "", 32, 0) "× at each doubling from 16 → 32 up."
    say(s)
    print ""
    # Level with FastDCT where the range holds 1, faster or slower where it is all on one side.
    s = over("t", o, f, 16, 262144); side = hi < 1 ? "faster than" : lo > 1 ? "slower than" : "level with"
    s = s "× its time from 16 to 2¹⁸ (" over("t", o, f, 524288, 0) "× at 2¹⁹ and 2²⁰): " side
    say("**OpenCV.** " over("t", o, F, 16, 0) "× FFTW\047s time from N = 16 up, " at("t", o, F, 8) "× at 8." \
        " Against `FastDCT`, " s " the console\047s transform, which also pays its tables in every call.")
    print ""
    say("**pocketfft.** A call costs " over("u", p, "", 2, 8) " µs even at N = 2 to 8 (its plan-cache lookup" \
        " and its scratch): " pocketfft_groups(ahead_from(p, F)) ".")
    print ""
    over("v", F, "", 2, 0); s = errspan(lo, hi); over("v", p, "", 2, 0)
    say("**Accuracy.** FFTW (" s ") and pocketfft (" errspan(lo, hi) ") stay at double rounding at every" \
        " N. The others grow with N: at 1024 and at " len(longest) ", the kept-table variant " err1(k, 1024) \
        " and " err1(k, longest) ", OpenCV " err1(o, 1024) " and " err1(o, longest) ", `FastDCT` " \
        err1(f, 1024) " and " err1(f, longest) "; `SlowDCT` reaches " err1("SlowDCT", slowest()) " at " \
        len(slowest()) ". The kept-table variant is " over("e", f, k, 2, 32) "× more accurate than" \
        " `FastDCT` up to N = 32, " over("e", f, k, 64, 128) "× at 64 and 128, " over("e", f, k, 256, 4096) \
        "× from 256 to 4096, " over("e", f, k, 8192, 262144) "× from 8192 to 2¹⁸, " at("e", f, k, 524288) \
        "× at 2¹⁹ and " at("e", f, k, 1048576) "× at 2²⁰. FFTW\047s errors move a little from run to run" \
        " (its plans are measured anew each time); the others\047 are the same bits in every run. Why" \
        " `FastDCT`\047s error grows: [accuracy.md](accuracy.md#why-fastdcts-error-grows-with-n).")
  }
  # The list "Which DCT-II to use", its figures from the rows.
  function choice(   F, fastest, ahead, planning, slow) {
    F = "FFTW_REDFT10"; fastest = fastest_to(F, "OpenCV_dct", "pocketfft_dct")
    ahead = ahead_from("pocketfft_dct", F); slow = slow_lengths("and")
    over("u", "FFTW_Planning", "", 2, 0); planning = duration(lo / 1e6) "–" duration(hi / 1e6)
    say("**FFTW** (GPL-2+, or a commercial licence from MIT): " (fastest == "" ? "" : "the fastest of the" \
        " three libraries " (fastest == longest ? "at every N" : "up to N = " len(fastest)) ", and ") \
        "accurate to " (over("v", F, "", 2, 0) == "" ? "" : sprintf("%.1e", hi)) " at every N; but only with" \
        " a plan made once and kept: `FFTW_MEASURE` planning costs " planning " per length here, " \
        over("t", "FFTW_Planning", F, 2, 0) " calls\047 worth, so it pays where one length is transformed" \
        " many times." (slow != "" ? " Its short lengths " slow " are slower than 8." : ""), "- ", "  ")
    say("**pocketfft** (BSD-3-Clause; scipy.fft\047s engine): as accurate as FFTW, and " \
        (ahead != "" ? over("t", "pocketfft_dct", F, ahead, 0) "× its time from N = " len(ahead) " up" \
                     : over("t", "pocketfft_dct", F, 64, 0) "× its time from N = 64 up") \
        " with no planning step (its plan is made at a length\047s first call and cached); at short lengths" \
        " its fixed per-call cost dominates (" over("t", "pocketfft_dct", F, 2, 32) "× FFTW\047s time up to" \
        " 32). The choice where GPL does not fit, or where many lengths are used once or twice.", "- ", "  ")
    say("**OpenCV** `cv::dct` (Apache-2.0 from 4.5 on; Debian\047s copyright file also lists the parts still" \
        " under BSD-3-Clause): worth it only where OpenCV is linked already: " over("t", "OpenCV_dct", F, 16, 0) \
        "× FFTW\047s time from N = 16 up and " at("t", "OpenCV_dct", F, 8) "× at 8; it keeps nothing between" \
        " calls, and its error grows with N to " err1("OpenCV_dct", longest) " at " len(longest) ".", "- ", "  ")
    say("This program\047s **`FastDCT`** recomputes its table in every call, as the console\047s benchmark" \
        " requires: " over("t", "FastDCT", F, 16, 0) "× FFTW\047s time from N = 16 up (" at("t", "FastDCT", F, 8) \
        "× at 8), and an error reaching " err1("FastDCT", longest) " at " len(longest) ". Keeping the table" \
        " (the kept-table row) makes it " (kept_fastest() ? "the fastest here at every N, " : "") \
        over("t", "KeptTable", F, 2, 0) "× FFTW\047s time, at an error of up to " \
        (over("v", "KeptTable", "", 2, 0) == "" ? "" : sprintf("%.1e", hi)) ": where that error is acceptable" \
        " and the licence must be this program\047s own.", "- ", "  ")
  }
  # The list of the accuracy page: each error at the ends of its lengths and at 1024, below the
  # run it is from.
  function accuracy(   s) {
    caret = 1; machine()  # the context is all there
    say("From the run there, on " host() ", built by " context["compiler"] " with " context["c_library"] \
        " at commit `" context["source_commit"] "`:")
    print ""
    say("`SlowDCT` grows from " err1("SlowDCT", 2) " at N = 2 to " err1("SlowDCT", slowest()) " at " \
        len(slowest()) " (it is measured up to " len(slowest()) ").", "- ", "  ")
    say("`FastDCT` grows from " err1("FastDCT", 2) " at N = 2 to " err1("FastDCT", 1024) " at 1024 and " \
        err1("FastDCT", longest) " at " len(longest) ".", "- ", "  ")
    say("The kept-table variant, the same butterflies with exact table entries, stays at " \
        err1("KeptTable", 1024) " at 1024 and " err1("KeptTable", longest) " at " len(longest) ".", "- ", "  ")
    over("v", "FFTW_REDFT10", "", 2, 0); s = sprintf("%.1e to %.1e", lo, hi); over("v", "pocketfft_dct", "", 2, 0)
    say("FFTW (" s ") and pocketfft (" sprintf("%.1e to %.1e", lo, hi) ") stay at double rounding at every N;" \
        " OpenCV grows to " err1("OpenCV_dct", 1024) " at 1024 and " err1("OpenCV_dct", longest) " at " \
        len(longest) ".", "- ", "  ")
  }
' "$csv"
