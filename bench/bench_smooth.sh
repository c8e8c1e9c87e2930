#!/usr/bin/env bash
# Smooth outlines: vektosvg -smooth against potrace -b svg with the same
# settings (turdsize 0, as -despeckle 0), reading the same picture as PBM,
# on a 9999 x 9999 drawn curve and a 2000 x 2000 random picture: at most
# 1.2 times its time and no more peak memory; vektokicad -footprint -smooth
# at most 1.5 times vektosvg -smooth.
source "$(dirname "$0")/lib.sh"
bench_setup
bench_need potrace potrace

for shape in "9999 9999 curve" "2000 2000 random"; do
    set -- $shape
    vek=$(bench_picture "$1" "$2" "$3")
    pbm=$(bench_pbm_of "$vek")
    label="$1x$2 $3"
    potrace="potrace -b svg -t 0 '$pbm' -o potrace.svg"
    svg="'$BIN/vektosvg' -smooth '$vek' > smooth.svg"
    bench_ratio "vektosvg -smooth $label" 1.2 "$potrace" -- "$svg"
    bench_ratio "vektokicad -footprint -smooth $label" 1.5 "$svg" -- \
        "'$BIN/vektokicad' -footprint -smooth '$vek' > smooth.kicad_mod"

    theirs=$(least_peak_rss_kb "$potrace")
    ours=$(least_peak_rss_kb "'$BIN/vektosvg' -smooth '$vek' > /dev/null")
    verdict=$([ "$ours" != n/a ] && [ "$theirs" != n/a ] && [ "$ours" -le "$theirs" ] && echo ok || echo OVER)
    [ "$verdict" = ok ] || BENCH_FAILED=1
    printf '%-44s %8s KiB  potrace %8s KiB  %s\n' "vektosvg -smooth $label peak memory" "$ours" "$theirs" "$verdict"
    echo "vektokicad -footprint -smooth $label peak memory: $(peak_rss_kb "'$BIN/vektokicad' -footprint -smooth '$vek' > /dev/null") KiB (no limit)"
    # The other forms of a region with holes: a courtyard's rings, bridged
    # polygons and the symbol (no limit; a noisy picture's one large region
    # once took minutes and gigabytes here).
    for form in "-footprint -layer F.CrtYd" "-footprint -bridges" ""; do
        t=$(median_seconds "'$BIN/vektokicad' $form -smooth '$vek' > form.out")
        printf '%-44s %8.4fs  peak %s KiB (no limit)\n' "vektokicad ${form:-(symbol)} -smooth $label" "$t" \
            "$(peak_rss_kb "'$BIN/vektokicad' $form -smooth '$vek' > /dev/null")"
    done
done
exit $BENCH_FAILED
