# Two solids written by Open CASCADE's IGES writer (DRAW) as manifold solid B-rep objects: a cube with
# a round hole through it and a cylinder. occt-draw -b -f solids.tcl
pload MODELING DATAEXCHANGE
box cube 0 0 0 40 40 40
pcylinder bore 10 60
ttranslate bore 20 20 -10
bcut cube_hole cube bore
pcylinder cylinder 15 40
param write.iges.brep.mode 1
brepiges cube_hole cube_hole.igs
brepiges cylinder cylinder.igs
exit
