#!/usr/bin/python3
"""Smooth footprints read back by KiCad itself, beside potrace's own tracing
of the same picture: each footprint is loaded with pcbnew's loader, placed
on a board of its own that pcbnew's DRC must pass, its area must be within
2 % of the area of potrace's SVG, and every dot whose centre lies more than
one dot from the exact outline (its eight neighbours like it) must come out
as in the picture, mirrored left to right on the back layers (B.*).

usage: smooth_check.py LIBRARY.pretty MANIFEST SCRATCH_DIR

Each line of MANIFEST names one footprint of the library:
    NAME VEKFILE PITCH_NM LAYER POTRACE_SVG [bridges]
LAYER as KiCad shows it; with "bridges" the polygons are one for each part,
its holes joined by bridges of no width (which KiCad takes for edges that
cross). Prints "ok NAME" or what is wrong for each, and
exits 1 when any is wrong.
"""
import os
import re
import sys

import pcbnew

from vek_read import count_covered_dots, read_vek


def potrace_area(path):
    """The area of potrace's SVG in dots: its paths are relative moves,
    lines and cubic curves in units of its scale(u,-u)."""
    with open(path) as f:
        text = f.read()
    unit = float(re.search(r"scale\(([0-9.]+),", text).group(1))
    total = 0.0
    for d in re.findall(r'<path d="([^"]*)"', text):
        tokens = re.findall(r"[MmLlCcZz]|-?[0-9.]+", d)
        i, command = 0, None
        x = y = start_x = start_y = 0.0
        ring = []

        def close():
            nonlocal total
            if len(ring) > 2:
                total += sum(ring[k][0] * ring[(k + 1) % len(ring)][1] - ring[(k + 1) % len(ring)][0] * ring[k][1]
                             for k in range(len(ring))) / 2
            ring.clear()

        while i < len(tokens):
            if tokens[i].isalpha():
                command = tokens[i]
                i += 1
                if command in "Zz":
                    close()
                    x, y = start_x, start_y
                    continue
            relative = command.islower()
            if command in "Mm":
                close()
                dx, dy = float(tokens[i]), float(tokens[i + 1])
                i += 2
                x, y = (x + dx, y + dy) if relative else (dx, dy)
                start_x, start_y = x, y
                ring.append((x, y))
                command = "l" if relative else "L"
            elif command in "Ll":
                dx, dy = float(tokens[i]), float(tokens[i + 1])
                i += 2
                x, y = (x + dx, y + dy) if relative else (dx, dy)
                ring.append((x, y))
            elif command in "Cc":
                v = [float(t) for t in tokens[i:i + 6]]
                i += 6
                if relative:
                    v = [v[k] + (x if k % 2 == 0 else y) for k in range(6)]
                p0, p1, p2, p3 = (x, y), (v[0], v[1]), (v[2], v[3]), (v[4], v[5])
                for k in range(1, 33):
                    t = k / 32
                    s = 1 - t
                    ring.append(tuple(s**3 * p0[j] + 3 * s * s * t * p1[j] + 3 * s * t * t * p2[j] + t**3 * p3[j]
                                      for j in range(2)))
                x, y = p3
        close()
    return abs(total) * unit * unit


def board_passes_drc(fp, scratch, name):
    board = pcbnew.BOARD()
    board.Add(fp)
    fp.SetPosition(pcbnew.wxPoint(pcbnew.FromMM(500), pcbnew.FromMM(500)))
    # An outline well round it, so that the board itself is sound.
    box = fp.GetBoundingBox()
    margin = pcbnew.FromMM(5)
    corners = [(box.GetX() - margin, box.GetY() - margin), (box.GetRight() + margin, box.GetY() - margin),
               (box.GetRight() + margin, box.GetBottom() + margin), (box.GetX() - margin, box.GetBottom() + margin)]
    for k in range(4):
        edge = pcbnew.PCB_SHAPE(board)
        edge.SetShape(pcbnew.SHAPE_T_SEGMENT)
        edge.SetLayer(pcbnew.Edge_Cuts)
        edge.SetStart(pcbnew.wxPoint(*corners[k]))
        edge.SetEnd(pcbnew.wxPoint(*corners[(k + 1) % 4]))
        board.Add(edge)
    path = os.path.join(scratch, name + ".kicad_pcb")
    pcbnew.SaveBoard(path, board)
    board = pcbnew.LoadBoard(path)
    report = os.path.join(scratch, name + ".rpt")
    pcbnew.WriteDRCReport(board, report, pcbnew.EDA_UNITS_MILLIMETRES, False)
    with open(report) as f:
        violations = [line.strip() for line in f if line.startswith("[")]
    return violations


def check(library, name, vek, pitch, layer, svg, scratch, bridges):
    fp = pcbnew.FootprintLoad(library, name)
    if fp is None:
        return "KiCad loads no footprint"
    width, height, on = read_vek(vek)
    left, top = width * pitch // 2, height * pitch // 2
    shapes = []
    area = 0
    courtyard = layer.endswith("Courtyard")
    for item in fp.GraphicalItems():
        if courtyard and (item.GetShape() != pcbnew.SHAPE_T_POLY or item.IsFilled() or item.GetWidth() != 50000):
            return "a graphic that is not a polygon's line of 0.05 mm: %s" % item.GetShapeStr()
        if not courtyard and (item.GetShape() != pcbnew.SHAPE_T_POLY or not item.IsFilled() or item.GetWidth() != 0):
            return "a graphic that is not a filled polygon without a line: %s" % item.GetShapeStr()
        if pcbnew.BOARD.GetStandardLayerName(item.GetLayer()) != layer:
            return "on layer %s" % pcbnew.BOARD.GetStandardLayerName(item.GetLayer())
        shape = item.GetPolyShape()
        if shape.OutlineCount() != 1 or shape.HoleCount(0) != 0:
            return "a polygon of %d outlines" % shape.OutlineCount()
        if not bridges and shape.IsSelfIntersecting():
            return "a polygon whose edges cross"
        shapes.append((item.GetBoundingBox(), shape))
        area += shape.Area()
    # On a courtyard a ring inside another is a hole in it, as KiCad reads
    # a courtyard: the dots inside an odd number of rings are covered.
    if courtyard:
        area = 0
        for box, shape in shapes:
            first = shape.Outline(0).CPoint(0)
            inside = sum(1 for other_box, other in shapes if other is not shape and other.Contains(first))
            area += shape.Area() if inside % 2 == 0 else -shape.Area()

    wanted = potrace_area(svg)
    got = area / (pitch * pitch)
    if abs(got - wanted) > 0.02 * wanted:
        return "area %.3f dots, potrace's %.3f" % (got, wanted)

    cover = [[0] * width for _ in range(height)]
    for box, shape in shapes:
        count_covered_dots(cover, shape, box, layer, pitch, left, top, width, height)
    for y in range(height):
        for x in range(width):
            around = [on(x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
            covered = cover[y][x] % 2 if courtyard else cover[y][x]
            if all(a == around[4] for a in around) and covered != (1 if on(x, y) else 0):
                return "dot %d,%d (%s), far from the outline, is inside %d polygons" % (
                    x, y, "on" if on(x, y) else "off", cover[y][x])

    violations = board_passes_drc(pcbnew.FootprintLoad(library, name), scratch, name)
    if violations:
        return "DRC: " + "; ".join(violations)
    return None


def main():
    library, manifest, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
    failed = False
    with open(manifest) as f:
        for line in f:
            name, vek, pitch, layer, svg, *form = line.split()
            problem = check(library, name, vek, int(pitch), layer, svg, scratch, form == ["bridges"])
            print("ok " + name if problem is None else name + ": " + problem)
            failed = failed or problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
