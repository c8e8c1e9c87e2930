# Shared pieces of the benchmark scripts; source it from bench/bench_*.sh.
#
#   bench_setup                      build the programs (Release) into $BUILD
#   bench_picture X Y PATTERN        path of a cached picture (vek_picture)
#   median_seconds 'COMMAND'         median wall time of $RUNS runs (bash -c)
#   bench_ratio LABEL LIMIT 'REFERENCE' -- 'COMMAND'
#                                    prints both medians and their ratio,
#                                    the two run by turns
#   peak_rss_kb 'COMMAND'            peak resident memory of one run, in KiB
#   least_peak_rss_kb 'COMMAND'      the smallest peak of $RUNS runs: the
#                                    kernel's count of one run varies by
#                                    100 KiB or so, too much for a comparison
#   bench_old_new LABEL 'COMMAND'    with OLD_BUILD set (another build tree):
#                                    the command with that tree's programs and
#                                    with these, runs interleaved, the fastest
#                                    of each (the machine may be shared)
#
# Commands are strings run by bash -c in $WORK, so redirections work.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
RUNS=${RUNS:-5}
WORK=${WORK:-$ROOT/bench/out}
BIN=$BUILD/bin
PICTURE=$BUILD/tools/vek_picture
BENCH_FAILED=${BENCH_FAILED:-0}

bench_setup()
{
    if [ -z "${BENCH_BUILT:-}" ]; then
        # A new tree is built without tests; an existing one keeps its settings.
        if [ -f "$BUILD/CMakeCache.txt" ]; then
            cmake -S "$ROOT" -B "$BUILD" >/dev/null
        else
            cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF >/dev/null
        fi
        cmake --build "$BUILD" -j "$(nproc)" >/dev/null
        export BENCH_BUILT=1
    fi
    mkdir -p "$WORK"
}

bench_picture()
{
    local f="$WORK/pic_$1x$2_$3.VEK"
    [ -f "$f" ] || "$PICTURE" "$1" "$2" "$3" "$f"
    echo "$f"
}

# Wall time of one run of the command, in nanoseconds.
run_nanoseconds()
{
    local t0 t1
    t0=$(date +%s%N)
    (cd "$WORK" && bash -c "$1") >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo $((t1 - t0))
}

# The median of nanosecond counts, in seconds.
median_of()
{
    printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "%.4f\n", a[int((NR+1)/2)] / 1e9}'
}

median_seconds()
{
    local times=() i
    for ((i = 0; i < RUNS; i++)); do times+=("$(run_nanoseconds "$1")"); done
    median_of "${times[@]}"
}

# The reference and the command run by turns, so that a change in the
# machine's load between them weighs on both alike.
bench_ratio()
{
    local label=$1 limit=$2 ref=$3 sep=$4 cmd=$5
    [ "$sep" = "--" ] || { echo "bench_ratio: LABEL LIMIT REF -- CMD" >&2; return 2; }
    local tr tp ratio verdict i ref_times=() cmd_times=()
    for ((i = 0; i < RUNS; i++)); do
        ref_times+=("$(run_nanoseconds "$ref")")
        cmd_times+=("$(run_nanoseconds "$cmd")")
    done
    tr=$(median_of "${ref_times[@]}")
    tp=$(median_of "${cmd_times[@]}")
    ratio=$(awk -v a="$tp" -v b="$tr" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    verdict=$(awk -v r="$ratio" -v l="$limit" 'BEGIN {print (r <= l ? "ok" : "OVER")}')
    [ "$verdict" = ok ] || BENCH_FAILED=1
    printf '%-44s %8.4fs  reference %8.4fs  ratio %5.2f  (limit %s) %s\n' "$label" "$tp" "$tr" "$ratio" "$limit" "$verdict"
}

peak_rss_kb()
{
    if [ -x /usr/bin/time ]; then
        (cd "$WORK" && /usr/bin/time -f '%M' bash -c "exec $1" 2>&1 >/dev/null | tail -n 1)
    else
        echo "n/a"
    fi
}

least_peak_rss_kb()
{
    local i kb least=
    for ((i = 0; i < RUNS; i++)); do
        kb=$(peak_rss_kb "$1")
        [ "$kb" != n/a ] || { echo n/a; return; }
        [ -n "$least" ] && [ "$kb" -ge "$least" ] || least=$kb
    done
    echo "$least"
}

bench_old_new()
{
    [ -n "${OLD_BUILD:-}" ] || return 0
    local label=$1 cmd=$2 old_cmd i t0 t1 best_old= best_new=
    old_cmd=${cmd//"$BIN"/"$OLD_BUILD/bin"}
    # Outputs of their own: writing over a file the other run has just
    # written costs more than writing a new one.
    mkdir -p "$WORK/old"
    for ((i = 0; i < RUNS; i++)); do
        t0=$(date +%s%N); (cd "$WORK/old" && bash -c "$old_cmd") >/dev/null 2>&1 || true; t1=$(date +%s%N)
        [ -n "$best_old" ] && [ $((t1 - t0)) -ge "$best_old" ] || best_old=$((t1 - t0))
        t0=$(date +%s%N); (cd "$WORK" && bash -c "$cmd") >/dev/null 2>&1 || true; t1=$(date +%s%N)
        [ -n "$best_new" ] && [ $((t1 - t0)) -ge "$best_new" ] || best_new=$((t1 - t0))
    done
    awk -v l="$label" -v o="$best_old" -v n="$best_new" \
        'BEGIN {printf "%-44s old %8.4fs  new %8.4fs  new / old %5.2f\n", l, o / 1e9, n / 1e9, n / o}'
}

# The PBM of a bench picture beside it, made once; prints its name.
bench_pbm_of()
{
    local pbm=${1%.VEK}.pbm
    [ -f "$pbm" ] || "$BIN/vektopbm" "$1" > "$pbm"
    echo "$pbm"
}

# Ends the bench when a peer it measures against is missing.
bench_need()
{
    command -v "$1" >/dev/null || { echo "$1 is not installed (Debian: $2)" >&2; exit 1; }
}
