#!/usr/bin/env bash
# Writes an OrCAD library source of PARTS parts as DECOMP lays it out, for
# PCONV's benchmark: every part has a name, a reference, a size line, and two
# bodies (normal and converted) of ROWS bitmap rows of DOTS dots and PINS pin
# lines each. CR LF line ends.
#
#   make_orcad_lib.sh PARTS OUT [ROWS [DOTS [PINS]]]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PARTS OUT [ROWS [DOTS [PINS]]]" >&2; exit 2; }
awk -v parts="$1" -v rows="${3:-100}" -v dots="${4:-100}" -v pins="${5:-50}" '
function body(p, converted,    r, c, line, k) {
    for (r = 0; r < rows; r++) {
        line = sprintf("{%3d}", r)
        for (c = 0; c < dots; c++) line = line (((c * 7 + r * 3 + p + converted) % 5 < 2) ? "#" : ".")
        printf "%s\r\n", line
    }
    for (k = 1; k <= pins; k++)
        printf "%s%d %d %d %d %d %s %s \047P%d%s\047\r\n", substr("LRBT", k % 4 + 1, 1), k, k, k + pins, k + 2 * pins, \
            k + 3 * pins, (k % 2 ? "IN" : "OUT"), (k % 3 ? "DOT" : "CLK"), k, (converted ? "\\" : "")
}
BEGIN {
    printf "PREFIX\r\n\047BENCH\047\r\nEND\r\n\r\n"
    for (p = 0; p < parts; p++) {
        printf "\047PART%05d\047\r\n", p
        printf "REFERENCE \047U\047\r\n"
        printf "{X Size =} %d {Y Size =} %d {Parts per Package =} 4\r\n", int(dots / 10), int(rows / 10)
        body(p, 0)
        printf "CONVERT\r\n"
        body(p, 1)
        printf "\r\n"
    }
}' > "$2"
