"""The contract of every member of the object model, generated from the registered type libraries:

1. an edit marks the drawing and is exactly one undo step (Undo gives back the whole dump taken before,
   Redo the dump taken after); a call that fails changes nothing and records nothing;
2. an object whose target is gone (deleted, its drawing closed, its Application ended) answers "Object
   no longer exists." to every member and changes nothing;
3. an object of another drawing is refused wherever an argument takes an object, naming the argument;
4. a value the drawing cannot hold (a string over its limit or holding a NUL, a number that is not
   finite or out of its type's range, a value of the wrong type) is refused naming the argument.

Every member of every registered interface is run on a fresh drawing with arguments made from its
parameter types. A member that cannot be run here at all is in EXCLUDED with its reason; a case that
fails today for a fault still open is in KNOWN with its cause, and a KNOWN case that passes fails the
test until it is taken out. The cases are split over shards (CONTRACT_SHARD=i/n), each a CTest entry.
"""

import math
import os
import sys
import zlib

import pytest

import contract
from conftest import register

GONE = "Object no longer exists."
NOT_IMPLEMENTED = 0x80004001  # a member the system does not implement takes nothing

# Members that cannot be run here at all, with the reason. Keys are (interface, member), the member as
# Member.key writes it ("Name" for a read or method, "Name=put" for a put).
EXCLUDED = {
    ("IApplication", "Quit"): "ends the Application every case runs in (the gone route 'quit' runs it)",
    ("IApplication", "MessageBox"): "waits for a user's answer",
    ("IApplication", "InputBox"): "waits for a user's answer",
    ("IApplication", "RunMacro"): "runs a script of the user's",
    ("IDrawing", "Close"): "ends the drawing the case runs on (the gone route 'closed' runs it)",
    ("IDrawing", "PrintOut"): "sends the drawing to a printer",
    ("IDrawing", "Send"): "sends the drawing by mail",
    ("Drawings", "Close"): "ends every drawing, the case's with them",
    ("Drawings", "Open"): "needs a drawing file; opening is the file tests' matter",
    ("IAppEvents", "*"): "an event interface: the host calls it, scripts implement it",
    ("IKorvanSmartTieServer", "*"): "implemented by a tie server outside the system; the drawing only calls it",
    ("IKorvanSmartTieServerEx", "*"): "implemented by a tie server outside the system; the drawing only calls it",
    ("Window", "*"): "no window to reach: the stand-in host has no windows (Windows(i) is not implemented)",
    ("KeyBinding", "*"): "no key binding to reach: KeyBindings(i) is not implemented",
    ("BrushPatterns", "*"): "no pattern list to reach: BrushStyle.Patterns is not implemented",
    ("IBrushPattern", "*"): "no pattern to reach: BrushStyle.Patterns is not implemented",
    ("_PlaneFigure", "*"): "a tool the host runs with its own pick loop; no drawing object reaches it",
    ("IInsertTolerance", "*"): "a tool the host runs with its own pick loop; no drawing object reaches it",
}

# Members check 1 does not apply to: they keep the history or the saved mark themselves.
NOT_EDITS = {
    ("IDrawing", "Undo"): "takes back a step: the history itself",
    ("IDrawing", "Redo"): "makes a step again: the history itself",
    ("IDrawing", "Saved=put"): "sets the saved mark itself",
    ("IDrawing", "Save"): "clears the saved mark",
    ("IDrawing", "SaveAs"): "clears the saved mark",
    ("IDrawing", "AddUndoRecord"): "opens an undo step of the script's",
    ("UndoRecord", "*"): "an undo step of the script's, open until it closes it",
    ("IDrawing", "UndoClear"): "forgets the history itself",
    ("IApplication", "Undo"): "takes back a step of the active drawing: the history itself",
    ("IApplication", "Redo"): "makes a step of the active drawing again: the history itself",
    ("IGlobal", "Undo"): "takes back a step of the active drawing: the history itself",
    ("IGlobal", "Redo"): "makes a step of the active drawing again: the history itself",
    ("IDrawing", "StartEditContent"): "opens a block or group for editing: a mode, not an edit",
    ("IDrawing", "EndEditContent"): "closes the editing of a block or group: a mode, not an edit",
    ("GraphicSets", "Add"): "a kept set is the script's: it marks the drawing and no undo step takes it back",
    ("GraphicSet", "Delete"): "a kept set is the script's: it marks the drawing and no undo step takes it back",
}

# Cases that fail today, keyed by (interface, member, check), with what the case found. The member "*"
# stands for the interface's members that fail the check (gone targets, where an interface fails as a
# whole). A key passing now fails the test ("passes now; remove it from KNOWN"). Checks: "edit" (1),
# "gone:deleted", "gone:closed", "gone:quit" (2), "other" (3), "text", "number", "type" (4).
KNOWN = {
    ('ApplicationOptions', 'CoordinateStyle', 'gone:quit'): "answers 'success'",
    ('ApplicationOptions', 'CoordinateStyle=put', 'gone:quit'): "answers 'success'",
    ('Block', '*', 'gone:closed'):
        "held past its target's end, 11 members answer other than gone: 'Unspecified error', 'Invalid pointer...",
    ('Block', '*', 'gone:deleted'):
        "held past its target's end, 14 members answer other than gone: 'Unspecified error', 'success'",
    ('Block', '*', 'gone:quit'):
        "held past its target's end, 11 members answer other than gone: 'Unspecified error', 'Invalid pointer...",
    ('Block', 'Anchor=put', 'other'): 'takes Anchor of another drawing',
    ('Block', 'AddAttributeDefinition', 'text'): 'takes a text of 70000 characters and keeps less',
    ('Blocks', 'AddXRef', 'edit'):
        'failed (the external reference x0 cannot be read: cannot find <folder>/out.gxd) yet marked it',
    ('Blocks', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('Blocks', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('Blocks', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('Blocks', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('Blocks', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('Blocks', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('Blocks', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('Blocks', 'AddXRef', 'text'):
        'refuses a text of 70000 characters without naming Name: 0x80040007 the external reference wwwwwwwwww...',
    ('BoundingBox', '*', 'gone:quit'):
        "held past its target's end, 9 members answer other than gone: 'success', 'One or more arguments are ...",
    ('BoundingBox', 'Inflate', 'number'): 'takes nan for InflateBy',
    ('BoundingBox', 'DirToNearestFace', 'other'): 'takes Vertex of another drawing',
    ('BrushStyle', '*', 'gone:closed'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('BrushStyle', '*', 'gone:quit'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('BrushStyles', '*', 'gone:closed'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('BrushStyles', '*', 'gone:quit'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('BrushStyles', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('CommandBar', '*', 'gone:quit'):
        "held past its target's end, 14 members answer other than gone: 'success', 'Unspecified error'",
    ('CommandBarControl', '*', 'gone:quit'):
        "held past its target's end, 20 members answer other than gone: 'success'",
    ('CommandBarControls', '*', 'gone:quit'):
        "held past its target's end, 5 members answer other than gone: 'success', 'One or more arguments are ...",
    ('CommandBars', '*', 'gone:quit'):
        "held past its target's end, 8 members answer other than gone: 'success', 'Unspecified error'",
    ('Drawings', '*', 'gone:quit'):
        "held past its target's end, 7 members answer other than gone: 'success', 'Array index is out of bounds.'",
    ('Filters', '*', 'gone:quit'):
        "held past its target's end, 7 members answer other than gone: 'success', 'Array index is out of bounds.'",
    ('GraphicSet', '*', 'gone:closed'):
        "held past its target's end, 46 members answer other than gone: 'Catastrophic failure', 'success'",
    ('GraphicSet', '*', 'gone:quit'):
        "held past its target's end, 46 members answer other than gone: 'Catastrophic failure', 'success'",
    ('GraphicSet', 'AddLinePerpendicular', 'number'): 'takes nan for X1',
    ('GraphicSet', 'Add', 'other'): 'takes Style of another drawing',
    ('GraphicSet', 'AddBlockInsertion', 'other'): 'takes Block of another drawing',
    ('GraphicSet', 'AddGraphic', 'other'): 'takes Graphic of another drawing',
    ('GraphicSet', 'AddLineParallel', 'other'): 'takes ParallelTo of another drawing',
    ('GraphicSet', 'AddLinePerpendicular', 'other'): 'takes PerpTo of another drawing',
    ('GraphicSet', 'Draw', 'other'): 'takes View of another drawing',
    ('GraphicSet', 'AddText', 'text'): 'takes a text of 70000 characters and keeps less',
    ('GraphicSets', '*', 'gone:closed'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('GraphicSets', '*', 'gone:quit'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('Filter', '*', 'gone:quit'): "held past its target's end, 19 members answer other than gone: 'success'",
    ('Graphics', 'MoveAbsolute', 'edit'): 'an edit that Undo does not take back whole',
    ('Graphics', 'RotateAxis', 'edit'): 'an edit that Undo does not take back whole',
    ('Graphics', 'Transform', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('Graphics', '*', 'gone:closed'):
        "held past its target's end, 56 members answer other than gone: 'Catastrophic failure', 'Unexpected i...",
    ('Graphics', '*', 'gone:deleted'):
        "held past its target's end, 56 members answer other than gone: 'Catastrophic failure', 'Unexpected i...",
    ('Graphics', '*', 'gone:quit'):
        "held past its target's end, 56 members answer other than gone: 'Catastrophic failure', 'Unexpected i...",
    ('Graphics', 'AddLinePerpendicular', 'number'): 'takes nan for X1',
    ('Graphics', 'MoveAbsolute', 'number'):
        'refuses nan without naming Y: 0x80070057 One or more arguments are invalid',
    ('Graphics', 'MoveRelative', 'number'):
        'refuses nan without naming Y: 0x80070057 One or more arguments are invalid',
    ('Graphics', 'RotateAxis', 'number'):
        'refuses nan without naming Angle: 0x80070057 One or more arguments are invalid',
    ('Graphics', 'Scale', 'number'):
        'refuses nan without naming XScale: 0x80070057 One or more arguments are invalid',
    ('Graphics', 'Add', 'other'): 'takes Style of another drawing',
    ('Graphics', 'AddBlockInsertion', 'other'): 'takes Block of another drawing',
    ('Graphics', 'AddGraphic', 'other'):
        'refuses without naming Graphic: The object cannot to be member of two collections.',
    ('Graphics', 'AddLineParallel', 'other'): 'takes ParallelTo of another drawing',
    ('Graphics', 'AddLinePerpendicular', 'other'): 'takes PerpTo of another drawing',
    ('Graphics', 'Draw', 'other'): 'refuses without naming View: Unexpected internal condition encountered.',
    ('Graphics', 'AddAttributeDefinition', 'text'): 'takes a text of 70000 characters and keeps less',
    ('Graphics', 'AddText', 'text'): 'takes a text of 70000 characters and keeps less',
    ('IApplication', '*', 'gone:quit'):
        "held past its target's end, 53 members answer other than gone: 'success', 'No active drawing found.'",
    ('IApplication', '_GDispatch', 'other'): 'takes ppGraphic of another drawing',
    ('IApplication', '_VDispatch', 'other'): 'refuses without naming ppView: One or more arguments are invalid',
    ('IApplication', 'CreateObject', 'text'):
        'refuses a text of 70000 characters without naming bstrProgID: 0x800401F3 CreateObject: Error 0x800401F3.',
    ('IApplication', 'ProfileName=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('ICamera', 'Application', 'gone:closed'): "answers 'success'",
    ('ICamera', 'Application', 'gone:quit'): "answers 'success'",
    ('ICamera', 'Orbit', 'number'): 'takes nan for Angle',
    ('ICamera', 'Pan', 'number'): 'takes nan for AngleRight',
    ('ICamera', 'PerspectiveAngle=put', 'number'): 'takes nan for PerspectiveAngle',
    ('ICamera', 'Rotate', 'number'): 'takes nan for Angle',
    ('ICamera', 'Slide', 'number'): 'takes nan for DistanceUp',
    ('ICamera', 'Tilt', 'number'): 'takes nan for AngleUp',
    ('ICamera', 'Track', 'number'): 'takes nan for DistanceForward',
    ('ICamera', 'Zoom', 'number'):
        'refuses nan without naming ZoomFactor: 0x80004005 Internal DBAPI failure. The view shows no part of ...',
    ('ICamera', 'CameraSetSpaceParameters', 'other'): 'takes pvPos of another drawing',
    ('ICamera', 'Direction=put', 'other'): 'takes Direction of another drawing',
    ('ICamera', 'Location=put', 'other'): 'takes Location of another drawing',
    ('ICamera', 'LookAt=put', 'other'): 'takes LookAt of another drawing',
    ('ICamera', 'Right=put', 'other'): 'takes Right of another drawing',
    ('ICamera', 'Up=put', 'other'): 'takes Up of another drawing',
    ('IDrawing', 'Application', 'gone:closed'): "answers 'success'",
    ('IDrawing', 'Application', 'gone:quit'): "answers 'success'",
    ('IGlobal', '*', 'gone:quit'):
        "held past its target's end, 18 members answer other than gone: 'success', 'Class not registered'",
    ('IGraphic', 'Close', 'edit'): 'an edit that does not mark the drawing',
    ('IGraphic', 'FixCS=put', 'edit'): 'an edit that does not mark the drawing',
    ('IGraphic', 'ID=put', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('IGraphic', 'RotateAxis', 'edit'): 'an edit that Undo does not take back whole',
    ('IGraphic', 'SendToBack', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('IGraphic', 'Transform', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('IGraphic', 'UCS=put', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('IGraphic', 'Application', 'gone:closed'): "answers 'success'",
    ('IGraphic', 'Nodes', 'gone:closed'): "answers 'Graphic object is invalid.'",
    ('IGraphic', 'Transform', 'gone:closed'): "answers 'Unexpected internal condition encountered.'",
    ('IGraphic', 'Application', 'gone:deleted'): "answers 'success'",
    ('IGraphic', 'Nodes', 'gone:deleted'): "answers 'Graphic object is invalid.'",
    ('IGraphic', 'Transform', 'gone:deleted'): "answers 'Unexpected internal condition encountered.'",
    ('IGraphic', 'Application', 'gone:quit'): "answers 'success'",
    ('IGraphic', 'Nodes', 'gone:quit'): "answers 'Graphic object is invalid.'",
    ('IGraphic', 'Transform', 'gone:quit'): "answers 'Unexpected internal condition encountered.'",
    ('IGraphic', 'GetDistance', 'number'): 'takes nan for X',
    ('IGraphic', 'MoveAbsolute', 'number'):
        'refuses nan without naming Y: 0x80070057 One or more arguments are invalid',
    ('IGraphic', 'MoveRelative', 'number'):
        'refuses nan without naming Y: 0x80070057 One or more arguments are invalid',
    ('IGraphic', 'RotateAxis', 'number'):
        'refuses nan without naming Angle: 0x80070057 One or more arguments are invalid',
    ('IGraphic', 'Scale', 'number'):
        'refuses nan without naming XScale: 0x80070057 One or more arguments are invalid',
    ('IGraphic', 'Block=put', 'other'): 'refuses without naming Block: One or more arguments are invalid',
    ('IGraphic', 'BrushStyle=put', 'other'): 'takes BrushStyle of another drawing',
    ('IGraphic', 'Draw', 'other'): 'refuses without naming View: Unexpected internal condition encountered.',
    ('IGraphic', 'Layer=put', 'other'): 'takes Layer of another drawing',
    ('IGraphic', 'LineStyle=put', 'other'): 'takes LineStyle of another drawing',
    ('IGraphic', 'Name=put', 'text'): 'takes a text of 70000 characters and keeps a text of 499 characters',
    ('IMatrix', '*', 'gone:quit'):
        "held past its target's end, 16 members answer other than gone: 'success', 'The parameter is incorrect.'",
    ('IVertex', 'ID=put', 'edit'): 'an edit that does not mark the drawing',
    ('IVertex', '*', 'gone:deleted'): "held past its target's end, 16 members answer other than gone: 'success'",
    ('IVertex', 'Application', 'gone:quit'): "answers 'success'",
    ('IVertex', 'Y=put', 'number'): 'refuses nan without naming Y: 0x80070057 One or more arguments are invalid',
    ('IVertex', 'Z=put', 'number'): 'refuses nan without naming Z: 0x80070057 One or more arguments are invalid',
    ('Layer', 'Clear', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('Layer', 'LineStyle=put', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('Layer', '*', 'gone:closed'):
        "held past its target's end, 34 members answer other than gone: 'Unexpected internal condition encoun...",
    ('Layer', '*', 'gone:deleted'):
        "held past its target's end, 72 members answer other than gone: 'success', 'Unspecified error'",
    ('Layer', '*', 'gone:quit'):
        "held past its target's end, 34 members answer other than gone: 'Unexpected internal condition encoun...",
    ('Layer', 'AddConstructionAngularLine', 'number'):
        'refuses nan without naming X0: 0x80004005 AddConstructionAngularLine: Unspecified error',
    ('Layer', 'AddConstructionCenterAndPointCircle', 'number'):
        'refuses nan without naming X0: 0x80004005 AddConstructionCenterAndPointCircle: Unspecified error',
    ('Layer', 'AddConstructionDoublePointCircle', 'number'):
        'refuses nan without naming X0: 0x80004005 AddConstructionDoublePointCircle: Unspecified error',
    ('Layer', 'AddConstructionHorizontalLine', 'number'):
        'refuses nan without naming X0: 0x80004005 AddConstructionHorizontalLine: Unspecified error',
    ('Layer', 'AddConstructionTriplePointCircle', 'number'):
        'refuses nan without naming X0: 0x80004005 AddConstructionTriplePointCircle: Unspecified error',
    ('Layer', 'AddConstructionVerticalLine', 'number'):
        'refuses nan without naming X0: 0x80004005 AddConstructionVerticalLine: Unspecified error',
    ('Layer', 'AddLinePerpendicular', 'number'): 'takes nan for X1',
    ('Layer', 'Width=put', 'number'): 'takes nan for Width',
    ('Layer', 'Add', 'other'): 'takes Style of another drawing',
    ('Layer', 'AddGraphic', 'other'): 'takes Graphic of another drawing',
    ('Layer', 'AddLineParallel', 'other'): 'takes ParallelTo of another drawing',
    ('Layer', 'AddLinePerpendicular', 'other'): 'takes PerpTo of another drawing',
    ('Layer', 'BrushStyle=put', 'other'): 'takes BrushStyle of another drawing',
    ('Layer', 'LineStyle=put', 'other'): 'takes LineStyle of another drawing',
    ('Layer', 'AddAttributeDefinition', 'text'): 'takes a text of 70000 characters and keeps less',
    ('Layer', 'AddText', 'text'): 'takes a text of 70000 characters and keeps less',
    ('Layer', 'Name=put', 'text'): 'takes a text of 70000 characters and keeps a text of 127 characters',
    ('Layers', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('Layers', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('Layers', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('Layers', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('Layers', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('Layers', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('Layers', 'Add', 'other'): 'takes LineStyle of another drawing',
    ('Layers', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('LayersSet', 'Clear', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('LayersSet', '*', 'gone:closed'):
        "held past its target's end, 10 members answer other than gone: 'Drawing object is invalid', 'Unspeci...",
    ('LayersSet', '*', 'gone:deleted'):
        "held past its target's end, 12 members answer other than gone: 'success', 'Element requested was not...",
    ('LayersSet', '*', 'gone:quit'):
        "held past its target's end, 10 members answer other than gone: 'Drawing object is invalid', 'Unspeci...",
    ('LayersSet', 'Activate', 'other'): 'takes View of another drawing',
    ('LayersSet', 'AddLayer', 'text'):
        'refuses a text of 70000 characters without naming Name: 0x8002000B Element requested was not found i...',
    ('LayersSets', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('LayersSets', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('LayersSets', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('LayersSets', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('LayersSets', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('LayersSets', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('LayersSets', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('LineStyle', '*', 'gone:closed'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('LineStyle', '*', 'gone:quit'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('LineStyles', '*', 'gone:closed'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Input parameter ...",
    ('LineStyles', '*', 'gone:quit'):
        "held past its target's end, 4 members answer other than gone: 'Unspecified error', 'Input parameter ...",
    ('LineStyles', 'Add', 'text'):
        'refuses a text of 70000 characters without naming Name: 0x80020005 Input parameter type mismatch.',
    ('Macro', 'Path=put', 'edit'): 'an edit that does not mark the drawing',
    ('Macro', '*', 'gone:closed'):
        "held past its target's end, 5 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('Macro', '*', 'gone:quit'):
        "held past its target's end, 5 members answer other than gone: 'Unspecified error', 'Unexpected inter...",
    ('Macro', 'Name=put', 'text'): 'takes a text of 70000 characters and keeps a text of 127 characters',
    ('Macro', 'Path=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('Macros', 'Add', 'edit'): 'an edit that does not mark the drawing',
    ('Macros', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('Macros', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('Macros', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('Macros', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('Macros', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('Macros', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('Macros', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('NamedColor', '*', 'gone:quit'):
        "held past its target's end, 22 members answer other than gone: 'success', 'Unspecified error'",
    ('NamedColor', 'Name=put', 'text'): 'takes a text of 70000 characters and keeps a text of 127 characters',
    ('NamedColors', '*', 'gone:quit'): "held past its target's end, 8 members answer other than gone: 'success'",
    ('NamedColors', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('NamedUCS', 'Activate', 'gone:closed'): "answers 'Unspecified error'",
    ('NamedUCS', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('NamedUCS', 'Activate', 'gone:quit'): "answers 'Unspecified error'",
    ('NamedUCS', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('NamedUCS', 'Name=put', 'text'): 'takes a text of 70000 characters and keeps a text of 127 characters',
    ('NamedUCSs', 'Add', 'edit'): 'an edit that does not mark the drawing',
    ('NamedUCSs', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('NamedUCSs', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('NamedUCSs', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('NamedUCSs', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('NamedUCSs', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('NamedView', '*', 'gone:closed'):
        "held past its target's end, 5 members answer other than gone: 'Unspecified error', 'Drawing object i...",
    ('NamedView', '*', 'gone:deleted'):
        "held past its target's end, 9 members answer other than gone: 'success', 'Unable to allocate memory ...",
    ('NamedView', '*', 'gone:quit'):
        "held past its target's end, 5 members answer other than gone: 'Unspecified error', 'Drawing object i...",
    ('NamedViews', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('NamedViews', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('NamedViews', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('NamedViews', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('NamedViews', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('NamedViews', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('NamedViews', 'Add', 'number'): 'takes nan for XMin',
    ('NamedViews', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('PageSetup', 'SheetOrientation=put', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('PageSetup', '*', 'gone:closed'): "held past its target's end, 29 members answer other than gone: 'success'",
    ('PageSetup', '*', 'gone:quit'): "held past its target's end, 29 members answer other than gone: 'success'",
    ('PageSetup', 'BottomMargin=put', 'number'):
        'refuses nan without naming BottomMargin: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'LeftMargin=put', 'number'):
        'refuses nan without naming LeftMargin: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'PrinterHeight=put', 'number'):
        'refuses nan without naming PrinterHeight: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'PrinterWidth=put', 'number'):
        'refuses nan without naming PrinterWidth: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'RightMargin=put', 'number'):
        'refuses nan without naming RightMargin: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'SheetHeight=put', 'number'):
        'refuses nan without naming SheetHeight: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'SheetWidth=put', 'number'):
        'refuses nan without naming SheetWidth: 0x80070057 One or more arguments are invalid',
    ('PageSetup', 'TopMargin=put', 'number'):
        'refuses nan without naming TopMargin: 0x80070057 One or more arguments are invalid',
    ('PickEntry', '*', 'gone:closed'):
        "held past its target's end, 8 members answer other than gone: 'success', 'Unexpected internal condit...",
    ('PickEntry', '*', 'gone:quit'):
        "held past its target's end, 8 members answer other than gone: 'success', 'Unexpected internal condit...",
    ('PickResult', '*', 'gone:closed'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('PickResult', '*', 'gone:quit'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('Properties', 'Application', 'gone:deleted'): "answers 'success'",
    ('Properties', 'Parent', 'gone:deleted'): "answers 'success'",
    ('Properties', 'Application', 'gone:quit'): "answers 'success'",
    ('Properties', 'Parent', 'gone:quit'): "answers 'success'",
    ('Properties', 'Add', 'text'): 'takes a text of 70000 characters and keeps less',
    ('Property', 'Delete', 'edit'): 'failed (Internal DBAPI failure.) yet marked it',
    ('Property', '*', 'gone:deleted'):
        "held past its target's end, 5 members answer other than gone: 'success', 'Method not supported.'",
    ('Property', '*', 'gone:quit'):
        "held past its target's end, 5 members answer other than gone: 'success', 'Method not supported.'",
    ('RegenMethod', '*', 'gone:quit'):
        "held past its target's end, 7 members answer other than gone: 'success', 'Unspecified error'",
    ('RegenMethods', '*', 'gone:quit'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('Selection', 'Clear', 'edit'): 'changes nothing the dump reads yet marks the drawing',
    ('Selection', '*', 'gone:closed'):
        "held past its target's end, 18 members answer other than gone: 'Unexpected internal condition encoun...",
    ('Selection', '*', 'gone:quit'):
        "held past its target's end, 18 members answer other than gone: 'Unexpected internal condition encoun...",
    ('Selection', 'Add', 'other'): 'takes Style of another drawing',
    ('Selection', 'AddGraphic', 'other'):
        'refuses without naming Graphic: The object cannot to be member of two collections.',
    ('Selection', 'Draw', 'other'): 'refuses without naming View: Unspecified error',
    ('Style', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('Style', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('Style', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('Style', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('Styles', 'Application', 'gone:closed'): "answers 'Unspecified error'",
    ('Styles', 'Parent', 'gone:closed'): "answers 'Unspecified error'",
    ('Styles', '_NewEnum', 'gone:closed'): "answers 'success'",
    ('Styles', 'Application', 'gone:quit'): "answers 'Unspecified error'",
    ('Styles', 'Parent', 'gone:quit'): "answers 'Unspecified error'",
    ('Styles', '_NewEnum', 'gone:quit'): "answers 'success'",
    ('Tie', '*', 'gone:closed'): "held past its target's end, 8 members answer other than gone: 'No Tie'",
    ('Tie', '*', 'gone:quit'): "held past its target's end, 8 members answer other than gone: 'No Tie'",
    ('Tie', 'Priority=put', 'number'): 'refuses nan without naming Priority: 0x80040007 No Tie',
    ('TieMethod', '*', 'gone:quit'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('TieMethods', '*', 'gone:quit'): "held past its target's end, 7 members answer other than gone: 'success'",
    ('TieSet', 'Delete', 'edit'): 'an edit that does not mark the drawing',
    ('TieSet', '*', 'gone:closed'):
        "held past its target's end, 13 members answer other than gone: 'No Drawing', 'Parameter not optional.'",
    ('TieSet', '*', 'gone:quit'):
        "held past its target's end, 13 members answer other than gone: 'No Drawing', 'Parameter not optional.'",
    ('TieSet', 'AddTie', 'number'):
        'refuses nan without naming Priority: 0x80070057 One or more arguments are invalid',
    ('TieSets', 'Add', 'edit'): 'an edit that does not mark the drawing',
    ('TieSets', '*', 'gone:closed'): "held past its target's end, 8 members answer other than gone: 'No Drawing'",
    ('TieSets', '*', 'gone:quit'): "held past its target's end, 8 members answer other than gone: 'No Drawing'",
    ('TieSets', 'Add', 'other'): 'takes pIGr1 of another drawing',
    ('Tool', '*', 'gone:quit'): "held past its target's end, 22 members answer other than gone: 'success'",
    ('Tool', 'Category=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('Tool', 'CommandName=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('Tool', 'MenuText=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('Tool', 'Prompt=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('Tool', 'TooltipText=put', 'text'): "takes 'ab\\x00cd' and keeps 'ab'",
    ('Tools', '*', 'gone:quit'): "held past its target's end, 5 members answer other than gone: 'success'",
    ('UndoRecord', '*', 'gone:closed'):
        "held past its target's end, 12 members answer other than gone: 'UndoRecord object is invalid.', 'suc...",
    ('UndoRecord', '*', 'gone:quit'):
        "held past its target's end, 12 members answer other than gone: 'UndoRecord object is invalid.', 'suc...",
    ('UndoRecord', 'AddGraphic', 'other'):
        'refuses without naming Graphic: Only top-Level garphic can be added to UndoRecord.',
    ('UndoRecord', 'AddGraphicForModify', 'other'):
        'refuses without naming Graphic: Only top-Level garphic can be added to UndoRecord.',
    ('UndoRecord', 'DeleteGraphic', 'other'):
        'refuses without naming Graphic: Only top-Level garphic can be added to UndoRecord.',
    ('UndoRecord', 'MenuText=put', 'text'): 'takes a text of 70000 characters and keeps a text of 63 characters',
    ('Vertices', 'UseWorldCS=put', 'edit'): 'an edit that does not mark the drawing',
    ('Vertices', '*', 'gone:deleted'):
        "held past its target's end, 6 members answer other than gone: 'success', 'Invalid pointer supplied f...",
    ('Vertices', '*', 'gone:quit'):
        "held past its target's end, 6 members answer other than gone: 'success', 'Invalid pointer supplied f...",
    ('Vertices', 'AddVertex', 'other'): 'takes Vertex of another drawing',
    ('View', '*', 'gone:closed'):
        "held past its target's end, 5 members answer other than gone: 'success', 'Operation aborted'",
    ('View', '*', 'gone:deleted'):
        "held past its target's end, 5 members answer other than gone: 'success', 'Operation aborted'",
    ('View', '*', 'gone:quit'):
        "held past its target's end, 5 members answer other than gone: 'success', 'Operation aborted'",
    ('View', 'DragOutline', 'number'):
        'refuses nan without naming XScreen: 0x80070057 DragOutline: The parameter is incorrect.',
    ('View', 'InvalidateScreenRect', 'number'):
        'refuses nan without naming Left: 0x80070057 InvalidateScreenRect: The parameter is incorrect.',
    ('View', 'InvalidateViewRect', 'number'):
        'refuses nan without naming Left: 0x80070057 InvalidateViewRect: The parameter is incorrect.',
    ('View', 'PickPoint', 'number'): 'takes nan for X',
    ('View', 'PickRect', 'number'): 'takes nan for Left',
    ('View', 'RotateDragOutline', 'number'):
        'refuses nan without naming Angle: 0x80004005 RotateDragOutline: Unspecified error',
    ('View', 'ScreenHeight=put', 'number'): 'takes 0.12345678901234566 and keeps 0.0',
    ('View', 'ScreenLeft=put', 'number'): 'takes 0.12345678901234566 and keeps 0.0',
    ('View', 'ScreenToView', 'number'): 'takes nan for XScreen',
    ('View', 'ScreenTop=put', 'number'): 'takes 0.12345678901234566 and keeps 0.0',
    ('View', 'ScreenWidth=put', 'number'): 'takes 0.12345678901234566 and keeps 0.0',
    ('View', 'ViewHeight=put', 'number'): 'takes nan for ViewHeight',
    ('View', 'ViewLeft=put', 'number'): 'takes nan for ViewLeft',
    ('View', 'ViewToScreen', 'number'): 'takes nan for XView',
    ('View', 'ViewToWorld', 'number'): 'takes nan for XView',
    ('View', 'ViewTop=put', 'number'): 'takes nan for ViewTop',
    ('View', 'ViewWidth=put', 'number'): 'takes nan for ViewWidth',
    ('View', 'WorldToView', 'number'): 'takes nan for XWorld',
    ('View', '_PickPoint', 'number'): 'takes nan for X',
    ('View', '_PickRect', 'number'): 'takes nan for Left',
    ('Views', '*', 'gone:closed'):
        "held past its target's end, 9 members answer other than gone: 'success', 'Array index is out of bounds.'",
    ('Views', '*', 'gone:quit'):
        "held past its target's end, 9 members answer other than gone: 'success', 'Array index is out of bounds.'",
}

# How a fresh drawing's scene reaches an object of each interface (evaluated in the scene's names).
REACH = {
    "IApplication": "app",
    "IDrawing": "d",
    "Drawings": "app.Drawings",
    "Graphics": "d.Graphics",
    "IGraphic": "line",
    "Vertices": "line.Vertices",
    "IVertex": "line.Vertices(1)",
    "Layers": "d.Layers",
    "Layer": "d.Layers('W')",
    "Blocks": "d.Blocks",
    "Block": "d.Blocks('B')",
    "NamedViews": "d.NamedViews",
    "NamedView": "d.NamedViews('NV')",
    "LineStyles": "d.LineStyles",
    "LineStyle": "d.LineStyles('LS')",
    "BrushStyles": "d.BrushStyles",
    "BrushStyle": "d.BrushStyles('BS')",
    "Properties": "line.Properties",
    "Property": "line.Properties('PenColor')",
    "PageSetup": "d.PageSetup",
    "Views": "d.Views",
    "View": "d.Views(0)",
    "ICamera": "d.Views(0).Camera",
    "GraphicSets": "d.GraphicSets",
    "GraphicSet": "d.GraphicSets('S')",
    "Selection": "d.Selection",
    "IMatrix": "gxcom.CreateObject('ZEMOGX.Matrix')",
    "BoundingBox": "line.CalcBoundingBox()",
    "Styles": "d.Styles",
    "Style": "d.Styles(0)",
    "LayersSets": "d.LayersSets",
    "LayersSet": "d.LayersSets.Add('LSET')",
    "UndoRecord": "d.AddUndoRecord('U')",
    "Macros": "d.Macros",
    "Macro": "d.Macros.Add('M', 'm.py')",
    "IGlobal": "app",  # the Application answers both
    "ApplicationOptions": "app.Options",
    "Tools": "app.Tools",
    "Tool": "app.Tools(0)",
    "Windows": "app.Windows",
    "Window": None,
    "CommandBars": "app.CommandBars",
    "CommandBar": "app.CommandBars(0)",
    "CommandBarControls": "app.CommandBars(0).Controls",
    "CommandBarControl": "app.CommandBars(0).Controls(0)",
    "KeyBindings": "app.KeyBindings",
    "KeyBinding": None,
    "Filters": "app.Filters",
    "Filter": "app.Filters(0)",
    "NamedColors": "app.NamedColors",
    "NamedColor": "app.NamedColors(0)",
    "RegenMethods": "app.RegenMethods",
    "RegenMethod": "app.RegenMethods(0)",
    "BrushPatterns": None,
    "IBrushPattern": None,
    "PickResult": "d.Views(0).PickPoint(0.5, 0.5)",
    "PickEntry": "d.Views(0).PickPoint(0.5, 0.5)(0)",
    "TieMethods": "app.TieMethods",
    "TieMethod": "app.TieMethods(0)",
    "TieSets": "d.TieSets",
    "TieSet": "d.TieSets.Add('TestTies', line, text, 0, 0)",
    "Tie": "d.TieSets.Add('TestTies', line, text, 0, 0)(0)",
    "NamedUCSs": "d.NamedUCSs",
    "NamedUCS": "d.NamedUCSs.Add('U')",
    "DrawingOptions": None,  # declared without members
    "IGrid": None,
    "Tables": None,
    "AddIns": None,
    "ScaleSystems": None,
    "ApplicationCallbacks": None,
    "GraphicCallbacks": None,
}

# What the dump of a drawing walks into: its content. Selections, views, the sets a script keeps and
# the links to the Application are not content.
DUMP_INTO = {"Graphics", "Layers", "Blocks", "LineStyles", "BrushStyles", "NamedViews", "PageSetup",
             "Properties", "Vertices", "Attributes", "LayersSets", "Macros", "NamedUCSs", "TieSets"}
DUMP_SKIP = {"Saved", "Selected", "Application", "Parent", "Drawing", "Index"}


# ---- the library ------------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def home(tmp_path_factory):
    """A home with the system's modules and the tests' tie server (no tie method comes with the system)."""
    import gxcom

    home = tmp_path_factory.mktemp("home")
    register(home)
    server = os.environ.get("GXTIE_TEST_SERVER", "")
    if os.path.exists(server):
        register(home, server)
    else:
        # Without it the ties have no method: only a local run may go without them.
        assert os.environ.get("CI") != "true", "the tests' tie server is missing"
        for name in ("TieMethod", "TieSet", "Tie"):
            REACH[name] = None
    gxcom.init(home=str(home))
    return home


@pytest.fixture(scope="module")
def model(home):
    libraries, interfaces, enums = contract.load(home)
    return libraries, {i.name: i for i in interfaces}, enums


@pytest.fixture(scope="module")
def gx(home):
    import gxcom

    return gxcom


# ---- a fresh scene ----------------------------------------------------------------------------------

def scene(gxcom, app):
    """A drawing holding one of each kind of thing the members act on, saved."""
    d = app.Drawings.Add()
    ns = {"gxcom": gxcom, "app": app, "d": d}
    ns["line"] = d.Graphics.AddLineSingle(0, 0, 0, 4, 3, 0)
    ns["line"].Vertices.Add(6, 0, 0)
    ns["arc"] = d.Graphics.AddArcCenterAndPoint(10, 0, 0, 12, 0, 0, 0, 1.5)
    ns["text"] = d.Graphics.AddText("label", 0, 5, 0, 1)
    d.Layers.Add("W")
    d.Layers.Add("Gone")
    ns["line"].Select()
    d.Graphics.CreateBlock("B")
    d.UnselectAll()
    ns["arc"].Select()
    d.Graphics.CreateBlock("Unused")
    d.UnselectAll()
    d.Graphics.AddBlockInsertion("B", 20, 0, 0)
    d.NamedViews.Add("NV", 0, 0, 10, 10)
    d.LineStyles.Add("LS", [0.5, -0.25])
    d.BrushStyles.Add("BS", 4)
    d.GraphicSets.Add("S")
    d.Saved = True
    return ns


def reach(ns, interface):
    return eval(REACH[interface], ns)


# ---- arguments from types ---------------------------------------------------------------------------

OBJECT_TYPES = {"IGraphic": "line", "Layer": "d.Layers('W')", "Block": "d.Blocks('B')", "View": "d.Views(0)",
                "Style": "d.Styles(0)", "LineStyle": "d.LineStyles('LS')", "BrushStyle": "d.BrushStyles('BS')",
                "IDrawing": "d", "IMatrix": "gxcom.CreateObject('ZEMOGX.Matrix')", "IDispatch": "line",
                "IVertex": "line.Vertices(1)", "GraphicSet": "d.GraphicSets('S')", "NamedView": "d.NamedViews('NV')"}


def base_type(t):
    return t.rstrip("*")


def argument(param, index, ns, enums, folder):
    """A value of the parameter's type that the member can take."""
    t = base_type(param.type)
    if t in ("double", "float", "DATE"):
        return 1.0 + 0.75 * index
    if t in ("long", "short", "int", "INT", "unsignedlong", "unsignedshort", "ZEMO_COLOR", "CY"):
        return 1
    if t in ("VARIANT_BOOL", "ZEMO_BOOL"):
        return True
    if t == "BSTR":
        lowered = param.name.lower()
        if "file" in lowered or "path" in lowered:
            return os.path.join(folder, "out.gxd")
        return "x%d" % index
    if t in enums:
        return enums[t][0] if enums[t] else 0
    if t in OBJECT_TYPES:
        return eval(OBJECT_TYPES[t], ns)
    if t == "VARIANT":
        lowered = param.name.lower()
        if "index" in lowered or lowered == "item":
            return 0
        return 1
    return None


def arguments(member, ns, enums, folder):
    """The positional arguments of a call: the required parameters' values, out parameters by reference;
    optional ones left out."""
    import gxcom

    args = []
    for k, p in enumerate(member.params):
        if p.type.startswith("SAFEARRAY") and "vararg" in p.flags:
            break
        if p.optional:
            break
        if p.out_only:
            args.append(gxcom.Ref())
            continue
        value = argument(p, k, ns, enums, folder)
        args.append(gxcom.Ref(value) if "out" in p.flags else value)
    return args


def changed(value):
    """A value of the same type as the one read, other than it: what a put sets to make an edit."""
    if isinstance(value, bool):
        return not value
    if isinstance(value, int):
        return value + 1
    if isinstance(value, float):
        return value + 0.5
    if isinstance(value, str):
        return value + "x"
    return None


def put_value(member, obj, args):
    """The arguments of a put, its value other than the property holds now where it reads."""
    import gxcom

    if member.kind != "put" or not args or isinstance(args[-1], gxcom.Dispatch):
        return args
    try:
        now = getattr(obj, member.name)
    except (gxcom.ComError, AttributeError):
        return args
    other = changed(now)
    return args if other is None else args[:-1] + [other]


def call(member, obj, args):
    """Runs the member; answers None when it succeeds, else the ComError."""
    import gxcom

    try:
        if member.kind == "get":
            if args:
                getattr(obj, member.name)(*args)
            else:
                getattr(obj, member.name)
        elif member.kind == "put":
            setattr(obj, member.name, args[-1] if args else None)
        elif member.kind == "putref":
            gxcom.setref(obj, member.name, args[-1] if args else None)
        else:
            getattr(obj, member.name)(*args)
        return None
    except gxcom.ComError as e:
        return e


# ---- the dump ---------------------------------------------------------------------------------------

def dump(obj, interfaces, name="IDrawing", depth=0, out=None):
    """What a drawing holds, read through every property without arguments: scalars as they read,
    content objects walked into, collections item by item."""
    import gxcom

    out = [] if out is None else out
    interface = interfaces.get(name)
    if interface is None or depth > 5:
        return out
    for m in interface.members:
        if m.kind != "get" or m.params or m.name in DUMP_SKIP or m.name.startswith("_"):
            continue
        t = base_type(m.result)
        scalar = t not in interfaces and t not in ("IDispatch", "IUnknown", "VARIANT")
        if not scalar and m.name not in DUMP_INTO and t != "VARIANT":
            continue
        try:
            value = getattr(obj, m.name)
        except gxcom.ComError as e:
            out.append("%s%s !%08x" % ("  " * depth, m.name, e.hresult))
            continue
        except AttributeError:
            continue
        if isinstance(value, gxcom.Dispatch):
            if m.name in DUMP_INTO:
                out.append("%s%s:" % ("  " * depth, m.name))
                dump(value, interfaces, t if t in interfaces else m.name, depth + 1, out)
            continue
        out.append("%s%s %r" % ("  " * depth, m.name, value))
    item = next((m for m in interface.members if m.name == "Item" and m.kind == "get"), None)
    if item is not None and any(m.name == "_NewEnum" for m in interface.members):
        try:
            for k, x in enumerate(obj):
                out.append("%s[%d]" % ("  " * depth, k))
                dump(x, interfaces, base_type(item.result), depth + 1, out)
        except gxcom.ComError as e:
            out.append("%s[] !%08x" % ("  " * depth, e.hresult))
    return out


# ---- the cases --------------------------------------------------------------------------------------

def shard_of(key):
    spec = os.environ.get("CONTRACT_SHARD", "0/1")
    index, count = (int(x) for x in spec.split("/"))
    return zlib.crc32(repr(key).encode()) % count == index


def shard_key(key):
    """What chooses the shard of a case: its member, or for the gone routes the interface and route."""
    interface, member, check = key
    if check == "gone:deleted":
        return (interface, check)
    if check.startswith("gone:"):
        return ("*", check)
    return (interface, member)


def members(interfaces, excluded_seen):
    for interface in interfaces.values():
        for m in interface.members:
            if (m.interface, "*") in EXCLUDED or m.key in EXCLUDED:
                excluded_seen.add((m.interface, "*") if (m.interface, "*") in EXCLUDED else m.key)
                continue
            yield interface, m


class Results:
    def __init__(self):
        self.failures = {}  # (interface, member, check) -> what
        self.cases = 0

    def check(self, key, check, ok, what):
        self.cases += 1
        if not ok:
            self.failures.setdefault((key[0], key[1], check), what)


EDITING = ("put", "putref", "method")


def edit_case(gx, app, interfaces, enums, m, folder, results):
    """Check 1: on a fresh scene, a mark edit first (a layer), then the member."""
    ns = scene(gx, app)
    d = ns["d"]
    try:
        obj = reach(ns, m.interface)
        args = arguments(m, ns, enums, folder)
    except gx.ComError:
        d.Close(False)
        return
    before_mark = dump(d, interfaces)
    d.Layers.Add("Mark")
    d.Saved = True
    args = put_value(m, obj, args)
    d.Saved = True
    before = dump(d, interfaces)
    failure = call(m, obj, args)
    after = dump(d, interfaces)
    saved = d.Saved
    if failure is not None:
        d.Undo()
        results.check(m.key, "edit", after == before and saved and dump(d, interfaces) == before_mark,
                      "failed (%s) yet %s" % (failure.description, "changed the drawing" if after != before
                                              else "marked it" if not saved else "recorded an undo step"))
    elif after != before:
        undone = d.Undo()
        back = dump(d, interfaces)
        d.Redo()
        again = dump(d, interfaces)
        results.check(m.key, "edit", not saved and back == before and again == after,
                      "an edit that %s" % ("does not mark the drawing" if saved else
                                           "Undo does not take back whole" if back != before else
                                           "Redo does not make again"))
    else:
        d.Undo()
        results.check(m.key, "edit", saved and dump(d, interfaces) == before_mark,
                      "changes nothing the dump reads yet %s" % ("marks the drawing" if not saved
                                                                 else "records an undo step"))
    try:
        d.Close(False)
    except gx.ComError:
        pass


# ---- check 2: gone targets ---------------------------------------------------------------------------

# How a held object loses its target: (interface, what is held, how it goes). The closed drawing and the
# ended Application take every object reached from them.
DELETED = [
    ("IGraphic", "line", "obj.Delete()"),
    ("Graphics", "line.Graphics", "line.Delete()"),
    ("Vertices", "line.Vertices", "line.Delete()"),
    ("IVertex", "line.Vertices(2)", "obj.Delete()"),
    ("IVertex", "line.Vertices(1)", "line.Delete()"),
    ("Properties", "line.Properties", "line.Delete()"),
    ("Property", "line.Properties('PenColor')", "line.Delete()"),
    ("Layer", "d.Layers('Gone')", "obj.Delete()"),
    ("Block", "d.Blocks('Unused')", "obj.Delete()"),
    ("NamedView", "d.NamedViews('NV')", "obj.Delete()"),
    ("LineStyle", "d.LineStyles('LS')", "obj.Delete()"),
    ("BrushStyle", "d.BrushStyles('BS')", "obj.Delete()"),
    ("LayersSet", "d.LayersSets.Add('LSET')", "obj.Delete()"),
    ("View", "d.Views.Add()", "obj.Delete()"),
]


def gone_answers(gx, interfaces, enums, held, folder, results, route, d=None):
    """Every member of each held object answers that its target is gone; with a live drawing, the
    drawing stays as it was."""
    for interface, obj, ns in held:
        before = dump(d, interfaces) if d is not None else None
        for m in interfaces[interface].members:
            if m.key in EXCLUDED or (m.interface, "*") in EXCLUDED:
                continue
            try:
                args = arguments(m, ns, enums, folder)
            except gx.ComError:
                args = [None] * len([p for p in m.params if not p.optional])
            failure = call(m, obj, args)
            if failure is not None and failure.hresult == NOT_IMPLEMENTED:
                continue
            results.check(m.key, "gone:" + route, failure is not None and failure.description.startswith(GONE),
                          "answers %r" % (failure.description if failure else "success"))
        if d is not None:
            results.check((interface, "(its members)"), "gone:" + route, dump(d, interfaces) == before and d.Saved,
                          "the drawing changed through a gone object")


def gone_cases(gx, interfaces, enums, folder, results, selected):
    app = gx.CreateObject("ZEMOGX.Application")
    for interface, hold, kill in DELETED:
        if not selected((interface, "gone:deleted")):
            continue
        ns = scene(gx, app)
        obj = eval(hold, ns)
        try:
            exec(kill, dict(ns, obj=obj))
        except gx.ComError as e:
            # A deletion the system does not implement leaves nothing gone.
            assert e.hresult == NOT_IMPLEMENTED, "%s: %s" % (kill, e)
            ns["d"].Close(False)
            continue
        ns["d"].Saved = True
        gone_answers(gx, interfaces, enums, [(interface, obj, ns)], folder, results, "deleted", ns["d"])
        ns["d"].Close(False)
    for route in ("closed", "quit"):
        if not selected(("*", "gone:" + route)):
            continue
        ns = scene(gx, app)
        held = []
        for interface, how in REACH.items():
            if how is None or interface not in interfaces or (interface, "*") in EXCLUDED:
                continue
            if route == "closed" and not ("d." in how or how in ("d", "line")):
                continue
            try:
                held.append((interface, reach(ns, interface), ns))
            except gx.ComError:
                pass
        if route == "closed":
            ns["d"].Close(False)
        else:
            app.Quit()
        gone_answers(gx, interfaces, enums, held, folder, results, route)
    try:
        app.Quit()
    except gx.ComError:
        pass


# ---- check 3: objects of another drawing --------------------------------------------------------------

# Parameters of type VARIANT that take an object, by name, with the interface they take.
OBJECT_VARIANTS = {"Layer": "Layer", "Block": "Block", "View": "View", "Style": "Style", "LineStyle": "LineStyle",
                   "BrushStyle": "BrushStyle", "Graphic": "IGraphic"}
DRAWING_OBJECTS = {"IGraphic", "Layer", "Block", "View", "Style", "LineStyle", "BrushStyle", "IVertex",
                   "GraphicSet", "NamedView"}


def object_params(m):
    """The parameters of the member that take an object of a drawing: (index, name, interface)."""
    out = []
    for k, p in enumerate(m.params):
        t = base_type(p.type)
        name = m.name if m.kind in ("put", "putref") else p.name
        if t in DRAWING_OBJECTS:
            out.append((k, name, t))
        elif t == "VARIANT" and name in OBJECT_VARIANTS:
            out.append((k, name, OBJECT_VARIANTS[name]))
    return out


def names(failure, name):
    text = (str(failure) + " " + failure.description).lower()
    return name.lower() in text


def other_drawing_case(gx, app, interfaces, enums, m, folder, results):
    for k, name, interface in object_params(m):
        ns, other = scene(gx, app), scene(gx, app)
        d = ns["d"]
        try:
            obj = reach(ns, m.interface)
            args = arguments(m, ns, enums, folder)
            while len(args) <= k:
                args.append(argument(m.params[len(args)], len(args), ns, enums, folder))
            args[k] = eval(OBJECT_TYPES[interface], other)
        except gx.ComError:
            d.Close(False)
            other["d"].Close(False)
            continue
        before = dump(d, interfaces)
        failure = call(m, obj, args)
        if failure is not None and failure.hresult == NOT_IMPLEMENTED:
            d.Close(False)
            other["d"].Close(False)
            continue
        results.check(m.key, "other", failure is not None and names(failure, name) and
                      dump(d, interfaces) == before,
                      "takes %s of another drawing" % name if failure is None else
                      "refuses without naming %s: %s" % (name, failure.description))
        d.Close(False)
        other["d"].Close(False)


# ---- check 4: values the drawing cannot hold -----------------------------------------------------------

LONG_TEXT = "w" * 70000
NUL_TEXT = "ab\x00cd"
INTEGERS = {"long": 2 ** 31, "short": 2 ** 15, "int": 2 ** 31}


def stores_text(m):
    return m.kind == "put" or m.name.startswith(("Add", "Create", "Rename", "TextSet"))


def value_cases(m, drawing_bound):
    """(check, parameter index, its name, the value, whether a taken value must read back whole): texts
    where a member keeps them; numbers where they enter a drawing, every parameter not finite, the first
    also out of its type's range and of the wrong type."""
    out, first = [], True
    for k, p in enumerate(m.params):
        if p.optional or p.out_only:
            break
        t = base_type(p.type)
        name = m.name if m.kind == "put" else p.name
        if t == "BSTR" and stores_text(m):
            out += [("text", k, name, LONG_TEXT, True), ("text", k, name, NUL_TEXT, True)]
        if not drawing_bound or t not in ("double", "float") and t not in INTEGERS:
            continue
        if t in ("double", "float"):
            out.append(("number", k, name, math.nan, False))
            if first:
                out += [("number", k, name, v, False) for v in (math.inf, -math.inf)]
            if m.kind == "put":
                out += [("number", k, name, 1.7976931348623157e308, True), ("number", k, name, 0.12345678901234566, True)]
        else:
            out.append(("number", k, name, INTEGERS[t], False))
            if first:
                out.append(("number", k, name, -INTEGERS[t] - 1, False))
        if first:
            out.append(("type", k, name, "abc", False))
        first = False
    return out


def shown(value):
    if isinstance(value, str) and len(value) > 20:
        return "a text of %d characters" % len(value)
    return repr(value)


def value_case(gx, app, interfaces, enums, m, folder, results):
    cases = value_cases(m, drawing_bound(m.interface))
    if not cases:
        return
    ns = scene(gx, app)
    d = ns["d"]
    try:
        obj = reach(ns, m.interface)
        args = arguments(m, ns, enums, folder)
    except gx.ComError:
        d.Close(False)
        return
    for check, k, name, value, whole in cases:
        given = list(args)
        given[k] = value
        d.Saved = True
        failure = call(m, obj, given)
        if failure is not None and failure.hresult == NOT_IMPLEMENTED:
            continue
        if failure is not None:
            results.check(m.key, check, names(failure, name) and d.Saved,
                          "refuses %s without naming %s: %s" % (shown(value), name, failure))
        elif not whole:
            results.check(m.key, check, False, "takes %s for %s" % (shown(value), name))
        elif m.kind == "put":
            try:
                kept = getattr(obj, m.name)
            except gx.ComError as e:
                kept = "unreadable (%s)" % e.description
            results.check(m.key, check, kept == value, "takes %s and keeps %s" % (shown(value), shown(kept)))
        else:
            text = "\n".join(dump(d, interfaces))
            results.check(m.key, check, repr(value)[1:-1] in text, "takes %s and keeps less" % shown(value))
    try:
        d.Close(False)
    except gx.ComError:
        pass


def drawing_bound(interface):
    how = REACH.get(interface) or ""
    return how == "d" or how.startswith(("d.", "line"))


# ---- the test ------------------------------------------------------------------------------------------

def test_the_contract_of_every_member(gx, model, tmp_path, capsys, monkeypatch):
    libraries, interfaces, enums = model
    # Members that write files by a name write them here.
    monkeypatch.chdir(tmp_path)
    unreached = sorted(name for name in interfaces if name not in REACH and not interfaces[name].events
                       and (name, "*") not in EXCLUDED)
    assert not unreached, "interfaces no scene reaches; add them to REACH or EXCLUDED: %s" % unreached
    results, excluded_seen = Results(), set()
    folder = str(tmp_path)
    app = gx.CreateObject("ZEMOGX.Application")
    for interface, m in members(interfaces, excluded_seen):
        if REACH.get(m.interface) is None or not shard_of(m.key):
            continue
        if m.kind in EDITING and m.key not in NOT_EDITS and (m.interface, "*") not in NOT_EDITS:
            edit_case(gx, app, interfaces, enums, m, folder, results)
        if m.kind in EDITING or m.params:
            other_drawing_case(gx, app, interfaces, enums, m, folder, results)
            value_case(gx, app, interfaces, enums, m, folder, results)
    app.Quit()
    gone_cases(gx, interfaces, enums, folder, results, shard_of)
    known = {k for k in KNOWN if shard_of(shard_key(k))}
    # A key with the member "*" stands for every member of the interface failing that check.
    failing = set(results.failures) | {(i, "*", c) for i, m, c in results.failures}
    stale = sorted(k for k in known if k not in failing)
    new = {k: v for k, v in results.failures.items() if k not in KNOWN and (k[0], "*", k[2]) not in KNOWN}
    with capsys.disabled():
        print("\ncontract: %d libraries, %d interfaces, %d members, %d cases, %d exclusions, %d known" % (
            len(libraries), len(interfaces), sum(len(i.members) for i in interfaces.values()), results.cases,
            len(EXCLUDED) + len(NOT_EDITS), len(KNOWN)))
        for k in stale:
            print("    %r,  # passes now; remove it from KNOWN" % (k,))
        for k, v in sorted(new.items()):
            print("    %r: %r," % (k, v))
    assert not stale, "passes now; remove it from KNOWN: %s" % stale
    assert not new, "%d cases break the contract" % len(new)
