"""The dots of a VEK file, and where they lie on a board, for the KiCad
check scripts beside it."""

import pcbnew


def read_vek(path):
    """Width, height, and on(x, y): whether the dot is on (False outside
    the picture)."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = int(data[0:4]), int(data[5:9])
    row_bytes = (width + 7) // 8
    rows = data[32:32 + row_bytes * height]

    def on(x, y):
        if x < 0 or y < 0 or x >= width or y >= height:
            return False
        return (rows[y * row_bytes + x // 8] >> (7 - x % 8)) & 1 == 1

    return width, height, on


def count_covered_dots(cover, shape, box, layer, pitch, left, top, width, height):
    """Adds 1 to cover[y][x] for each dot whose centre lies in the shape
    (a SHAPE_POLY_SET with its bounding box `box`), in board units, y down;
    x mirrored about the origin on the back. The dots looked at are those
    within the box."""
    side = -1 if layer.startswith("B.") else 1
    across = sorted([side * box.GetX(), side * box.GetRight()])
    x0 = max(0, (across[0] + left) // pitch)
    x1 = min(width, (across[1] + left) // pitch + 1)
    y0 = max(0, (box.GetY() + top) // pitch)
    y1 = min(height, (box.GetBottom() + top) // pitch + 1)
    for y in range(y0, y1):
        cy = y * pitch + pitch // 2 - top
        for x in range(x0, x1):
            if shape.Contains(pcbnew.VECTOR2I(side * (x * pitch + pitch // 2 - left), cy)):
                cover[y][x] += 1
