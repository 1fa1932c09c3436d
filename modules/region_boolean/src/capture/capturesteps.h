// The steps of a figure capture, each on the object model: gathering the pieces of a graphic into the
// pick set, the pen-run chaining and the outline copies that make new pieces, the readers that turn a
// piece into a contour, and the checks of the figure's contours.
#pragma once

#include "capture.h"

#include <optional>
#include <string_view>

namespace regionbool {

// The outcome of a test whose evaluation reads the object model: false, true, or failed. A failed
// evaluation runs the step the test guards, as a true one does.
enum class Test : uint8_t { No, Yes, Failed };
inline bool Runs(Test t) { return t != Test::No; }

// Beeps, shows text `textId` with the caption, and marks the pick refused.
void RefuseCapture(ToolState& tool, int32_t textId);
// The same with a fixed text and the fixed caption.
void RefuseCaptureFixed(ToolState& tool, const char16_t* text);

// The graphic set "PickGraphics" of tool.ActiveDrawing.
HRESULT PickSetOf(ToolState& tool, CComPtr<GraphicSet>& pickSet);

// Checks `graphic`'s kind, layer and thickness and fills the pick set with its pieces. False after a
// refusal, and when the graphic's kind or children cannot be read (silently).
bool CollectPieces(ToolState& tool, IGraphic* graphic, GraphicSet* pickSet);

// Splits the pen runs of `graphic`'s vertices into polylines of the pick set, chaining a run that
// starts where another ended. A failing call ends it; the polylines made so far stay.
void ChainPenRuns(ToolState& tool, IGraphic* graphic, GraphicSet* pickSet);

// A new polyline of the pick set through all vertices of `source`.
void CopyOpenOutline(ToolState& tool, IGraphic* source, GraphicSet* pickSet);
// New polylines of the pick set along the pen-down runs of `source` from vertex `start` (0 or 1); with
// start 0 the last vertex is never copied, with start 1 the first is never copied and the last ends
// the last polyline.
void CopyClosedOutline(ToolState& tool, IGraphic* source, int32_t start, GraphicSet* pickSet);

// One piece into one contour, by the piece's Type: "CIRCLE", "KVW30CURVE", "GRAPHIC", "KVW50Polyline";
// any other kind answers true and leaves the contour alone. False after a refusal (open contour) or a
// failure.
bool ContourFromPiece(ToolState& tool, IGraphic* piece, Contour& contour);
bool ContourFromGraphic(ToolState& tool, IGraphic* piece, Contour& contour);
bool ContourFromCurve(ToolState& tool, IGraphic* piece, Contour& contour);
bool ContourFromPolylineObject(ToolState& tool, IGraphic* piece, Contour& contour);
bool ContourFromCircle(ToolState& tool, IGraphic* piece, Contour& contour);

// A circle or an ellipse becomes this many chords at equal steps of its parameter: enough that no
// chord strays from the curve by more than 100·Epsilon (the tool's width of touching figures) or a
// millionth of the major radius r, whichever is larger; a multiple of four, at least 40, at most 4096.
constexpr double kChordStrayOfTolerance = 100;
constexpr double kChordStrayOfRadius = 1e-6;
constexpr int32_t kMinChords = 40;
constexpr int32_t kMaxChords = 4096;
int32_t CircleChordCount(double r, double eps);

// The checks of a figure's contours (buffer[0] the first piece): none may cross itself twice or
// another; with holes, none may lie apart; the contour enclosing the others becomes the outer one.
// On success the figure is written; false after a refusal.
bool CheckFigure(ToolState& tool, std::vector<Contour>& buffer, int32_t pieces, FigureSlot into);

// ---- object-model helpers ----------------------------------------------------------------------------

VARIANT MissingArg();
// The graphic's Type text.
HRESULT KindOf(IGraphic* graphic, std::u16string& kind);
// The number of the graphic's children, and child `index`.
HRESULT ChildCount(IGraphic* graphic, LONG& count);
HRESULT ChildAt(IGraphic* graphic, LONG index, CComPtr<IGraphic>& child);
// The value of the graphic's property `name`.
HRESULT GraphicPropertyValue(IGraphic* graphic, const char16_t* name, CComVariant& value);
// Whether a value read with `hr` is the text `text` (exactly); a value that is no text fails the
// comparison, an empty value is the empty text.
Test TextTest(HRESULT hr, const VARIANT& value, std::u16string_view text);
// Whether the graphic's Type is `kind`; whether its property `name` reads `text`.
Test KindTest(IGraphic* graphic, std::u16string_view kind);
Test PropertyTextTest(IGraphic* graphic, const char16_t* name, std::u16string_view text);
// A new polyline (type 11) of the pick set.
HRESULT NewPiece(GraphicSet* pickSet, CComPtr<IGraphic>& piece);
// Appends (x, y, 0) to the polyline's vertices; the new vertex in `added`.
HRESULT AppendVertex(Vertices* vertices, double x, double y, CComPtr<IVertex>& added);

} // namespace regionbool
