/*
 * Edits the gradient of one brush style on a dialog page. SetStyle copies the style's data block
 * into m_data; the type, mode, colour and point controls, the typed values and the values sent
 * back by drawing tools change that copy. ApplyGradient then writes it to the style table,
 * refreshes the preview and sends a notice. Point 0 of a custom gradient is its centre and the
 * others form a contour relative to it, which the geometry helpers check and centre. The page runs
 * a path tool and a pick tool, and the path tool gives way while a pick is on.
 */
#include "gradientpage.h"

#include "brusheditor.h"
#include "resource.h"

#include <coredb/geometry.h>
#include <hostapp.h>
#include <hostframe.h>
#include <intlsupport.h>
#include <proppages.h>
#include <tooldefs.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace gradientpage {

// Limit below which IsValidContour takes two edges as parallel, and an edge's x extent as too
// small to divide by.
constexpr double kParallel = 1e-8;
constexpr double kZeroFloat = 1e-7;
// The header keeps the point count in a SHORT, so a larger count could not be stored.
constexpr int kMaxPoints = 32767;

// Accepts a closed ring of m points, given without a repeated last point, when no two edges that
// are not neighbours meet and the whole ring turns one way round the origin. The second condition
// makes the result depend on position, so callers pass coordinates relative to the gradient's
// centre.
bool IsValidContour(const double* xy, int m) {
    if (!xy || m < 3) return false;
    struct Edge {
        double x, y, dx, dy, nx, ny, c;
    };
    std::vector<Edge> edges(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        // The last point joins back to the first, so a ring of m points has m edges.
        const int k = i + 1 == m ? 0 : i + 1;
        Edge& e = edges[size_t(i)];
        e.x = xy[2 * i];
        e.y = xy[2 * i + 1];
        e.dx = xy[2 * k] - e.x;
        e.dy = xy[2 * k + 1] - e.y;
        const double length = std::hypot(e.dx, e.dy);
        // An edge of no length has no direction, and a coordinate that is no number has no place.
        if (!(length > 0) || !std::isfinite(length) || !std::isfinite(e.x) || !std::isfinite(e.y)) return false;
        // The unit normal and c give the edge's line as nx*x + ny*y + c = 0, which the crossing
        // test below solves for the other edge.
        e.nx = e.dy / length;
        e.ny = -e.dx / length;
        e.c = -(e.nx * e.x + e.ny * e.y);
    }
    for (int i = 0; i < m; ++i) {
        const Edge& a = edges[size_t(i)];
        // Neighbouring edges share an end point and would count as crossing, so j starts two
        // further on; the first and last edges are neighbours too and are skipped below. A
        // triangle therefore has no pair to test.
        for (int j = i + 2; j < m; ++j) {
            if (i == 0 && j == m - 1) continue;
            const Edge& b = edges[size_t(j)];
            const double denominator = a.nx * b.dx + a.ny * b.dy;
            if (std::fabs(denominator) < kParallel) continue;
            // t is the place along b where it meets a's line, s the place of that point along a;
            // the edges meet when both lie in 0..1. For the bow tie (0,0), (2,2), (2,0), (0,2),
            // edges 0 and 2 give t = 0.5 and s = 0.5, so the ring is refused. Dividing by a.dy
            // when a.dx is tiny keeps s defined for upright edges.
            const double t = -(a.nx * b.x + a.ny * b.y + a.c) / denominator;
            const double s = std::fabs(a.dx) >= kParallel ? (t * b.dx + b.x - a.x) / a.dx : (t * b.dy + b.y - a.y) / a.dy;
            if (s >= 0 && s <= 1 && t >= 0 && t <= 1) return false;
        }
    }
    int negative = 0, positive = 0;
    for (const Edge& e : edges) {
        const double qx = e.x + e.dx, qy = e.y + e.dy;
        // d is twice the signed area of the triangle made by the origin and the edge, so its sign
        // tells which way the edge runs round the origin; zero counts as positive. A square of
        // corners (±1, ±1) gives one sign throughout. Moved 3 to the right, its top edge from
        // (4,1) to (2,1) gives 2 and its left edge from (2,1) to (2,-1) gives -4, and it is
        // refused.
        const double d = ((e.x + qx) / 2) * (qy - e.y) + ((e.y + qy) / 2) * (e.x - qx);
        if (d < 0) ++negative;
        else ++positive;
    }
    return negative == 0 || positive == 0;
}

namespace {

// Moves points [first, n) by minus the centre of their bounding box, the box started at (x0, y0).
void CentreBox(double* xy, int first, int n, double x0, double y0) {
    // The starting point counts as part of the box. Points (2,0) and (4,2) started at (0,0) have
    // the centre (2,1), but started at (2,0) they have (3,1).
    double left = x0, right = x0, bottom = y0, top = y0;
    for (int i = first; i < n; ++i) {
        left = std::min(left, xy[2 * i]);
        right = std::max(right, xy[2 * i]);
        bottom = std::min(bottom, xy[2 * i + 1]);
        top = std::max(top, xy[2 * i + 1]);
    }
    const double cx = (left + right) / 2, cy = (bottom + top) / 2;
    for (int i = first; i < n; ++i) {
        xy[2 * i] -= cx;
        xy[2 * i + 1] -= cy;
    }
}

} // namespace

// Tries one coordinate on a copy, so a refused value never reaches the stored points. The contour
// is tested from point 1 on, after centring; an edit of point 0 moves the centre alone and leaves
// the tested contour as it was. Axis 0 is x, anything else y.
bool EditKeepsContour(const double* xy, int n, int index, int axis, double value) {
    if (n < 1) return false;
    std::vector<double> points(xy, xy + 2 * size_t(n));
    if (index >= 0 && index < n) points[2 * size_t(index) + size_t(axis != 0)] = value;
    CentreBox(points.data(), 1, n, 0.0, 0.0);
    return IsValidContour(points.data() + 2, n - 1);
}

// Shifts the contour so that its bounding box is centred on the origin, and leaves point 0, the
// centre, where it is. The box starts at the first contour point, hence the need for two points.
void Recentre(double* xy, int n) {
    if (n < 2) return;
    CentreBox(xy, 1, n, xy[2], xy[3]);
}

// Widens the stored floats into x, y pairs, point 0 first; a null block gives an empty vector. The
// const_cast is there for the accessor's parameter, and the points are just read.
std::vector<double> PointsOf(const void* block) {
    std::vector<double> xy;
    if (!block) return xy;
    const int n = static_cast<const GradientBrushHeader*>(block)->count;
    const auto* points = GradientBrushPoints(const_cast<void*>(block));
    xy.reserve(2 * size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        xy.push_back(points[i].x);
        xy.push_back(points[i].y);
    }
    return xy;
}

// Returns the block that holds the points, which is a new one when the count changes; the old one
// is then freed, so the caller must replace its pointer and drop point pointers taken earlier.
// Null means failure, with the old block unchanged and still the caller's.
void* SetPoints(void* block, const double* xy, int m, LONG colour, bool keepColours) {
    if (!block || m < 0 || m > kMaxPoints) return nullptr;
    auto* header = static_cast<GradientBrushHeader*>(block);
    const int oldCount = header->count;
    if (m != oldCount) {
        const bool trailer = (header->flags & GRADIENT_FLAG_TRAILER) != 0;
        const int oldSize = gdpGetGradBrushDataStructSize(block, 0) - (trailer ? kGradientBrushTrailerSize : 0);
        const int oldTrailer = gdpGetGradBrushDataStructSize(block, 1);
        // The size function reads the count from the header, so the new count is written to the
        // old block first. The copy below carries it into the new block, and a failed allocation
        // puts the old count back.
        header->count = SHORT(m);
        const int newSize = gdpGetGradBrushDataStructSize(block, 0);
        void* grown = newSize > 0 ? DBAPINewEx(size_t(newSize)) : nullptr;
        if (!grown) {
            header->count = SHORT(oldCount);
            return nullptr;
        }
        std::memset(grown, 0, size_t(newSize));
        std::memcpy(grown, block, size_t(std::min(newSize, oldSize)));
        // The trailer lies behind the points, so its offset moves with the count. It is left out
        // of oldSize and copied on its own to the new offset.
        if (trailer) {
            const int newTrailer = gdpGetGradBrushDataStructSize(grown, 1);
            std::memcpy(static_cast<BYTE*>(grown) + newTrailer, static_cast<const BYTE*>(block) + oldTrailer,
                        kGradientBrushTrailerSize);
        }
        DBAPIDisposeEx(block);
        block = grown;
    }
    GradientBrushPoint* points = GradientBrushPoints(block);
    for (int i = 0; i < m; ++i) {
        points[i].x = float(xy[2 * i]);
        points[i].y = float(xy[2 * i + 1]);
        // With keepColours, just the points beyond the old count get a colour. Growing from 3 to 5
        // points with colour -1 gives points 3 and 4 the palette entries 0 and 1.
        if (!keepColours || i >= oldCount) points[i].colour = colour == -1 ? kPalette[i % 3] : DWORD(colour);
    }
    return block;
}

// A type's point labels (none: "1" .. n), its co-ordinate fields and its pick tool (null: the
// previous one).
struct TypeRow {
    UINT name;
    UINT labels[2];
    const char* pick;
};
// RowOf and the type list index this table by the type value itself, so the rows must stay in the
// order of the type numbers.
constexpr TypeRow kTypes[kTypeCount] = {
    {IDS_GF_LINEAR, {IDS_GF_FIRST, IDS_GF_SECOND}, "#CMD_PICKLINE"},
    {IDS_GF_RADIAL, {IDS_GF_CENTER, IDS_GF_RADIUS}, "#CMD_PICKCIRCLE"},
    {IDS_GF_ANGLE, {0, 0}, nullptr},
    {IDS_GF_REFLECTED, {IDS_GF_FIRST, IDS_GF_SECOND}, "#CMD_PICKLINE"},
    {IDS_GF_DIAMOND, {IDS_GF_CENTER, IDS_GF_RADIUSVECTOR}, "#CMD_PICKLINE"},
    {IDS_GF_CUSTOM, {0, 0}, "#CMD_PICKCPL"},
    {IDS_GF_CUSTOMCURVED, {0, 0}, "#CMD_PICKCPL"},
};
// Null for a type outside the table; callers test for it before they use labels or the pick
// command.
const TypeRow* RowOf(LONG type) {
    return type >= 0 && type < kTypeCount ? &kTypes[type] : nullptr;
}
bool IsCustom(LONG type) {
    return type == GRADIENT_TYPE_CUSTOM || type == GRADIENT_TYPE_CUSTOM_CURVED;
}

// Host strings of the fit and origin modes.
constexpr int kFitModeLabels = HOST_STRING_GRADIENT_FIT_STRETCH;
// FillModeLists adds the mode number to the first label's id, so the strings of a list must have
// consecutive ids in mode order.
constexpr int kOriginModeLabels = HOST_STRING_GRADIENT_ORIGIN_CENTRE;

} // namespace gradientpage

using namespace gradientpage;

CEditGFillDlg::CEditGFillDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing, HWND frame)
    : CBrushKindPage(pane, drawing, IDD_EDIT_GRADIENT), m_frame(frame) {}

// The window goes first: its colour control was given m_font and is a child of this dialog, so
// both objects must outlive the windows.
CEditGFillDlg::~CEditGFillDlg() {
    if (m_hWnd) DestroyWindow();
    FreeData();
    delete m_colour;
    m_colour = nullptr;
    delete m_font;
    m_font = nullptr;
}

// The page owns m_data, a block from DBAPINewEx, and releases it here. The pointer is cleared so
// that a second call does nothing.
void CEditGFillDlg::FreeData() {
    if (m_data) DBAPIDisposeEx(m_data);
    m_data = nullptr;
    m_dataSize = 0;
}

void CEditGFillDlg::Message(UINT id) {
    BrushMessage(m_pane && m_pane->m_hWnd ? m_pane->m_hWnd : m_hWnd, id, nullptr, MB_OK);
}

BOOL CEditGFillDlg::OnInitDialog() {
    CBrushKindPage::OnInitDialog();
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = 0x22;
    {
        WinSysFontInfo info;
        lstrcpynA(font.lfFaceName, info.FaceName("MS Sans Serif", 0), LF_FACESIZE);
    }
    // A font that cannot be created is dropped, and the colour control then stays without a font
    // set by the page.
    m_font = new CFont;
    if (!m_font->CreateFontIndirect(&font)) {
        delete m_font;
        m_font = nullptr;
    }
    RECT place{};
    if (HWND frame = ::GetDlgItem(m_hWnd, IDC_GF_COLOURFRAME)) {
        ::GetWindowRect(frame, &place);
        POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
        ::ScreenToClient(m_hWnd, &corners[0]);
        ::ScreenToClient(m_hWnd, &corners[1]);
        place = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    // The height given to a drop-down combo box includes its opened list, so a frame 20 pixels
    // high makes a control of 200.
    place.bottom = place.top + (place.bottom - place.top) * 10;
    m_colour = new CColorControl(0);
    if (m_colour->Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                         place, this, IDC_GF_COLOUR)) {
        if (m_font) ::SendMessageA(m_colour->m_hWnd, WM_SETFONT, WPARAM(m_font->m_hObject), TRUE);
        ::ShowWindow(m_colour->m_hWnd, SW_SHOW);
    }
    int available[kTypeCount] = {};
    gdpGetAvailGradientBrushTypes(available);
    for (int type = 0; type < kTypeCount; ++type) {
        // Types that are not available are left out, so a list position need not equal the type
        // number; the type is kept as item data and looked up through SelectItemData.
        if (!available[type]) continue;
        const auto index = SendDlgItemMessageA(m_hWnd, IDC_GF_TYPE, CB_ADDSTRING, 0,
                                               LPARAM(BrushString(kTypes[type].name).c_str()));
        SendDlgItemMessageA(m_hWnd, IDC_GF_TYPE, CB_SETITEMDATA, WPARAM(index), LPARAM(type));
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_FOCUS), FALSE);
    FillModeLists();
    SetHelpID(1001);
    m_active = 1;
    // A style set before the window existed was merely remembered by SetStyle; it is loaded now
    // that the controls are there.
    SetStyle(m_style);
    return TRUE;
}

int CEditGFillDlg::CurrentListId() const {
    return m_multi ? IDC_GF_MULTIPOINTS : IDC_GF_POINTS;
}

// The multiple-selection list is asked for its caret item, which need not be a selected one. The
// answer can be -1 or lie beyond the points, so callers check it against the point count.
int CEditGFillDlg::CurrentEntry() const {
    const int id = CurrentListId();
    const int message = m_multi ? LB_GETCARETINDEX : LB_GETCURSEL;
    return static_cast<int>(SendDlgItemMessageA(m_hWnd, id, message, 0, 0));
}

int CEditGFillDlg::SelectedCount() const {
    if (!m_multi) return SendDlgItemMessageA(m_hWnd, IDC_GF_POINTS, LB_GETCURSEL, 0, 0) >= 0 ? 1 : 0;
    return static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_GF_MULTIPOINTS, LB_GETSELCOUNT, 0, 0));
}

// When no item carries the value, found stays -1, which clears the combo box's selection.
void CEditGFillDlg::SelectItemData(int id, LONG value) {
    const int n = static_cast<int>(SendDlgItemMessageA(m_hWnd, id, CB_GETCOUNT, 0, 0));
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i)
        if (LONG(SendDlgItemMessageA(m_hWnd, id, CB_GETITEMDATA, WPARAM(i), 0)) == value) found = i;
    SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, WPARAM(found), 0);
}

// Loads a style into the page. Without a window it just stores the number for OnInitDialog. The
// old block and fields are cleared first, so a style of 0 or one without valid gradient data
// leaves the page empty and disabled.
void CEditGFillDlg::SetStyle(LONG style) {
    if (!m_hWnd) {
        m_style = style;
        return;
    }
    for (int id : {IDC_GF_POINTS, IDC_GF_MULTIPOINTS})
        SendDlgItemMessageA(m_hWnd, id, LB_RESETCONTENT, 0, 0);
    for (int id : {IDC_GF_FOCUS, IDC_GF_X, IDC_GF_Y, IDC_GF_RADIUS})
        SetItemText(m_hWnd, id, "");
    FreeData();
    m_style = style;
    if (style && m_table) {
        void* block = nullptr;
        const int size = BrushStyleGetBitmap(m_table, style, &block);
        // Data read from a file may name more points than they hold: such data are no gradient.
        if (size > 0 && gdpIsGradientBrushDataValid(block, size)) {
            // The page edits its own copy; changes go back to the table through ApplyGradient.
            m_data = DBAPINewEx(size_t(size));
            if (m_data) {
                std::memcpy(m_data, block, size_t(size));
                m_dataSize = size;
            }
        }
    }
    // Must come before FillPointList, which enables the list it shows according to m_enabled.
    EnableControls(m_data != nullptr);
    if (!m_data) return;
    SelectItemData(IDC_GF_TYPE, Data()->type);
    SelectItemData(IDC_GF_FITMODE, Data()->fitMode);
    SelectItemData(IDC_GF_ORIGINMODE, Data()->originMode);
    SetControlNumber(m_hWnd, IDC_GF_FOCUS, Data()->focusScale);
    FillPointList();
    CheckDlgButton(m_hWnd, IDC_GF_CONTOUR, (Data()->flags & GRADIENT_FLAG_PATH_CONTOUR) ? BST_CHECKED : BST_UNCHECKED);
    FillModeLists();
    if (IsDlgButtonChecked(m_hWnd, IDC_GF_DRAWPATH) == BST_CHECKED) StartPathTool();
}

void CEditGFillDlg::SetDrawing(DrawingStruct* drawing) {
    if (drawing == m_drawing) return;
    CBrushKindPage::SetDrawing(drawing);
}

void CEditGFillDlg::EnableControls(int on) {
    on = on ? 1 : 0;
    // A repeated call with the same state changes nothing, so the states that FillModeLists and
    // EnablePointFields set on single controls are kept.
    if (on == m_enabled) return;
    for (int id : {IDC_GF_TYPE, IDC_GF_FITMODE, IDC_GF_ORIGINMODE, IDC_GF_FOCUS, IDC_GF_CONTOUR, CurrentListId(),
                   IDC_GF_X, IDC_GF_XLABEL, IDC_GF_Y, IDC_GF_YLABEL, IDC_GF_RADIUS, IDC_GF_RADIUSLABEL, IDC_GF_PICK})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
    if (m_colour && m_colour->m_hWnd) ::EnableWindow(m_colour->m_hWnd, on);
    m_enabled = on;
}

// Rebuilds the fit and origin lists from what the current data allow, which is why it runs again
// after a change of type or colour. Each query passes -1 for the kind of mode that is not being
// asked about.
void CEditGFillDlg::FillModeLists() {
    struct ModeList {
        int id;
        int modes;
        int labels;
        int disableBit;
    };
    const ModeList lists[2] = {{IDC_GF_FITMODE, 3, kFitModeLabels, GRADIENT_MODE_FIT_FIXED}, {IDC_GF_ORIGINMODE, 2, kOriginModeLabels, GRADIENT_MODE_ORIGIN_FIXED}};
    for (const ModeList& list : lists) {
        SendDlgItemMessageA(m_hWnd, list.id, CB_RESETCONTENT, 0, 0);
        ::EnableWindow(::GetDlgItem(m_hWnd, list.id), TRUE);
        for (int mode = 0; mode < list.modes; ++mode) {
            const int answer = !m_data ? 1
                               : list.id == IDC_GF_FITMODE ? gdpIsGradBrushModeAvailable(m_data, mode, -1)
                                                           : gdpIsGradBrushModeAvailable(m_data, -1, mode);
            // One answer with the list's fixed bit settles the whole list: it is disabled and no
            // further modes are added.
            if (answer & list.disableBit) {
                ::EnableWindow(::GetDlgItem(m_hWnd, list.id), FALSE);
                break;
            }
            if (!(answer & GRADIENT_MODE_AVAILABLE)) continue;
            char label[128] = {};
            DBAPILoadString(list.labels + mode, label, int(sizeof label));
            const auto index = SendDlgItemMessageA(m_hWnd, list.id, CB_ADDSTRING, 0, LPARAM(label));
            SendDlgItemMessageA(m_hWnd, list.id, CB_SETITEMDATA, WPARAM(index), LPARAM(mode));
        }
    }
    // Emptying the lists lost their selections, so the modes in the data are selected again.
    if (m_data) {
        SelectItemData(IDC_GF_FITMODE, Data()->fitMode);
        SelectItemData(IDC_GF_ORIGINMODE, Data()->originMode);
    }
}

void CEditGFillDlg::FillPointList() {
    const int n = PointCount();
    // Three or more points use the list that allows several selections, so that their colours can
    // be set together; fewer use the single-selection list. The two share one place in the logic
    // through CurrentListId, so m_multi must be set before it is called.
    m_multi = n >= 3 ? 1 : 0;
    const int shown = CurrentListId();
    const int hidden = m_multi ? IDC_GF_POINTS : IDC_GF_MULTIPOINTS;
    ::ShowWindow(::GetDlgItem(m_hWnd, shown), SW_SHOW);
    ::ShowWindow(::GetDlgItem(m_hWnd, hidden), SW_HIDE);
    ::EnableWindow(::GetDlgItem(m_hWnd, shown), m_enabled);
    SendDlgItemMessageA(m_hWnd, shown, LB_RESETCONTENT, 0, 0);
    const TypeRow* row = RowOf(Type());
    if (row && row->labels[0]) {
        // A labelled type names its two points; data holding fewer show only theirs.
        for (int i = 0; i < std::min(n, 2); ++i)
            SendDlgItemMessageA(m_hWnd, shown, LB_ADDSTRING, 0, LPARAM(BrushString(row->labels[i]).c_str()));
    } else {
        for (int i = 0; i < n; ++i)
            SendDlgItemMessageA(m_hWnd, shown, LB_ADDSTRING, 0, LPARAM(std::to_string(i + 1).c_str()));
    }
    // A filled list starts at its first point; with an empty one SelectPoint finds no entry and
    // leaves the coordinate fields hidden.
    if (SendDlgItemMessageA(m_hWnd, shown, LB_GETCOUNT, 0, 0) > 0)
        SelectPointIndex(0);
    else
        SelectPoint();
}

void CEditGFillDlg::SelectPointIndex(int index) {
    const int id = CurrentListId();
    const int n = static_cast<int>(SendDlgItemMessageA(m_hWnd, id, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= n) return;
    if (m_multi) {
        // The caret is moved as well as the selection because CurrentEntry reads the caret. An
        // index of -1 with LB_SETSEL clears the selection of all items.
        SendDlgItemMessageA(m_hWnd, id, LB_SETCARETINDEX, WPARAM(index), 0);
        SendDlgItemMessageA(m_hWnd, id, LB_SETSEL, FALSE, LPARAM(-1));
        SendDlgItemMessageA(m_hWnd, id, LB_SETSEL, TRUE, LPARAM(index));
    } else {
        SendDlgItemMessageA(m_hWnd, id, LB_SETCURSEL, WPARAM(index), 0);
    }
    // List boxes send no LBN_SELCHANGE for a selection made by message, so the fields are updated
    // by hand.
    SelectPoint();
}

void CEditGFillDlg::ShowField(int id, int labelId, bool shown) {
    ::ShowWindow(::GetDlgItem(m_hWnd, id), shown ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, labelId), shown ? SW_SHOW : SW_HIDE);
}

// Shows the current point's colour and the fields that suit its type. All coordinate fields are
// hidden first, then a radial gradient's point 1 shows a radius and other points show x and y; the
// angle type shows neither.
void CEditGFillDlg::SelectPoint() {
    ShowField(IDC_GF_X, IDC_GF_XLABEL, false);
    ShowField(IDC_GF_Y, IDC_GF_YLABEL, false);
    ShowField(IDC_GF_RADIUS, IDC_GF_RADIUSLABEL, false);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_GF_PICK), SW_HIDE);
    const int i = CurrentEntry();
    const int n = PointCount();
    if (m_data && i >= 0 && i < n) {
        const GradientBrushPoint* points = GradientBrushPoints(m_data);
        if (m_colour && m_colour->m_hWnd) {
            AppStruct* app = AppGetCurrentApp();
            ColorControlRequest select{AppGetTableEx(app, APP_TABLE_NAMEDCOLORS), 0, SwapRedBlue(points[i].colour)};
            ::SendMessageA(m_colour->m_hWnd, COLORCONTROL_SETCOLOR, 0, reinterpret_cast<LPARAM>(&select));
        }
        const LONG type = Type();
        const TypeRow* row = RowOf(type);
        if (type == GRADIENT_TYPE_RADIAL && i == 1) {
            ShowField(IDC_GF_RADIUS, IDC_GF_RADIUSLABEL, true);
            // A radial gradient keeps its radius in the x of point 1; ValidateField and
            // OnPickCircle write it there.
            SetControlNumber(m_hWnd, IDC_GF_RADIUS, points[1].x);
        } else if (row && type != GRADIENT_TYPE_ANGLE) {
            ShowField(IDC_GF_X, IDC_GF_XLABEL, true);
            ShowField(IDC_GF_Y, IDC_GF_YLABEL, true);
            SetControlNumber(m_hWnd, IDC_GF_X, points[i].x);
            SetControlNumber(m_hWnd, IDC_GF_Y, points[i].y);
        }
        if (row && row->pick) std::strncpy(m_pickCommand, row->pick, sizeof m_pickCommand - 1);
        double radius = 0;
        if (type == GRADIENT_TYPE_RADIAL && n >= 2) radius = points[1].x;
        // A diamond's point 1 is a vector from the centre, so its length is the radius: (30, 40)
        // gives 50.
        if (type == GRADIENT_TYPE_DIAMOND && n >= 2) radius = std::hypot(double(points[1].x), double(points[1].y));
        if (radius != 0 && std::isfinite(radius) && m_pane) m_pane->m_preview.FitToRadius(radius);
    }
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_GF_PICK), SW_SHOW);
    EnablePointFields();
}

void CEditGFillDlg::EnablePointFields() {
    // One set of fields cannot stand for several points, so they are disabled while two or more
    // are selected. The colour control is not among them, as OnColourChanged handles a group.
    const BOOL on = SelectedCount() < 2;
    for (int id : {IDC_GF_X, IDC_GF_XLABEL, IDC_GF_Y, IDC_GF_YLABEL, IDC_GF_RADIUS, IDC_GF_RADIUSLABEL, IDC_GF_PICK})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

// The common last step of an edit: stores the block in the style table, updates the preview and
// marks the pane modified. The notice that follows carries the path command's name, 1 and the
// style number.
void CEditGFillDlg::ApplyGradient() {
    if (!m_data || !m_style || !m_table) return;
    BrushStyleSetBitmap(m_table, m_style, m_data, 0, 0, 0, 0);
    BrushStyleGradientBrushDataUpdate(m_table, m_style);
    if (m_pane) {
        m_pane->m_preview.Redraw();
        m_pane->SetModified(1, !m_picking);
    }
    if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp())) {
        VARIANT values[3];
        for (VARIANT& v : values)
            VariantInit(&v);
        values[0].vt = VT_BSTR;
        const size_t length = std::strlen(kPathCommand);
        // The buffer is allocated without content and filled by widening each character.
        // VariantClear frees it after the notice; the other two values are plain integers and need
        // no clearing.
        values[0].bstrVal = SysAllocStringLen(nullptr, UINT(length));
        for (size_t i = 0; values[0].bstrVal && i < length; ++i)
            values[0].bstrVal[i] = OLECHAR(kPathCommand[i]);
        values[1].vt = VT_I4;
        values[1].lVal = 1;
        values[2].vt = VT_I4;
        values[2].lVal = m_style;
        manager->Notify(kNotifyGradientPath, 3, values);
        VariantClear(&values[0]);
    }
}

// Takes over the block that SetPoints returns. On failure m_data is unchanged and still owned by
// the page.
bool CEditGFillDlg::StorePoints(const double* xy, int m, LONG colour, bool keepColours) {
    void* block = SetPoints(m_data, xy, m, colour, keepColours);
    if (!block) return false;
    m_data = block;
    m_dataSize = gdpGetGradBrushDataStructSize(m_data, 0);
    return true;
}

void CEditGFillDlg::StartPathTool() {
    // m_path keeps a second request from being posted while the tool is taken to be running.
    if (m_path) return;
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = m_style;
    PostRunToolRequest(m_frame, kPathCommand, 1, &index);
    m_path = 1;
}

void CEditGFillDlg::StopPathTool() {
    if (!m_path) return;
    NotifyStopTool(kPathCommand);
    m_path = 0;
}

// m_picking is left set here; OnToolLeft clears it when the tool's end is reported.
void CEditGFillDlg::StopPickTool() {
    if (m_picking) NotifyStopTool(m_pickCommand);
    if (m_pane) m_pane->EnableUpdateStyle(m_pane->m_modified != 0);
}

// ---- the controls ------------------------------------------------------------------------------------

BOOL CEditGFillDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // A field that loses the focus has its text checked before the notification is dispatched;
    // controls that hold no number pass through ValidateField without effect.
    if (code == EN_KILLFOCUS && lParam) ValidateField(reinterpret_cast<HWND>(lParam));
    switch (id) {
    case IDC_GF_TYPE:
        if (code == CBN_SELCHANGE) OnTypeChanged();
        break;
    case IDC_GF_FITMODE:
        if (code == CBN_SELCHANGE) OnFitModeChanged();
        break;
    case IDC_GF_ORIGINMODE:
        if (code == CBN_SELCHANGE) OnOriginModeChanged();
        break;
    case IDC_GF_COLOUR:
        if (code == CBN_SELCHANGE) OnColourChanged();
        break;
    case IDC_GF_POINTS:
    case IDC_GF_MULTIPOINTS:
        if (code == LBN_SELCHANGE) SelectPoint();
        break;
    case IDC_GF_CONTOUR:
        if (code == BN_CLICKED) OnDrawContour();
        break;
    case IDC_GF_DRAWPATH:
        if (code == BN_CLICKED) OnDrawPath();
        break;
    case IDC_GF_CENTERVIEW:
        if (code == BN_CLICKED) OnCentreView();
        break;
    case IDC_GF_PICK:
        if (code == BN_CLICKED) OnPickButton();
        break;
    default:
        break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CEditGFillDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter in a number field commits the value and is swallowed, so it does not reach the
    // dialog's default button. Elsewhere ValidateField returns FALSE and the key is handled as
    // usual.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && ValidateField(nullptr)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CEditGFillDlg::OnTypeChanged() {
    const int selected = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_GF_TYPE, CB_GETCURSEL, 0, 0));
    if (selected < 0 || !m_style) return;
    const int type = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_GF_TYPE, CB_GETITEMDATA, WPARAM(selected), 0));
    // A running pick uses the old type's command, so it is ended before the type changes.
    StopPickTool();
    // The first call, without a block, asks for the size; the second fills the block. The old data
    // are freed after the new block has passed the check, so a failure leaves the gradient as it
    // was.
    const int size = gdpInitDefaultGradientBrush(type, nullptr);
    void* block = size > 0 ? DBAPINewEx(size_t(size)) : nullptr;
    if (!block) return;
    if (gdpInitDefaultGradientBrush(type, block) <= 0 || !gdpIsGradientBrushDataValid(block, size)) {
        DBAPIDisposeEx(block);
        return;
    }
    FreeData();
    m_data = block;
    m_dataSize = size;
    FillPointList();
    ApplyGradient();
    FillModeLists();
}

void CEditGFillDlg::OnFitModeChanged() {
    const int selected = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_GF_FITMODE, CB_GETCURSEL, 0, 0));
    if (selected < 0 || !m_data) return;
    static_cast<GradientBrushHeader*>(m_data)->fitMode =
        LONG(SendDlgItemMessageA(m_hWnd, IDC_GF_FITMODE, CB_GETITEMDATA, WPARAM(selected), 0));
    ApplyGradient();
}

void CEditGFillDlg::OnOriginModeChanged() {
    const int selected = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_GF_ORIGINMODE, CB_GETCURSEL, 0, 0));
    if (selected < 0 || !m_data) return;
    static_cast<GradientBrushHeader*>(m_data)->originMode =
        LONG(SendDlgItemMessageA(m_hWnd, IDC_GF_ORIGINMODE, CB_GETITEMDATA, WPARAM(selected), 0));
    ApplyGradient();
}

void CEditGFillDlg::OnColourChanged() {
    if (!m_data || !m_colour || !m_colour->m_hWnd) return;
    const int n = PointCount();
    const std::string text = ControlText(m_colour->m_hWnd);
    // The control's text is read as a hexadecimal number, so "FF8000" becomes 0xFF8000; with no
    // text the control's own colour is used. The mask below keeps the low 24 bits.
    const DWORD shown = text.empty() ? DWORD(m_colour->GetColor()) : DWORD(std::strtoul(text.c_str(), nullptr, 16));
    const DWORD stored = SwapRedBlue(shown & 0xFFFFFFu);
    // The new colours are gathered in a copy, so a refused change leaves the block's points
    // untouched.
    std::vector<DWORD> colours(static_cast<size_t>(n));
    GradientBrushPoint* points = GradientBrushPoints(m_data);
    for (int i = 0; i < n; ++i)
        colours[size_t(i)] = points[i].colour;
    if (SelectedCount() > 1) {
        for (int i = 0; i < n; ++i)
            if (SendDlgItemMessageA(m_hWnd, IDC_GF_MULTIPOINTS, LB_GETSEL, WPARAM(i), 0) > 0) colours[size_t(i)] = stored;
    } else {
        const int i = CurrentEntry();
        if (i >= 0 && i < n) colours[size_t(i)] = stored;
    }
    bool common = true;
    // With GRADIENT_FIT_NONE the points from 1 on must share one colour, while point 0 is free.
    // Among five points, giving point 3 alone a new colour is refused, but recolouring points 1 to
    // 4 together is accepted.
    if (Data()->fitMode == GRADIENT_FIT_NONE)
        for (int i = 2; i < n; ++i)
            common = common && colours[size_t(i)] == colours[1];
    if (!common) {
        Message(IDS_GF_OUTERCOLOURS);
        // Puts the stored colour back into the control after the refusal.
        SelectPoint();
    } else {
        for (int i = 0; i < n; ++i)
            points[i].colour = colours[size_t(i)];
    }
    ApplyGradient();
    FillModeLists();
}

void CEditGFillDlg::OnDrawContour() {
    if (!m_data) return;
    auto* header = static_cast<GradientBrushHeader*>(m_data);
    if (IsDlgButtonChecked(m_hWnd, IDC_GF_CONTOUR) == BST_CHECKED)
        header->flags = WORD(header->flags | GRADIENT_FLAG_PATH_CONTOUR);
    else
        header->flags = WORD(header->flags & ~GRADIENT_FLAG_PATH_CONTOUR);
    ApplyGradient();
}

void CEditGFillDlg::OnDrawPath() {
    const bool checked = IsDlgButtonChecked(m_hWnd, IDC_GF_DRAWPATH) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_CENTERVIEW), checked);
    if (!checked) {
        StopPathTool();
        return;
    }
    StartPathTool();
    if (m_pane) m_pane->FocusActiveView();
}

void CEditGFillDlg::OnCentreView() {
    if (!m_active || !m_data || PointCount() < 1 || !m_frame) return;
    const GradientBrushPoint& centre = GradientBrushPoints(m_data)[0];
    // The request is posted, not sent, so it must outlive this call. Ownership passes with the
    // message, and it is deleted here if posting fails.
    auto* request = new ViewCenterRequest{};
    request->reserved = 0;
    request->centre = 1;
    request->redraw = 1;
    request->zoom = 1.0;
    request->x = centre.x;
    request->y = centre.y;
    if (!::PostMessageA(m_frame, TOOL_MSG_CENTERVIEW, reinterpret_cast<WPARAM>(request), 0)) delete request;
}

void CEditGFillDlg::OnPickButton() {
    // A press during a pick cancels it and restores the path tool if its box is still checked.
    if (m_picking) {
        StopPickTool();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_DRAWPATH), TRUE);
        if (IsDlgButtonChecked(m_hWnd, IDC_GF_DRAWPATH) == BST_CHECKED) {
            StartPathTool();
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_CENTERVIEW), TRUE);
        }
        EnableControls(m_style != 0 && m_data != nullptr);
        return;
    }
    if (!m_data || !m_pickCommand[0]) {
        CheckDlgButton(m_hWnd, IDC_GF_PICK, BST_UNCHECKED);
        return;
    }
    // Set before the path tool is stopped: OnToolLeft ignores that tool's end while m_picking is
    // set, so the path box stays checked and tells later that the tool must be restarted.
    m_picking = 1;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_DRAWPATH), FALSE);
    if (IsDlgButtonChecked(m_hWnd, IDC_GF_DRAWPATH) == BST_CHECKED) {
        StopPathTool();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_CENTERVIEW), FALSE);
    }
    // This disables the pick button too, so the button is enabled again afterwards to let the user
    // cancel.
    EnableControls(0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_PICK), TRUE);
    PostRunToolRequest(m_frame, m_pickCommand, 0, nullptr);
    if (m_pane) {
        m_pane->FocusActiveView();
        m_pane->EnableUpdateStyle(false);
    }
}

// ---- typed values -----------------------------------------------------------------------------------

BOOL CEditGFillDlg::ValidateField(HWND control) {
    if (m_guard) return TRUE;
    // A message box takes the focus from the field, which raises EN_KILLFOCUS and leads back here;
    // the guard stops that inner call. Each later return must reset it, or no field would be
    // checked again.
    m_guard = 1;
    if (!control) control = FocusedField(m_hWnd);
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    const int i = CurrentEntry();
    const int n = PointCount();
    float* value = nullptr;
    if (m_data) {
        GradientBrushPoint* points = GradientBrushPoints(m_data);
        const bool point = i >= 0 && i < n;
        switch (id) {
        case IDC_GF_FOCUS: value = &static_cast<GradientBrushHeader*>(m_data)->focusScale; break;
        case IDC_GF_X: value = point ? &points[i].x : nullptr; break;
        case IDC_GF_Y: value = point ? &points[i].y : nullptr; break;
        case IDC_GF_RADIUS: value = point ? &points[i].x : nullptr; break;
        default: break;
        }
    }
    if (!value) {
        m_guard = 0;
        return id == IDC_GF_FOCUS || id == IDC_GF_X || id == IDC_GF_Y || id == IDC_GF_RADIUS;
    }
    double typed = 0;
    if (!ParseTypedNumber(ControlText(control).c_str(), &typed)) {
        // Text that is no number is replaced by the stored value without a message.
        SetControlNumber(m_hWnd, id, *value);
        m_guard = 0;
        return TRUE;
    }
    const bool coordinate = id == IDC_GF_X || id == IDC_GF_Y;
    const bool custom = Type() == GRADIENT_TYPE_CUSTOM;
    UINT rejected = 0;
    if (coordinate && custom) {
        const std::vector<double> xy = PointsOf(m_data);
        if (!EditKeepsContour(xy.data(), n, i, id == IDC_GF_Y, typed)) rejected = IDS_GF_BROKENFIGURE;
    }
    // The focus must lie in 0..1 and a radius must be above 1e-7 once rounded to float: 5e-8 is
    // refused as zero, while 0.001 passes. The first reason found is the one reported.
    if (!rejected && (id == IDC_GF_FOCUS || id == IDC_GF_RADIUS) && typed < 0) rejected = IDS_BS_NEGATIVE;
    if (!rejected && id == IDC_GF_RADIUS && std::fabs(float(typed)) <= kZeroFloat) rejected = IDS_BS_ZERO;
    if (!rejected && id == IDC_GF_FOCUS && typed > 1) rejected = IDS_GF_MORETHANONE;
    if (rejected) {
        Message(rejected);
        SetControlNumber(m_hWnd, id, *value);
        m_guard = 0;
        return TRUE;
    }
    // Compared as float, the stored precision. A typed 0.1 differs from its float form as a
    // double, so without the cast leaving an unchanged field would count as an edit.
    if (float(typed) != *value) {
        *value = float(typed);
        if (custom && coordinate) {
            std::vector<double> xy = PointsOf(m_data);
            // The edit may have moved the box's centre, so the contour is shifted back onto the
            // origin. If x of (10,10) in a square of ±10 becomes 30, the box runs from -10 to 30
            // and each contour x drops by 10; the field then shows 20, hence the SelectPoint
            // below.
            Recentre(xy.data(), n);
            StorePoints(xy.data(), n, -1, true);
            SelectPoint();
        }
        ApplyGradient();
    }
    m_guard = 0;
    return TRUE;
}

// ---- the tools' values --------------------------------------------------------------------------------

void CEditGFillDlg::OnToolLeft(const char* name) {
    if (!name) return;
    if (std::strcmp(name, kPathCommand) != 0) {
        // A name other than the path command's is taken as the pick tool's end, and just while a
        // pick is on. The page then returns to its state before the pick, with the path tool
        // restarted if its box is checked.
        if (!m_picking) return;
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_DRAWPATH), TRUE);
        if (IsDlgButtonChecked(m_hWnd, IDC_GF_DRAWPATH) == BST_CHECKED) {
            StartPathTool();
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_CENTERVIEW), TRUE);
        }
        CheckDlgButton(m_hWnd, IDC_GF_PICK, BST_UNCHECKED);
        EnableControls(m_style != 0 && m_data != nullptr);
        m_picking = 0;
        return;
    }
    if (IsDlgButtonChecked(m_hWnd, IDC_GF_DRAWPATH) == BST_CHECKED && !m_picking) {
        CheckDlgButton(m_hWnd, IDC_GF_DRAWPATH, BST_UNCHECKED);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GF_CENTERVIEW), FALSE);
        // The tool has already ended, so the flag is cleared directly instead of through
        // StopPathTool, which would send a stop notice.
        m_path = 0;
    }
}

void CEditGFillDlg::OnPickCircle(double cx, double cy, double r) {
    if (!m_data) return;
    const double zero = 0;
    if (DoubleVsDouble(&r, &zero) == 0) {
        // A zero radius is refused and the view gets the focus back; the stored circle is
        // unchanged.
        Message(IDS_BS_ZERO);
        if (m_pane) m_pane->FocusActiveView();
        return;
    }
    if (PointCount() < 2) return;
    GradientBrushPoint* points = GradientBrushPoints(m_data);
    points[0].x = float(cx);
    points[0].y = float(cy);
    points[1].x = float(r);
    SelectPoint();
    ApplyGradient();
}

void CEditGFillDlg::OnPickValues(const double* values, int pairs) {
    if (!m_data || !values || pairs < 0) return;
    const LONG type = Type();
    if (IsCustom(type)) {
        // The last pair is dropped: IsValidContour closes the ring itself, and a last point equal
        // to the first would make an edge of no length.
        const int m = pairs - 1;
        if (m < 0) return;
        std::vector<double> relative(values, values + 2 * size_t(m));
        double left = 0, right = 0, bottom = 0, top = 0;
        for (int i = 0; i < m; ++i) {
            const double x = relative[2 * size_t(i)], y = relative[2 * size_t(i) + 1];
            left = i ? std::min(left, x) : x;
            right = i ? std::max(right, x) : x;
            bottom = i ? std::min(bottom, y) : y;
            top = i ? std::max(top, y) : y;
        }
        const double cx = (left + right) / 2, cy = (bottom + top) / 2;
        for (int i = 0; i < m; ++i) {
            relative[2 * size_t(i)] -= cx;
            relative[2 * size_t(i) + 1] -= cy;
        }
        if (IsValidContour(relative.data(), m)) {
            // The block gets the box centre as point 0 and the contour relative to it. Corners
            // (10,10), (30,10), (30,20), (10,20) give the centre (20,15) and a first contour point
            // of (-10,-5), five points in all.
            std::vector<double> xy{cx, cy};
            xy.insert(xy.end(), relative.begin(), relative.end());
            LONG colour = -1;
            // Added points take the colour of point 1 when the fit mode is GRADIENT_FIT_NONE, in
            // line with the shared outer colour that OnColourChanged demands; otherwise they take
            // palette colours.
            if (Data()->fitMode == GRADIENT_FIT_NONE && PointCount() >= 2) colour = LONG(GradientBrushPoints(m_data)[1].colour);
            StorePoints(xy.data(), m + 1, colour, true);
        } else {
            Message(IDS_GF_WRONGCONTOUR);
        }
    } else {
        std::vector<double> xy(values, values + 2 * size_t(pairs));
        if (type == GRADIENT_TYPE_DIAMOND && pairs >= 2) {
            // The tool's second point is absolute, but a diamond stores it relative to the centre:
            // (100,50) and (130,90) are kept as (100,50) and (30,40).
            xy[2] -= xy[0];
            xy[3] -= xy[1];
        }
        StorePoints(xy.data(), pairs, 0, true);
    }
    ApplyGradient();
    FillPointList();
    // A contour is complete after one pick, so the tool is stopped; for the other types it is left
    // running.
    if (IsCustom(type)) StopPickTool();
}

void CEditGFillDlg::OnGradientPath(const char* target, int action, int index, double x, double y) {
    if (!target || std::strcmp(target, kBrushEditorCommand) != 0 || !m_data) return;
    // Action 2 selects the point and action 3 moves it to (x, y); other actions are ignored. A
    // move is tried on a copy of the points and stored if the contour passes.
    if (action == 2) {
        SelectPointIndex(index);
        return;
    }
    if (action != 3) return;
    const int n = PointCount();
    if (index < 0 || index >= n) return;
    std::vector<double> xy = PointsOf(m_data);
    xy[2 * size_t(index)] = x;
    xy[2 * size_t(index) + 1] = y;
    if (IsValidContour(xy.data() + 2, n - 1))
        StorePoints(xy.data(), n, -1, true);
    else
        Message(IDS_GF_WRONGCONTOUR);
    ApplyGradient();
    FillPointList();
    // FillPointList has gone back to the first point, so the moved point is selected again.
    SelectPointIndex(index);
}
