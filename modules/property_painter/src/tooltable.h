// The property painter module's tool table: the fourteen tools in tool-index order (command id minus
// the library's first command id), the class each one makes, and the makers the table names.
#pragma once

#include <draggers/tooltable.h>

class EDBaseDragger;

// The tool indices.
enum PainterTool : int {
    kToolPainter = 0,
    kToolBrushEditor = 1,
    kToolPickPoint = 2,
    kToolPickAngle = 3,
    kToolPickOffset = 4,
    kToolPickAngleOffset = 5,
    kToolPickLength = 6,
    kToolPickSpaceLength = 7,
    kToolPickLine = 8,
    kToolPickCircle = 9,
    kToolPickClosedPolyline = 10,
    kToolPickDashes = 11,
    kToolPickFence = 12,
    kToolGradientPath = 13,
    kPainterToolCount = 14,
};

// Help ids of the tools' records (and of the painter and the brush editor while they run).
inline constexpr LONG kPainterHelpId = 100695;
inline constexpr LONG kBrushEditorHelpId = 100697;

// The property painter's dragger (propertypainter.cpp).
EDBaseDragger* NewPropertyPainterDragger();
