#!/usr/bin/python3
"""Footprints read back by KiCad itself: each one is loaded from its library
with pcbnew's own loader, and KiCad's polygon code must find exactly the dots
of the VEK picture it came from.

usage: pcbnew_check.py LIBRARY.pretty MANIFEST

Each line of MANIFEST names one footprint of the library:
    NAME VEKFILE PITCH_NM LAYERS
LAYERS comma-separated, as KiCad shows them (F.Silkscreen,B.Mask,In5.Cu):
each must hold exactly the dots, mirrored left to right on the back layers
(B.*): as filled polygons without a line, or on a courtyard as unfilled
lines of 0.05 mm round the regions and their holes, a dot being covered
when it lies inside an odd number of them. Prints one line for each footprint, "ok NAME" or what is wrong, and
exits 1 when any is wrong.
"""
import sys

import pcbnew

from vek_read import count_covered_dots, read_vek


def check(library, name, vek, pitch, layers):
    fp = pcbnew.FootprintLoad(library, name)
    if fp is None:
        return "KiCad loads no footprint"
    if str(fp.GetFPID().GetLibItemName()) != name or fp.Value().GetText() != name:
        return "named %r, value %r" % (str(fp.GetFPID().GetLibItemName()), fp.Value().GetText())
    wanted = pcbnew.FP_BOARD_ONLY | pcbnew.FP_EXCLUDE_FROM_BOM | pcbnew.FP_EXCLUDE_FROM_POS_FILES
    if fp.GetAttributes() & wanted != wanted:
        return "attributes %#x" % fp.GetAttributes()
    if fp.Reference().IsVisible() or fp.Value().IsVisible():
        return "reference or value shown"
    if len(fp.Pads()) != 0:
        return "pads"

    width, height, on = read_vek(vek)
    left, top = width * pitch // 2, height * pitch // 2
    cover = {layer: [[0] * width for _ in range(height)] for layer in layers}
    area = {layer: 0 for layer in layers}
    for item in fp.GraphicalItems():
        layer = pcbnew.BOARD.GetStandardLayerName(item.GetLayer())
        if layer not in layers:
            return "on layer %s" % layer
        courtyard = layer.endswith("Courtyard")
        if courtyard and (item.GetShape() != pcbnew.SHAPE_T_POLY or item.IsFilled() or item.GetWidth() != 50000):
            return "a graphic that is not a polygon's line of 0.05 mm: %s" % item.GetShapeStr()
        if not courtyard and (item.GetShape() != pcbnew.SHAPE_T_POLY or not item.IsFilled() or item.GetWidth() != 0):
            return "a graphic that is not a filled polygon without a line: %s" % item.GetShapeStr()
        shape = item.GetPolyShape()
        if shape.OutlineCount() != 1 or shape.HoleCount(0) != 0:
            return "a polygon of %d outlines" % shape.OutlineCount()
        area[layer] += shape.Area()
        count_covered_dots(cover[layer], shape, item.GetBoundingBox(), layer, pitch, left, top, width, height)
    dots = sum(1 for y in range(height) for x in range(width) if on(x, y))
    for layer in layers:
        courtyard = layer.endswith("Courtyard")
        if courtyard:
            cover[layer] = [[c % 2 for c in row] for row in cover[layer]]
        elif area[layer] != dots * pitch * pitch:
            return "%s: area %d, the dots make %d" % (layer, area[layer], dots * pitch * pitch)
        for y in range(height):
            for x in range(width):
                if cover[layer][y][x] != (1 if on(x, y) else 0):
                    return "%s: dot %d,%d (%s) is inside %d polygons" % (
                        layer, x, y, "on" if on(x, y) else "off", cover[layer][y][x])
    return None


def main():
    library, manifest = sys.argv[1], sys.argv[2]
    failed = False
    with open(manifest) as f:
        for line in f:
            name, vek, pitch, layers = line.split()
            problem = check(library, name, vek, int(pitch), layers.split(","))
            print("ok " + name if problem is None else name + ": " + problem)
            failed = failed or problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
