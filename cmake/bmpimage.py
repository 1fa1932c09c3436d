"""Pictures for resource bitmaps, shared by the modules' drawing scripts: an image of RGB pixels drawn
by points, rectangles and fills, saved as a 24-bit bottom-up BMP file.

A script beside a module's resources imports it with:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
"""
import struct


class Image:
    def __init__(self, width, height, background):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        """The rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        """Outline of the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def colours(self):
        return {c for row in self.px for c in row}

    def save(self, path):
        stride = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = b"".join(bytes((b, g, r)) for (r, g, b) in self.px[y])
            data += line + bytes(stride - len(line))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def strip(images):
    """The images side by side, in order, at the height of the first."""
    out = Image(sum(im.w for im in images), images[0].h, None)
    x0 = 0
    for im in images:
        for y in range(out.h):
            out.px[y][x0:x0 + im.w] = im.px[y]
        x0 += im.w
    return out
