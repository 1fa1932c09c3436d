// The parts of the importer's own V7 reader that stand apart from the importer: the element cursor
// over the loader's tree, the line-style names, the process-wide pattern names, and the plane and
// dimension geometry the converters share (elements found by their ids: v7/isffassoc.h).
#pragma once

#include "v7/dgnloader.h"
#include "v7/isffassoc.h"
#include "v7/isffdim.h"

#include "geometry/matrix.h"

#include <afx.h>
#include <coredb.h>

#include <cstdint>

class CBrushedPropertyGr;
class CDimension3D;
class CPropertyGr;

// Lengths and components at most this far from 0 count as 0 for the reader.
inline constexpr double kV7Tiny = 1e-7;

// The pen every graphic of the reader starts from: colour by layer (-3), "CONTINUOUS", width 0,
// layer "0", scale system 2, visible; and with it the brush without a name, colour -5, winding 1.
CPropertyGr V7DefaultPen();
CBrushedPropertyGr V7DefaultProperties();

// A walk over one element list. Next hands out the node at the cursor and moves on; GetCurrent is
// the node Next gave last; ExpandCurrent moves that node's components into the list right after it,
// where the cursor then stands.
class CIsffNodeCursor {
public:
    explicit CIsffNodeCursor(CIsffNodeList& list) : m_list(&list), m_next(list.begin()), m_current(list.end()) {}

    BOOL AtEnd() const { return m_next == m_list->end(); }
    // The node at the cursor (null at the end), which becomes the current one.
    CIsffNode* Next();
    // Null before the first Next.
    CIsffNode* GetCurrent() const { return m_current == m_list->end() ? nullptr : &*m_current; }
    // The current node's components follow it as elements of this list (the node keeps none); the
    // cursor moves to the first of them. Nothing for a node without components.
    void ExpandCurrent();

private:
    CIsffNodeList* m_list;
    CIsffNodeList::iterator m_next;
    CIsffNodeList::iterator m_current;
};

// The name of the framework's standard line type of a DGN line-style code: 0 "CONTINUOUS", 1 "DOT",
// 2 "DASHED", 3 "BORDER", 4 "DASHDOT", 5 "HIDDEN", 6 "DIVIDE", 7 "CENTER" (each as the drawing names
// that pattern); any other code the continuous one.
const char* GetDgnLineStyleName(int code);

// The names of imported hatch patterns: one printf pattern ("DGN_Pattern %d", loaded by every
// import) and a counter that starts at 0 when the module loads and only counts up.
class CDgnPatternNames {
public:
    static CDgnPatternNames& Get();

    void SetFormat(const CString& format) { m_format = format; }
    const CString& GetFormat() const { return m_format; }
    // The pattern formatted with the counter, which then counts on; names the brush table already
    // holds are passed over, so that a new pattern never takes an old pattern's style.
    CString Next(TableStruct* brushStyles);

private:
    CString m_format;
    int m_counter = 0;
};

// The plane of a run of points, which it moves into that plane: null when there is no point; else,
// when the points lie in one plane (within 0.0001), the frame that puts the plane's points back in
// place, with every point moved into the frame (z = 0); when they do not, an empty matrix and the
// points as they were. One point, or only equal ones, gives a lift to the first point's z; two
// distinct points a vertical plane through them (a horizontal one for a vertical line).
CHMatrix PlaneMatrixOfPoints(CVertex* first, CVertex* end);

// The unit vector perpendicular to `v` in the plane of the view `view` (world to view), pointing to
// the view's positive y: the text direction of a leader that ends along `v`.
CVertex LeaderTextDirection(const CVertex& v, const CHMatrix& view);

// The host terminator style of a V7 terminator code with the dimension's terminator size and fill:
// 1 (arrow) an arrow style by fill and proportions, 2 style 10, 3 and 4 style 11, others 0.
int MapTerminatorStyle(int code, const CIsffDimension& dimension);

// Prefix and suffix of a host dimension from the dimension's text i: the text before a '*' the prefix,
// after it the suffix; without a '*' the whole text is the prefix. An empty text sets nothing.
void SetDimensionText(const CIsffDimension& dimension, int i, CDimension3D& host);
