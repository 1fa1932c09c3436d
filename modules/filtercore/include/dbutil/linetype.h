// The framework's ten standard line types and the drawing names that go with them.
//
// The records live for the whole process and are shared by every filter object: InitLineTypeNames
// renames each one after the drawing's own line style with the same dash pattern, and nothing ever
// restores the standard names.
#pragma once

#include <afx.h>
#include <afxtempl.h>
#include <coredb.h>

// A named dash pattern: positive values are dashes, negative values gaps, 0 a dot, in drawing units
// at scale 1.
class CLineType {
public:
    static constexpr int kNameSize = 128;

    // Keeps `count` values of `dashes`, except for "CONTINUOUS", which never has any; the name is cut
    // to 127 characters.
    CLineType(int count, const double* dashes, const char* name);

    const char* GetName() const { return m_name; }
    const double* GetDashes() const { return m_dashes.GetData(); }
    int GetDashCount() const { return static_cast<int>(m_dashes.GetSize()); }

    // The name buffer (kNameSize characters), written by InitLineTypeNames.
    char* NameBuffer() { return m_name; }

private:
    CArray<double, double> m_dashes;
    char m_name[kNameSize];
};

// The number of standard line types and each of them in table order: CONTINUOUS, BORDER, CENTER,
// DASHDOT, DASHED, DIVIDE, DOT, HIDDEN, PHANTOM, DASH3DOT.
inline constexpr int kStandardLineTypeCount = 10;
CLineType& GetStandardLineType(int index);

CLineType& GetLineTypeContinuous();
CLineType& GetLineTypeBorder();
CLineType& GetLineTypeCenter();
CLineType& GetLineTypeDashDot();
CLineType& GetLineTypeDashed();
CLineType& GetLineTypeDivide();
CLineType& GetLineTypeDot();
CLineType& GetLineTypeHidden();

// Refreshes the module strings below from the host and the drawing, then gives every standard line
// type the name of the drawing's line style with exactly its pattern (at scale 1). A null drawing
// refreshes only the by-block line-style name.
void InitLineTypeNames(DrawingStruct* drawing);

// The line-style name given to blocks' default properties (host string 28760).
const char* GetByBlockLineStyleName();
// Names of entries 0 (no fill) and 1 (solid) of the last drawing's brush-style table.
const char* GetNoBrushName();
const char* GetSolidBrushName();
