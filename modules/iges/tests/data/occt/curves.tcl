# Curves written by Open CASCADE's IGES writer (DRAW): occt-draw -b -f curves.tcl
pload MODELING DATAEXCHANGE
circle c 0 0 0 5
mkedge circle c
ellipse el 1 2 3 0 0 1 10 4
mkedge arc el 0 2
line l 0 0 0 1 1 1
mkedge segment l 0 10
beziercurve bz 4 0 0 0 1 2 0 3 2 0 4 0 1
mkedge bezier bz
bsplinecurve bs 2 3 0 3 1 1 2 3 0 0 0 1 1 3 2 1 4 0 1 1 5 1 2 1
mkedge bspline bs
polyline p 0 0 0 2 0 0 2 2 0 0 2 5
compound circle arc segment bezier bspline p all
brepiges all curves.igs
exit
