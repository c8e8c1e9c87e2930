#!/usr/bin/env bash
# PCONV on generated OrCAD libraries of 250, 500 and 1000 parts (each with
# two bodies of 100 rows of 100 dots and 50 pin lines): the time per part may
# differ by at most 20 % between the three sizes, so nothing grows faster
# than the input (the name check tables hold up to 2000 names here). The
# time of a run on an empty library (process start, shell, removing the old
# output) is taken off before dividing; the raw spread is shown as well. Peak
# memory is shown for each size: it is one part plus the name tables.
source "$(dirname "$0")/lib.sh"
bench_setup

sizes=(250 500 1000)
trap 'for n in 0 "${sizes[@]}"; do rm -f "$WORK/orcad_$n.SRC" "$WORK/qx_$n.SRC"; done' EXIT

: > "$WORK/orcad_0.SRC"
t0=$(median_seconds "rm -f qx_0.SRC; '$BIN/PCONV' orcad_0.SRC qx_0.SRC >/dev/null 2>&1")
echo "PCONV empty library: ${t0}s"

per_part=()
raw_per_part=()
for n in "${sizes[@]}"; do
    lib="$WORK/orcad_$n.SRC"
    bash "$ROOT/bench/make_orcad_lib.sh" "$n" "$lib"
    run="rm -f qx_$n.SRC; '$BIN/PCONV' orcad_$n.SRC qx_$n.SRC >/dev/null 2>&1"
    (cd "$WORK" && bash -c "$run")
    t=$(median_seconds "$run")
    pp=$(awk -v t="$t" -v t0="$t0" -v n="$n" 'BEGIN {printf "%.3f", (t - t0) / n * 1e6}')
    per_part+=("$pp")
    raw_per_part+=("$(awk -v t="$t" -v n="$n" 'BEGIN {printf "%.3f", t / n * 1e6}')")
    rss=$(peak_rss_kb "'$BIN/PCONV' orcad_$n.SRC qx_${n}_rss.SRC")
    rm -f "$WORK/qx_${n}_rss.SRC"
    printf 'PCONV %5d parts: input %9d bytes, output %9d bytes, %8.4fs, %9s us per part net, peak %s KiB\n' \
        "$n" "$(stat -c %s "$lib")" "$(stat -c %s "$WORK/qx_$n.SRC")" "$t" "$pp" "$rss"
done

spread_of() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.3f", hi / lo}'; }
spread=$(spread_of "${per_part[@]}")
verdict=$(awk -v s="$spread" 'BEGIN {print (s <= 1.20 ? "ok" : "OVER")}')
[ "$verdict" = ok ] || BENCH_FAILED=1
echo "PCONV time per part (start-up taken off), largest / smallest: $spread (limit 1.20) $verdict"
echo "PCONV raw time per part, largest / smallest: $(spread_of "${raw_per_part[@]}")"
exit $BENCH_FAILED
