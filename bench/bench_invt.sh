#!/usr/bin/env bash
# VEKINVT on a 9999 x 9999 picture against cat copying it.
source "$(dirname "$0")/lib.sh"
bench_setup
pic=$(bench_picture 9999 9999 random)
bench_ratio "VEKINVT 9999x9999" 2 "cat '$pic' > copy.bin" -- "'$BIN/VEKINVT' '$pic' inv.VEK >/dev/null"
echo "VEKINVT peak memory: $(peak_rss_kb "'$BIN/VEKINVT' '$pic' inv.VEK") KiB"
exit $BENCH_FAILED
