#!/usr/bin/env bash
# VEKSYM and VEKQXPAT on a 9999 x 9999 picture (about 100 MB of library
# source each). Every column band reads the picture again from its first row
# (84 bands of 120 dots for VEKSYM, 50 of 200 dots for VEKQXPAT), so the
# reference is cat reading the picture once per band plus copying a file as
# large as the program's output. Both programs append: each run starts from
# a removed output.
source "$(dirname "$0")/lib.sh"
bench_setup

pic=$(bench_picture 9999 9999 random)
base=${pic%.VEK}   # the programs append ".VEK" themselves
trap 'rm -f "$WORK"/sym.SRC "$WORK"/sym_rss.SRC "$WORK"/sym_size.bin "$WORK"/qx.SRC "$WORK"/qx_rss.SRC "$WORK"/qx_size.bin "$WORK"/copy.bin' EXIT

check_memory()
{
    local label=$1 rss=$2 verdict=ok
    if [ "$rss" != n/a ] && [ "$rss" -gt 8192 ]; then verdict=OVER; BENCH_FAILED=1; fi
    echo "$label peak memory: $rss KiB (limit 8192) $verdict"
}

bench_program()
{
    local name=$1 out=$2 bands=$3
    local run="rm -f $out.SRC; '$BIN/$name' '$base' $out >/dev/null"
    (cd "$WORK" && bash -c "$run")
    cp "$WORK/$out.SRC" "$WORK/${out}_size.bin"
    echo "$name output: $(stat -c %s "$WORK/$out.SRC") bytes"
    bench_ratio "$name 9999x9999 ($bands column bands)" 3 \
        "for i in \$(seq $bands); do cat '$pic'; done >/dev/null; cat ${out}_size.bin > copy.bin" -- "$run"
    rm -f "$WORK/${out}_rss.SRC"
    check_memory "$name" "$(peak_rss_kb "'$BIN/$name' '$base' ${out}_rss")"
    rm -f "$WORK/$out.SRC" "$WORK/${out}_rss.SRC" "$WORK/${out}_size.bin"
}

bench_program VEKSYM sym 84
bench_program VEKQXPAT qx 50
exit $BENCH_FAILED
