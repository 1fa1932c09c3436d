// The gradient page of the brush-style editor: edits a copy of a gradient-fill style's gradient data
// (type, fit and origin modes, focus scale, the points with their colours), writes it back to the
// working copy after every change, starts the pick tools that take the points from the drawing and
// the gradient path tool that shows them there.
#pragma once

#include "brushshared.h"
#include "otherpages.h"

#include <coredb.h>
#include <coredb/styles.h>

#include <afxwin.h>

#include <string>
#include <vector>

class CColorControl;

namespace gradientpage {

// Gradient types the page knows (0 to 6).
inline constexpr int kTypeCount = 7;
// The path tool's command name.
inline constexpr const char* kPathCommand = "#CMD_GBPATHEDIT";

// The closed polygon of `m` points (x, y pairs) is a contour a gradient can use: at least three
// points, no edge of length zero, no non-finite coordinate, no two edges that are not neighbours
// crossing each other, and every edge seen from the origin turning the same way.
bool IsValidContour(const double* xy, int m);

// The points 1 .. n - 1 of a custom gradient (xy holds all n points) with coordinate `axis` (0 x,
// 1 y) of point `index` replaced by `value`, moved so that their bounding box, taken with the origin,
// is centred on the origin: true when they still form a valid contour.
bool EditKeepsContour(const double* xy, int n, int index, int axis, double value);

// Moves the points 1 .. n - 1 by minus the centre of their bounding box.
void Recentre(double* xy, int n);

// A colour as the colour control shows it (0xRRGGBB) from one as the data hold it, and back.
inline DWORD SwapRedBlue(DWORD colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}
// New points' colours as stored, by index modulo 3.
inline constexpr DWORD kPalette[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};

// Writes `m` points (x, y pairs) into the block (a DBAPINewEx block that gdpIsGradientBrushDataValid
// accepts). When
// m differs from the block's count a new block of the host's size for m points is made (the header
// and the points that fit copied, the trailing 128 bytes moved to their new place) and the old one
// freed; the answer is the block that holds the points (null, with the old block kept, when m is
// outside 0 to 32767 or no block can be had). A point's colour is set when colours are not kept or
// the point is new: `colour`, or the palette's colour of its index when `colour` is -1.
void* SetPoints(void* block, const double* xy, int m, LONG colour, bool keepColours);

// The points of a block as x, y pairs of doubles.
std::vector<double> PointsOf(const void* block);

} // namespace gradientpage

class CEditGFillDlg : public CBrushKindPage {
public:
    CEditGFillDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing, HWND frame);
    ~CEditGFillDlg() override;

    // The working copy to edit (0: none, every control disabled). A style whose data are no whole
    // gradient block (gdpIsGradientBrushDataValid) is kept disabled.
    void SetStyle(LONG style);
    // Another drawing: drawing and table taken, no style.
    void SetDrawing(DrawingStruct* drawing);
    void StopPickTool();
    void StopPathTool();
    void StopTools() {
        StopPickTool();
        StopPathTool();
    }

    // The reactions to the module's codes while the page is the editor's active page.
    void OnToolLeft(const char* name);
    void OnPickCircle(double cx, double cy, double r);
    // `pairs` points of two doubles each.
    void OnPickValues(const double* values, int pairs);
    // Code 29 {target, action, index, x, y}.
    void OnGradientPath(const char* target, int action, int index, double x, double y);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Checks the field (the focus window of the page when null) as Enter or leaving it does: text
    // that is no finite number puts the stored value back with a beep, a value its rules reject shows
    // the rule's message and puts the stored value back. TRUE when it was one of the page's fields.
    BOOL ValidateField(HWND control);

    // The page's state, read by the tests.
    const GradientBrushHeader* Data() const { return static_cast<const GradientBrushHeader*>(m_data); }
    int DataSize() const { return m_dataSize; }
    int PointCount() const { return m_data ? Data()->count : 0; }
    // The point list shown (1030 or 1031).
    int CurrentListId() const;

    // Members, in order (after the page's own).
    LONG m_guard = 0;
    int m_enabled = 1;
    int m_multi = 0;
    void* m_data = nullptr;
    int m_dataSize = 0;
    CFont* m_font = nullptr;
    CColorControl* m_colour = nullptr;
    char m_pickCommand[kStyleNameSize] = {};
    int m_picking = 0;
    int m_path = 0;
    HWND m_frame = nullptr;
    char m_separator = '.';

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void FreeData();
    void EnableControls(int on);
    void FillModeLists();
    void FillPointList();
    void SelectPoint();
    void SelectPointIndex(int index);
    void EnablePointFields();
    void ApplyGradient();
    void StartPathTool();
    int CurrentEntry() const;
    int SelectedCount() const;
    LONG Type() const { return m_data ? Data()->type : -1; }
    // Replaces the data's points (see gradientpage::SetPoints); false when nothing changed.
    bool StorePoints(const double* xy, int m, LONG colour, bool keepColours);
    void ShowField(int id, int labelId, bool shown);
    void SelectItemData(int id, LONG value);
    void Message(UINT id);

    void OnTypeChanged();
    void OnFitModeChanged();
    void OnOriginModeChanged();
    void OnColourChanged();
    void OnDrawContour();
    void OnDrawPath();
    void OnCentreView();
    void OnPickButton();
};
