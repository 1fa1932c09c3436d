# ezdxf's reading of SAT text (or SAB data, by the file's first bytes): for every file named, its
# record count and version (parse_sat), then per body loaded (api.load) the counts of faces, loops,
# coedges, edges and vertices; with --points the body's vertex positions, sorted; with --mesh the
# planar faces' mesh: faces, closed surface, broken edge balance, volume.
import sys
from ezdxf.acis import api, mesh, sat, sab

args = [a for a in sys.argv[1:] if not a.startswith("--")]
points = "--points" in sys.argv
meshes = "--mesh" in sys.argv
for path in args:
    data = open(path, "rb").read()
    print("file", path)
    if data.startswith(b"ACIS BinaryFile"):
        b = sab.parse_sab(data)
        bodies = api.load(data)
    else:
        text = data.decode("latin-1")
        b = sat.parse_sat(text)
        bodies = api.load(text)
    print("records", len(b.entities), "version", b.header.version)
    for body in bodies:
        faces = loops = coedges = 0
        edges = {}
        vertices = {}
        for lump in body.lumps():
            for shell in lump.shells():
                for face in shell.faces():
                    faces += 1
                    for loop in face.loops():
                        loops += 1
                        for ce in loop.coedges():
                            coedges += 1
                            e = ce.edge
                            edges[id(e)] = e
                            for v in (e.start_vertex, e.end_vertex):
                                vertices[id(v)] = v
        print("body", faces, loops, coedges, len(edges), len(vertices))
        if points:
            for p in sorted(tuple(round(c, 9) + 0.0 for c in v.point.location) for v in vertices.values()):
                print("point %.9g %.9g %.9g" % p)
        if meshes:
            m = mesh.mesh_from_body(body)[0]
            d = m.diagnose()
            print("mesh", d.n_faces, int(d.is_closed_surface), int(d.is_edge_balance_broken), "%.9g" % d.volume())
