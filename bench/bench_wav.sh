#!/usr/bin/env bash
# VEKWAV on 9999 x 9999 pictures, the table to /dev/null, against cat
# copying the same picture to a file. The drawn curve (one short run of dots
# in every row) is what the program is made for; random dots are its worst
# case and are reported beside it.
source "$(dirname "$0")/lib.sh"
bench_setup
curve=$(bench_picture 9999 9999 curve)
random=$(bench_picture 9999 9999 random)
switches="/dDW /x%04XH /b5 /o100 /m1.5 /t"
bench_ratio "VEKWAV 9999x9999 curve, all switches" 3 "cat '$curve' > copy.bin" -- "'$BIN/VEKWAV' '$curve' $switches >/dev/null"
bench_ratio "VEKWAV 9999x9999 curve, defaults" 3 "cat '$curve' > copy.bin" -- "'$BIN/VEKWAV' '$curve' >/dev/null"
# The random picture has no limit of its own: its figure is shown beside the
# curve's and does not decide the result.
tr=$(median_seconds "cat '$random' > copy.bin")
tp=$(median_seconds "'$BIN/VEKWAV' '$random' $switches >/dev/null")
printf '%-44s %8.4fs  reference %8.4fs  ratio %5.2f  (no limit)\n' "VEKWAV 9999x9999 random, all switches" \
    "$tp" "$tr" "$(awk -v a="$tp" -v b="$tr" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
echo "VEKWAV peak memory: $(peak_rss_kb "'$BIN/VEKWAV' '$curve' $switches") KiB"
exit $BENCH_FAILED
