# ezdxf's reading of hatch-pattern (.pat) text.
#   dump FILE  prints, for each pattern as ezdxf.tools.pattern.parse reads it, "P name" and a line per
#              family: "L" angle, origin x and y, the offset in world axes and the dashes.
#   iso FILE   writes ezdxf's ISO table (pattern.load()) as a .pat file, the offsets turned back into the
#              line frame, and prints the number of patterns.
import math
import sys
from ezdxf.tools import pattern

mode, path = sys.argv[1], sys.argv[2]
if mode == "dump":
    for name, lines in pattern.parse(open(path, encoding="utf-8").read()).items():
        print("P", name.strip())
        for angle, base, offset, dashes in lines:
            print("L", *[repr(float(v)) for v in [angle, base[0], base[1], offset[0], offset[1], *dashes]])
elif mode == "iso":
    table = pattern.load()
    with open(path, "w") as out:
        for name, lines in table.items():
            out.write("*%s, ISO\n" % name)
            for angle, base, offset, dashes in lines:
                a = math.radians(angle)
                dx = offset[0] * math.cos(a) + offset[1] * math.sin(a)
                dy = -offset[0] * math.sin(a) + offset[1] * math.cos(a)
                out.write(",".join(repr(float(v)) for v in [angle, base[0], base[1], dx, dy, *dashes]) + "\n")
    print(len(table))
else:
    sys.exit("unknown mode " + mode)
