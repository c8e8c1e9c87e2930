#!/usr/bin/python3
"""Footprints read back by KiCad itself: each one is loaded from its library
with pcbnew's own loader, and KiCad's polygon code must find exactly the dots
of the VEK picture it came from.

usage: pcbnew_check.py LIBRARY.pretty MANIFEST

Each line of MANIFEST names one footprint of the library:
    NAME VEKFILE PITCH_NM LAYER
LAYER as KiCad shows it (F.Silkscreen, B.Mask, In5.Cu). Prints one line for
each footprint, "ok NAME" or what is wrong, and exits 1 when any is wrong.
"""
import sys

import pcbnew


def read_vek(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = int(data[0:4]), int(data[5:9])
    row_bytes = (width + 7) // 8
    rows = data[32:32 + row_bytes * height]

    def on(x, y):
        return (rows[y * row_bytes + x // 8] >> (7 - x % 8)) & 1 == 1

    return width, height, on


def check(library, name, vek, pitch, layer):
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
    cover = [[0] * width for _ in range(height)]
    area = 0
    for item in fp.GraphicalItems():
        if item.GetShape() != pcbnew.SHAPE_T_POLY or not item.IsFilled() or item.GetWidth() != 0:
            return "a graphic that is not a filled polygon without a line: %s" % item.GetShapeStr()
        if pcbnew.BOARD.GetStandardLayerName(item.GetLayer()) != layer:
            return "on layer %s" % pcbnew.BOARD.GetStandardLayerName(item.GetLayer())
        shape = item.GetPolyShape()
        if shape.OutlineCount() != 1 or shape.HoleCount(0) != 0:
            return "a polygon of %d outlines" % shape.OutlineCount()
        area += shape.Area()
        # The dot centres within the polygon's bounds, in board units, y down.
        box = item.GetBoundingBox()
        x0 = max(0, (box.GetX() + left) // pitch)
        x1 = min(width, (box.GetRight() + left) // pitch + 1)
        y0 = max(0, (box.GetY() + top) // pitch)
        y1 = min(height, (box.GetBottom() + top) // pitch + 1)
        for y in range(y0, y1):
            cy = y * pitch + pitch // 2 - top
            for x in range(x0, x1):
                if shape.Contains(pcbnew.VECTOR2I(x * pitch + pitch // 2 - left, cy)):
                    cover[y][x] += 1
    dots = sum(1 for y in range(height) for x in range(width) if on(x, y))
    if area != dots * pitch * pitch:
        return "area %d, the dots make %d" % (area, dots * pitch * pitch)
    for y in range(height):
        for x in range(width):
            if cover[y][x] != (1 if on(x, y) else 0):
                return "dot %d,%d (%s) is inside %d polygons" % (x, y, "on" if on(x, y) else "off", cover[y][x])
    return None


def main():
    library, manifest = sys.argv[1], sys.argv[2]
    failed = False
    with open(manifest) as f:
        for line in f:
            name, vek, pitch, layer = line.split()
            problem = check(library, name, vek, int(pitch), layer)
            print("ok " + name if problem is None else name + ": " + problem)
            failed = failed or problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
