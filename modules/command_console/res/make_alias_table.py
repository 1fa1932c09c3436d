#!/usr/bin/env python3
"""Writes the console's default command alias table, kvlcmd_alias.dat, beside this script.

The file is the RCDATA resource "IDR_KVLCMD_ALIAS" of commandconsole.rc: one row per host command,
its menu path (levels joined by '|') and its alias list (lower-case aliases joined by ','), each
ended by a 0 byte; an empty menu path ends the table. Rows come in the order of MENUS below.

Rows named in FIXED keep the lists given there. Every other row gets an alias made from its menu
path (without the top-level word, or with it when the short form is taken) and, until the table
holds TOTAL_ALIASES aliases, a second one: the last level of a deeper path, or the initials of its
words. The only
aliases that stand in two rows are those of SHARED; the script checks that, the counts and that
the menu paths are unique.

Run it after changing the table: python3 make_alias_table.py
"""
import os
import re

TOTAL_ROWS = 454
TOTAL_ALIASES = 754

FIXED = {
    'Draw|Line': 'line,l',
    'Draw|Polyline': 'pline,pl',
    'Draw|Rectangle': 'rectang,rec',
    'Draw|Circle|CenterAndPoint': 'circle,c',
    'Draw|Circle|Ellipse': 'ellipse,ellip,el',
    'Draw|Circle|RotatedEllipse': 'ellipse,el',
    'Draw|Arc|3Points': 'arc3pt,arc,a',
    'Draw|Text|MultiText': 'mtext,mt,t',
    'Draw|Text|Text': 'dtext,dt',
    'Draw|Hatches|CreateHatch': 'bhatch,bh,hatch,h',
    'Draw|Block|Make': 'createblock,block,b',
    'Format|MakeBlock': 'createblock,b,block',
    'Dimension|Orthogonal': 'dimlinear,dli,dim,dimlin',
    'Modify|Erase': 'erase,e',
    'Modify|Explode': 'explode,x',
    'Modify|Fillet': 'fillet,f',
    'Modify|Offset': 'offset,o',
    'Modify|Stretch': 'stretch,s',
    'Modify|Move': '_move',
    'Modify|Rotate': '_rotate',
    'Modify|Array|Mirror': 'mirror,mi',
    'Edit|Undo': 'undo,u',
    'Edit|Redo': 'redo',
    'Edit|_EditCancel': 'cancel',
    'Edit|Copy': 'copyclip',
    'Edit|Edit Tool': 'edittool,change,ch,pe,splineedit,spe',
    'Edit|SelectBy|_EditAddToSelectionByOrder':
        'select_the_next_object_in_draw_order_and_add_to_current_selection',
    'File|New': 'new',
    'File|Open': 'open',
    'File|Save': 'save',
    'File|Close': 'close',
    'File|Exit': 'exit,quit',
    'File|Print': 'print,plot',
    'Format|Layers': 'layers,la,las,lman',
    'Insert|Blocks': 'blocks,bedit,be',
    'Options|ProgramSetup': 'programsetup,options,op',
    'Tools|Options': 'programsetup,options,op',
    'Tools|Palettes|Bimerra Console': 'console,cli',
    'Tools|Palettes|SelectionInfo': 'selectinfo,selectioninfo,selinf,properties,mo,pr,props,list',
    'Tools|ZOZOzi': 'kvlspy',
    'View|Redraw': 'redraw,r',
    'View|Pan|VectorPan': 'vectorpan,pan,p',
    'View|Zoom|Extents': 'zoom_extents',
    # Pairs of commands that do the same thing under two menus share their aliases.
    'Modify|2D Boolean Operations|Add': '2dadd,2dbooleanadd',
    'Modify|2DBoolean|2DBooleanOperationAdd': '2dbooleanadd,2dadd',
    'Modify|2D Boolean Operations|Intersect': '2dint,2dbooleanintersect',
    'Modify|2DBoolean|2DBooleanOperationIntersect': '2dbooleanintersect,2dint',
    'Modify|2D Boolean Operations|Subtract': '2dsub,2dbooleansubtract',
    'Modify|2DBoolean|2DBooleanOperationSubtract': '2dbooleanoperationsubtract,2dsub',
    'Options|Grid': 'grid,gridsettings',
    'View|Display|Grid|Display': 'griddisplay,grid',
    'Format|PrintStyles': 'printstyle,pstyle',
    'Options|PrintStyles': 'printstyles,printstyle,pstyle',
    'Options|SpaceUnits': 'spaceunits,units,un',
    'Format|DrawingSetup': 'drawingsetup,units,un,spaceunits',
}

SHARED = {'2dadd', '2dbooleanadd', '2dbooleanintersect', '2dint', '2dsub', 'b', 'block', 'createblock',
          'el', 'ellipse', 'grid', 'op', 'options', 'printstyle', 'programsetup', 'pstyle',
          'spaceunits', 'un', 'units'}

MENUS = [
    ('Architecture', [
        'Wall',
    ]),
    ('Dimension', [
        'Angular', 'BaseLine', 'Continuous', 'Datum', 'Diameter', 'Incremental', 'Leader',
        'Orthogonal', 'Parallel', 'Quick', 'Radius', 'Rotated', 'Smart',
    ]),
    ('Draw', [
        'AcPolygon', 'Arc|3Points', 'Arc|CenterAndAngle', 'Arc|CenterAndChord',
        'Arc|CenterAndRadius', 'Arc|Concentric', 'Arc|DoublePoint', 'Arc|Elliptical',
        'Arc|EllipticalFixedRatio', 'Arc|Old|CenterAndPoint', 'Arc|Old|RotatedElliptical',
        'Arc|Old|TriplePoint123', 'Arc|Old|TriplePoint132', 'Arc|StartCenterAngle',
        'Arc|StartCenterChord', 'Arc|StartCenterEnd', 'Arc|StartEndAngle', 'Arc|StartEndDirection',
        'Arc|StartEndRadius', 'Arc|TanTo3Arcs', 'Arc|TanToArc', 'Arc|TanToEntities',
        'Arc|TanToLine', 'Arc|TanToTwoEntities', 'Arc|TriplePoint132', 'Block|Attdef', 'Block|Make',
        'Circle|2 Points', 'Circle|3 Points', 'Circle|CenterAndPoint', 'Circle|Concentric',
        'Circle|Ellipse', 'Circle|EllipseFixedRatio', 'Circle|Old|CenterAndPoint',
        'Circle|Old|Concentric', 'Circle|Old|DoublePoint', 'Circle|Old|TanTo3Arcs',
        'Circle|Old|TanToArc', 'Circle|Old|TanToEntities', 'Circle|Old|TanToLine',
        'Circle|Old|TriplePoint', 'Circle|RotatedEllipse', 'Circle|TanTanRadius',
        'Circle|TanTo3Arcs', 'Circle|TanToArc', 'Circle|TanToEntities', 'Circle|TanToLine',
        'Construction|AngularConstructionLine', 'Construction|AngularLine',
        'Construction|BisectionConstructionLine', 'Construction|CenterAndPointCircle',
        'Construction|ConstructionLine', 'Construction|DoublePointCircle',
        'Construction|HorizontalConstructionLine', 'Construction|HorizontalLine',
        'Construction|OffsetConstructionLine', 'Construction|Parallel',
        'Construction|Perpendicular', 'Construction|PerpendicularConstructionLine',
        'Construction|TriplePointCircle', 'Construction|VerticalConstructionLine',
        'Construction|VerticalLine', 'Curves|Bezier', 'Curves|ByControlPoints',
        'Curves|ByFitPoints', 'Curves|Sketch', 'DoubleLine|IrregularPolygon', 'DoubleLine|Parallel',
        'DoubleLine|Perpendicular', 'DoubleLine|Polygon', 'DoubleLine|Polyline',
        'DoubleLine|Rectangle', 'DoubleLine|RotatedRectangle', 'DoubleLine|Single', 'Ellipse|Arc',
        'Ellipse|AxisEnd', 'Ellipse|Center', 'Hatches|CreateHatch', 'Hatches|PickPoint Hatch',
        'Line', 'Line|IrregularPolygon', 'Line|Line2Arcs', 'Line|Old|Polyline',
        'Line|Old|Rectangle', 'Line|Old|RotatedRectangle', 'Line|Old|Single', 'Line|Parallel',
        'Line|Perpendicular', 'Line|Polygon', 'Line|TanArcPoint', 'Line|TanFromArc',
        'Line|TanToArc', 'MultiLine|IrregularPolygon', 'MultiLine|Parallel',
        'MultiLine|Perpendicular', 'MultiLine|Polygon', 'MultiLine|Polyline', 'MultiLine|Rectangle',
        'MultiLine|RotatedRectangle', 'MultiLine|Single', 'Point|Circle', 'Point|Cross',
        'Point|Dot', 'Point|Square', 'Point|Star', 'Polyline', 'Rectangle', 'Table', 'TableEx',
        'Text|MultiText', 'Text|Text',
    ]),
    ('Edit', [
        '_EditCancel', 'ACMove', 'ACopy', 'ACRotate', 'ACScale', 'ACSelect', 'Clear|All',
        'Clear|AllConstructions', 'Clear|Construction', 'Clear|Selection', 'Copy', 'Cut',
        'Edit Tool', 'Old|Select', 'Paste', 'PasteSpecial', 'Redo', 'SelectAll',
        'SelectBy|_EditAddToSelectionByOrder', 'SelectBy|_EditAddToSelectionByReverseOrder',
        'SelectBy|_EditFaceSelectionLevelDown', 'SelectBy|_EditFaceSelectionLevelUp',
        'SelectBy|_EditSelectByOrder', 'SelectBy|_EditSelectByOrderAndNodeEdit',
        'SelectBy|_EditSelectByReverseOrder', 'SelectBy|_EditSelectByReverseOrderAndNodeEdit',
        'SelectBy|Color', 'SelectBy|EntityType', 'SelectBy|Fence', 'SelectBy|Layer', 'Undo',
    ]),
    ('File', [
        'Close', 'DrawingProperties', 'Exit', 'New', 'Open', 'PageSetup', 'PageSetupWizard',
        'PartialLoad', 'PartialSave', 'Print', 'PrintPreview', 'PrintStyles', 'RecentFile', 'Save',
        'SaveAll', 'SaveAs', 'Send', 'UpdateDrawingThumbnail',
    ]),
    ('Format', [
        'AllLayers', 'CreatePTParametricSymbol', 'DrawingSetup', 'Layers', 'MakeBlock', 'MakeGroup',
        'Painter', 'PrintStyles', 'RelocateReferencePoint',
    ]),
    ('Hatches', [
        'Hatch',
    ]),
    ('Help', [
        'AboutACAD', 'ACADHelpTopics', 'ACADOnTheWeb|UpdateWebLinks', 'Keyboard', 'TipoftheDay',
    ]),
    ('Insert', [
        '<<OLEVERBSGOHERE>>', 'Blocks', 'File', 'Hyperlink', 'Layout|Delete', 'Layout|Duplicate',
        'Layout|Insert', 'Layout|Properties', 'Layout|Rename', 'Links', 'Obj', 'OLEObject',
        'RasterImageReference|AsObject',
    ]),
    ('Modes', [
        'CoordSystem|_ModesCoordinateSingleAbsolute', 'CoordSystem|_ModesCoordinateSinglePolar',
        'CoordSystem|_ModesCoordinateSingleRelative', 'CoordSystem|AbsoluteCoords',
        'CoordSystem|PolarCoords', 'CoordSystem|RelativeCoords', 'CoordSystem|RelocateOrigin',
        'LockXposition', 'LockYposition', 'Snaps|_ModesSnapSingle3DCenter',
        'Snaps|_ModesSnapSingleCenter', 'Snaps|_ModesSnapSingleDividePoint',
        'Snaps|_ModesSnapSingleGrid', 'Snaps|_ModesSnapSingleIntersection',
        'Snaps|_ModesSnapSingleMiddlePoint', 'Snaps|_ModesSnapSingleMirror',
        'Snaps|_ModesSnapSingleNearestOnGraphic', 'Snaps|_ModesSnapSingleNoSnap',
        'Snaps|_ModesSnapSingleQuadrantPoint', 'Snaps|_ModesSnapSingleRelocate',
        'Snaps|_ModesSnapSingleTangent', 'Snaps|_ModesSnapSingleVertex',
        'Snaps|ApparentIntersection', 'Snaps|Center', 'Snaps|CenterofExtents', 'Snaps|DividePoint',
        'Snaps|ExtendedOrtho', 'Snaps|Grid', 'Snaps|Intersection', 'Snaps|MiddlePoint',
        'Snaps|NearestOnGraphic', 'Snaps|NoSnap', 'Snaps|Opposite', 'Snaps|Ortho',
        'Snaps|QuadrantPoint', 'Snaps|ShowMagneticPoint', 'Snaps|Tangent', 'Snaps|Vertex',
        'Snaps|SnapOptions',
    ]),
    ('Modify', [
        'Offset', '2D Boolean Operations|Add', '2D Boolean Operations|Intersect',
        '2D Boolean Operations|Subtract', '2DAlign|AlongLine', '2DAlign|Bottom', '2DAlign|Center',
        '2DAlign|Left', '2DAlign|Middle', '2DAlign|Right', '2DAlign|Top',
        '2DBoolean|2DBooleanOperationAdd', '2DBoolean|2DBooleanOperationIntersect',
        '2DBoolean|2DBooleanOperationSubtract', '2DDistribute|Bottom', '2DDistribute|Center',
        '2DDistribute|Distance', '2DDistribute|Left', '2DDistribute|Middle', '2DDistribute|Right',
        '2DDistribute|Space', '2DDistribute|Top', '3DOperations|Align|AsmByAxis',
        '3DOperations|Align|AsmByEdge', '3DOperations|Align|AsmByFacet',
        '3DOperations|Align|AsmByPlane', '3DOperations|Align|AsmByVertex',
        '3DOperations|Align|SetAssemblyAxis', '3DOperations|Update Compound Profile',
        'ArcComplement', 'Array|Array', 'Array|FitArray', 'Array|FitLinear', 'Array|FitRadial',
        'Array|Linear', 'Array|Mirror', 'Array|Radial', 'Array|Vector', 'Chamfer|DistanceAngle',
        'Chamfer|DistanceDistance', 'Chamfer|LengthAngle', 'ChangeSpace', 'Converttocurve', 'Erase',
        'Explode', 'Fillet', 'Generic Transformation', 'Intersect2DoubleLines', 'Join Polyline',
        'LineLength', 'Meet2Lines', 'Move', 'MultiShrinkExtendLine', 'Object|<<OLEVERBSGOHERE>>',
        'Object|Links', 'ObjectTrim', 'ACTrim', 'Pick|Angle', 'Pick|AngleAndOffset', 'Pick|Circle',
        'Pick|ClosedPolyline', 'Pick|Dashes', 'Pick|Length', 'Pick|Line', 'Pick|Offset',
        'Pick|Point', 'Pick|SpaceLength', 'Properties', 'Rotate', 'Scale', 'ShrinkExtendLine',
        'Split', 'Stretch', 'Table', 'TMeet2DoubleLines',
    ]),
    ('Options', [
        'Angle', 'Auto_Naming', 'BackgroundColor', 'ColorPalette', 'Desktop', 'Display',
        'DrawingSetup', 'FileLocations', 'General', 'Grid', 'Preference', 'PrintStyles',
        'ProgramSetup', 'SpaceUnits', 'SymbolLibraries', 'Toolbars', 'WarningDialogs',
    ]),
    ('Tools', [
        '&Marvisto PrintSpace Maker|&Open ...', '&Marvisto PrintSpace Maker|&Setup', 'BlocksEditor',
        'BrushStyles', 'BrushStyles|GradientFillPathEdit', 'Customize', 'DrawOrder|BackOne',
        'DrawOrder|BringtoFront', 'DrawOrder|ForwardOne', 'DrawOrder|SendtoBack',
        'EditGroupContent', 'ExtractAttributes', 'FinishtoEditBlock', 'FinishtoEditGroup',
        'Inquiry|Measurement|Angle', 'Inquiry|Measurement|Area', 'Inquiry|Measurement|Coordinates',
        'Inquiry|Measurement|Distance', 'NewUCS|By 3 Points', 'NewUCS|By Entity',
        'NewUCS|By Z Axis', 'NewUCS|Origin', 'Options', 'Palettes|Bimerra Console',
        'Palettes|Blocks', 'Palettes|ColorsandBrushes', 'Palettes|Diagnostic',
        'Palettes|InternetPalette', 'Palettes|LibraryPalette', 'Palettes|MeasurementInfo',
        'Palettes|SelectionInfo', 'Palettes|Tools', 'Palettes|Variables', 'Print Style Manager',
        'QuickSelect', 'RefPoint', 'SpellChecker', 'SpellOptions', 'ZOZOzi', 'Trace|&Point',
        'Trace|&Rectangle', 'Workspace|Customize',
    ]),
    ('View', [
        '_ViewCalculatorClose', '_ViewCalculatorOpen', '_ViewCursorMoveDown', '_ViewCursorMoveLeft',
        '_ViewCursorMoveRight', '_ViewCursorMoveUp', '_ViewScrollDown', '_ViewScrollHome',
        '_ViewScrollLeft', '_ViewScrollRight', '_ViewScrollUp', '3DViews|Back', '3DViews|Bottom',
        '3DViews|Front', '3DViews|Left', '3DViews|NEIsometric', '3DViews|NWIsometric',
        '3DViews|PlanView|CurrentUCS', '3DViews|PlanView|WorldUCS', '3DViews|Right',
        '3DViews|SEIsometric', '3DViews|SWIsometric', '3DViews|Top', 'Aerial',
        'Display|Cursor|Aperture', 'Display|Cursor|Crosshairs', 'Display|Cursor|Isometric',
        'Display|Grid|Display', 'Display|Grid|Size*2', 'Display|Grid|Size2',
        'Display|UCSIcon|CurrentUCS', 'Display|UCSIcon|Properties', 'Display|UCSIcon|WorldUCS',
        'Display|UI|Background', 'Display|UI|InspectorBar', 'Display|UI|Margins',
        'Display|UI|Rulers', 'Display|UI|ScrollBars', 'Display|UI|StatusBar', 'Grid|SetOrigin',
        'ModelSpace', 'NamedViews|CreateView', 'NamedViews|NamedView', 'Pan|_ViewPanToCursor',
        'Pan|PanToPoint', 'Pan|VectorPan', 'Pick|Intersection', 'Pick|Point', 'Pick|Rectangle',
        'Redraw', 'Toolbars', 'Viewports|SpaceChange', 'Viewports|UpdateViewportBoundary',
        'Viewports|Viewport', 'VisualStyles|Wireframe', 'Walk|Examine', 'Walk|Roll', 'Walk|Slide',
        'Walk|Turn', 'Walk|Walk', 'Zoom|_UniformForAllViewByKey', 'Zoom|_ViewZoomInByCursor',
        'Zoom|_ViewZoomOutByCursor', 'Zoom|Extents', 'Zoom|FullView', 'Zoom|PreviousView',
        'Zoom|PrintedSize', 'Zoom|Selection', 'Zoom|Uniformforallviews', 'Zoom|Window',
        'Zoom|ZoomIn', 'Zoom|ZoomOut',
    ]),
    ('Window', [
        'ArrangeIcons', 'Cascade', 'CloseAll', 'NewWindow', 'Tile',
    ]),
    (None, [
        'GeometryAidsTool', 'SnapTool',
    ]),
]


def alias_name(text):
    """Lower case; '&', '<' and '>' dropped; other runs of non-alphanumerics become one '_'; a
    leading '_' of the text stays, other '_' at the ends go."""
    text = re.sub(r'[&<>]', '', text).lower()
    name = re.sub(r'[^a-z0-9]+', '_', text)
    lead = '_' if text.startswith('_') else ''
    return lead + name.strip('_')


def initials(levels):
    """The first letter of every word of the levels ("Dimension|BaseLine" gives "dbl")."""
    words = re.findall(r'[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+', ' '.join(levels))
    return ''.join(w[0] for w in words).lower()


def build_rows():
    paths = []
    for top, entries in MENUS:
        paths.extend(entry if top is None else top + '|' + entry for entry in entries)
    assert len(paths) == TOTAL_ROWS, len(paths)
    assert len({p.lower() for p in paths}) == len(paths), 'menu paths are not unique'
    assert set(FIXED) <= set(paths), set(FIXED) - set(paths)

    taken = {a for lst in FIXED.values() for a in lst.split(',')}
    lists = {}
    for path in paths:
        if path in FIXED:
            lists[path] = FIXED[path].split(',')
            continue
        levels = path.split('|')
        short = alias_name('_'.join(levels[1:]) if len(levels) > 1 else path)
        name = short if short and short not in taken else alias_name('_'.join(levels))
        assert name and name not in taken, path
        taken.add(name)
        lists[path] = [name]

    count = sum(len(v) for v in lists.values())
    # Second aliases: the last level of a deeper path, then the initials of the path's words.
    for make in (lambda levels: alias_name(levels[-1]) if len(levels) > 2 else '', initials):
        for path in paths:
            if count == TOTAL_ALIASES:
                break
            if path in FIXED or len(lists[path]) > 1:
                continue
            second = make(path.split('|'))
            if len(second) > 1 and second not in taken:
                taken.add(second)
                lists[path].append(second)
                count += 1
    assert count == TOTAL_ALIASES, count

    seen = {}
    for path in paths:
        for a in lists[path]:
            assert re.fullmatch(r'[a-z0-9_]+', a), a
            seen.setdefault(a, []).append(path)
    shared = {a for a, where in seen.items() if len(where) > 1}
    assert shared == SHARED, shared ^ SHARED
    assert all(len(seen[a]) == 2 for a in SHARED)
    return [(p, ','.join(lists[p])) for p in paths]


def main():
    data = bytearray()
    for path, aliases in build_rows():
        data += path.encode('cp1252') + b'\0' + aliases.encode('cp1252') + b'\0'
    data += b'\0'
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'kvlcmd_alias.dat')
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
