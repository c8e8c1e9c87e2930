#!/usr/bin/env bash
# VEKDOWN on a 9999 x 9999 picture against cat copying that picture, and
# VEKGROW on a 4992 x 4992 picture against cat copying a file as large as
# its output (9984 x 9984, 12.5 MB). Both write every row through to the
# file, one write per row (VEKGROW: per row copy).
source "$(dirname "$0")/lib.sh"
bench_setup

big=$(bench_picture 9999 9999 random)
bench_ratio "VEKDOWN 9999x9999" 3 "cat '$big' > copy.bin" -- "'$BIN/VEKDOWN' '$big' down.VEK >/dev/null"
bench_ratio "VEKDOWN 9999x9999 /B /X /Y" 3 "cat '$big' > copy.bin" -- "'$BIN/VEKDOWN' '$big' down.VEK /B /X /Y >/dev/null"
echo "VEKDOWN peak memory: $(peak_rss_kb "'$BIN/VEKDOWN' '$big' down.VEK") KiB"

grow=$(bench_picture 4992 4992 random)
out_sized=$(bench_picture 9984 9984 random)
bench_ratio "VEKGROW 4992x4992" 3 "cat '$out_sized' > copy.bin" -- "'$BIN/VEKGROW' '$grow' grow.VEK >/dev/null"
echo "VEKGROW peak memory: $(peak_rss_kb "'$BIN/VEKGROW' '$grow' grow.VEK") KiB"
exit $BENCH_FAILED
