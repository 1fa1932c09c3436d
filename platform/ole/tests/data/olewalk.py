# Lists every stream of a compound file as olefile reads it, strictly: one line per stream, sorted,
# "<path as UTF-16 units in hex, '/' between elements> <size> <CRC-32 of its bytes>".
import sys
import zlib

import olefile

ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
lines = []
for path in ole.listdir(streams=True, storages=False):
    data = ole.openstream(path).read()
    name = "/".join("".join("%04x" % ord(c) for c in part) for part in path)
    lines.append("%s %d %08x" % (name, len(data), zlib.crc32(data) & 0xFFFFFFFF))
for line in sorted(lines):
    print(line)
