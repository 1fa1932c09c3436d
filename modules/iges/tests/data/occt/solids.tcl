# Solids written by Open CASCADE's IGES writer (DRAW), in face mode (trimmed surfaces) and in
# B-rep mode (manifold solid B-rep objects): occt-draw -b -f solids.tcl
pload MODELING DATAEXCHANGE
box box 10 20 30
pcylinder cylinder 5 10
psphere ball 10
box hole -2 -2 -20 4 4 40
bcut sphere_hole ball hole
ptorus torus 10 3
foreach shape {box cylinder sphere_hole torus} {
    param write.iges.brep.mode 0
    brepiges $shape ${shape}_faces.igs
    param write.iges.brep.mode 1
    brepiges $shape ${shape}_brep.igs
}
exit
