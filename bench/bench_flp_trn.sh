#!/usr/bin/env bash
# VEKFLP and VEKTRN on large pictures against cat copying the input.
#
# VEKFLP refuses X sizes 9993 to 9999 (their mirror would be 10000 dots
# wide), so its largest picture is 9992 x 9999. VEKTRN turns 9999 x 9999 in
# disk mode and 8000 x 1048 (a block of 1,048,000 bytes) in memory mode:
# disk mode at most 2.0 times cat, memory mode at most 1.2 times, and disk
# mode's peak memory within 8 MiB; beside them, what disk mode's passes
# alone cost. With OLD_BUILD set each run is also timed against that
# build's (see lib.sh).
source "$(dirname "$0")/lib.sh"
bench_setup

flp=$(bench_picture 9992 9999 random)
bench_ratio "VEKFLP 9992x9999" 3 "cat '$flp' > copy.bin" -- "'$BIN/VEKFLP' '$flp' flp.VEK >/dev/null"
bench_old_new "VEKFLP 9992x9999" "'$BIN/VEKFLP' '$flp' flp.VEK >/dev/null"
echo "VEKFLP peak memory: $(peak_rss_kb "'$BIN/VEKFLP' '$flp' flp.VEK") KiB"

big=$(bench_picture 9999 9999 random)
for dir in R L; do
    bench_ratio "VEKTRN 9999x9999 $dir (disk mode)" 2.0 "cat '$big' > copy.bin" -- "'$BIN/VEKTRN' '$big' trn.VEK $dir >/dev/null"
    bench_old_new "VEKTRN 9999x9999 $dir (disk mode)" "'$BIN/VEKTRN' '$big' trn.VEK $dir >/dev/null"
    rss=$(peak_rss_kb "'$BIN/VEKTRN' '$big' trn.VEK $dir")
    verdict=ok
    if [ "$rss" != n/a ] && [ "$rss" -gt 8192 ]; then verdict=OVER; BENCH_FAILED=1; fi
    echo "VEKTRN disk mode $dir peak memory: $rss KiB (limit 8192) $verdict"
done

# What disk mode cannot go below, shown beside the limit: its 3 passes read
# the file three times (in 64 KiB reads, as it does) and the output is
# written once; the turning itself comes on top.
floor=$(median_seconds "for i in 1 2; do dd if='$big' of=/dev/null bs=64k status=none; done; cat '$big' > copy.bin")
once=$(median_seconds "cat '$big' > copy.bin")
awk -v f="$floor" -v c="$once" 'BEGIN {printf "%-44s %8.4fs  reference %8.4fs  ratio %5.2f  (no limit: what the passes cost)\n", \
    "VEKTRN disk mode floor: 3 reads, 1 write", f, c, f / c}'

mem=$(bench_picture 8000 1048 random)
for dir in R L; do
    bench_ratio "VEKTRN 8000x1048 $dir (memory mode)" 1.2 "cat '$mem' > copy.bin" -- "'$BIN/VEKTRN' '$mem' trn.VEK $dir >/dev/null"
    bench_old_new "VEKTRN 8000x1048 $dir (memory mode)" "'$BIN/VEKTRN' '$mem' trn.VEK $dir >/dev/null"
done
echo "VEKTRN memory mode peak memory: $(peak_rss_kb "'$BIN/VEKTRN' '$mem' trn.VEK R") KiB"
exit $BENCH_FAILED
