/*
 * Edits the line patterns of a hatch brush style: angle, origin, offset and a list of dash lengths
 * for the pattern selected in the list box. SelectPattern copies a host pattern into members, the
 * fields, buttons and pick reactions change those members, and ApplyPattern writes them back when
 * they differ. Beside the working members stands a saved set: SaveAll fills it and RestoreAll
 * returns to it when a pick is cancelled. A pick runs as a tool outside the page, so its results
 * arrive later through the OnPick methods, which act when m_pick names the matching button. A
 * second style, m_single, mirrors the current pattern alone and must be disposed with the table
 * that made it.
 */
#include "hatchpage.h"

#include "brusheditor.h"
#include "resource.h"

#include <coredb/geometry.h>
#include <coredb/toolsupport.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hatchpage {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
// Magnitudes up to this count as zero, both for a typed dash length and for the parts of a picked
// offset.
constexpr double kZero = 1e-7;

struct Pick {
    int button;
    const char* command;
};
// The pick buttons and the tools they ask for (the length pick's depends on the dash).
constexpr Pick kPicks[] = {{IDC_HP_PICKORIGIN, "#CMD_PICKPOINT"},
                           {IDC_HP_PICKANGLE, "#CMD_PICKANGLE"},
                           {IDC_HP_PICKOFFSET, "#CMD_PICKOFFSET"},
                           {IDC_HP_PICKANGLEOFFSET, "#CMD_PICKANGLEOFFSET"},
                           {IDC_HP_PICKLENGTH, "#CMD_PICKLENGTH"},
                           {IDC_HP_PICKDASHES, "#CMD_PICKDASHES"}};

// Leaves equality to the host's comparison, where 0 means equal, so ApplyPattern and OnPickLength
// share one notion of an unchanged or zero value.
bool Same(double a, double b) {
    return DoubleVsDouble(&a, &b) == 0;
}

} // namespace hatchpage

BEGIN_MESSAGE_MAP(CEditHatchPatternDlg, CDialog)
ON_LBN_SELCHANGE(IDC_HP_PATTERNS, &CEditHatchPatternDlg::OnPatternSelected)
ON_LBN_SELCHANGE(IDC_HP_DASHES, &CEditHatchPatternDlg::OnDashSelected)
ON_BN_CLICKED(IDC_HP_ADDPATTERN, &CEditHatchPatternDlg::OnAddPattern)
ON_BN_CLICKED(IDC_HP_DELPATTERN, &CEditHatchPatternDlg::OnDeletePattern)
ON_BN_CLICKED(IDC_HP_ADDDASH, &CEditHatchPatternDlg::OnAddDash)
ON_BN_CLICKED(IDC_HP_DELDASH, &CEditHatchPatternDlg::OnDeleteDash)
ON_BN_CLICKED(IDC_HP_PICKORIGIN, &CEditHatchPatternDlg::OnPickOrigin)
ON_BN_CLICKED(IDC_HP_PICKANGLE, &CEditHatchPatternDlg::OnPickAngleButton)
ON_BN_CLICKED(IDC_HP_PICKOFFSET, &CEditHatchPatternDlg::OnPickOffsetButton)
ON_BN_CLICKED(IDC_HP_PICKANGLEOFFSET, &CEditHatchPatternDlg::OnPickAngleOffsetButton)
ON_BN_CLICKED(IDC_HP_PICKLENGTH, &CEditHatchPatternDlg::OnPickLengthButton)
ON_BN_CLICKED(IDC_HP_PICKDASHES, &CEditHatchPatternDlg::OnPickDashesButton)
ON_NOTIFY(UDN_DELTAPOS, IDC_HP_ANGLESPIN, &CEditHatchPatternDlg::OnAngleDelta)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CEditHatchPatternDlg::CEditHatchPatternDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing, HWND frame)
    : m_pane(pane), m_frame(frame), m_drawing(drawing) {}

// The window has to go while this class is still whole: in the base destructor the message map
// would no longer reach OnDestroy, which disposes m_single.
CEditHatchPatternDlg::~CEditHatchPatternDlg() {
    if (m_hWnd) DestroyWindow();
}

BOOL CEditHatchPatternDlg::CreatePage() {
    return CreateBrushDialog(*this, IDD_EDIT_HATCH, m_pane);
}

BOOL CEditHatchPatternDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_table = BrushStyleGetHandle(m_drawing);
    EnableToolTips(TRUE);
    m_active = 1;
    return TRUE;
}

void CEditHatchPatternDlg::Enable(int id, bool on) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on ? TRUE : FALSE);
}

int CEditHatchPatternDlg::PatternCount() const {
    return static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_GETCOUNT, 0, 0));
}

// Empties the controls first and forgets the old pattern, so style 0 leaves a blank, disabled
// page. For a real style the list must be loaded before row 0 can be selected and SelectPattern
// can read its pattern.
void CEditHatchPatternDlg::SetStyle(LONG style) {
    SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_RESETCONTENT, 0, 0);
    for (int id : {IDC_HP_ANGLE, IDC_HP_X, IDC_HP_Y, IDC_HP_DX, IDC_HP_DY, IDC_HP_LENGTH})
        SetItemText(m_hWnd, id, "");
    m_pattern = nullptr;
    m_style = style;
    EnableEditing(style != 0);
    if (!style) return;
    LoadPatternList();
    SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_SETCURSEL, 0, 0);
    SelectPattern();
}

// Returns early when the state is unchanged, so controls that depend on counts are also set
// elsewhere. SetStyle calls this with an empty pattern list, for instance, and LoadPatternList
// then decides about the delete button from the new count.
void CEditHatchPatternDlg::EnableEditing(bool on) {
    if (int(on) == m_editing) return;
    Enable(IDC_HP_ADDDASH, on);
    Enable(IDC_HP_ADDPATTERN, on);
    Enable(IDC_HP_DELDASH, on && m_count > 0);
    Enable(IDC_HP_DELPATTERN, on && PatternCount() > 1);
    for (int id : {IDC_HP_PATTERNS, IDC_HP_ANGLE, IDC_HP_ANGLESPIN, IDC_HP_X, IDC_HP_Y, IDC_HP_DX, IDC_HP_DY,
                   IDC_HP_DASHES, IDC_HP_LENGTH})
        Enable(id, on);
    m_editing = on ? 1 : 0;
    for (int id : {IDC_HP_PICKANGLE, IDC_HP_PICKORIGIN, IDC_HP_PICKOFFSET, IDC_HP_PICKANGLEOFFSET, IDC_HP_PICKDASHES})
        Enable(id, on);
    Enable(IDC_HP_PICKLENGTH, on && m_count > 0);
}

void CEditHatchPatternDlg::LoadPatternList() {
    SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_RESETCONTENT, 0, 0);
    HostPosition cursor = 0;
    int n = 0;
    // The host's cursor carries the position from one call to the next, and a null pattern ends
    // the walk.
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(m_table, m_style, &cursor); p;
         p = BrushStyleGetNextPattern(m_table, m_style, &cursor)) {
        const std::string text = std::to_string(++n);
        const auto index = SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_ADDSTRING, 0, LPARAM(text.c_str()));
        // The row keeps the host's own pattern pointer, not a copy, so the list has to be rebuilt
        // after a pattern is deleted. The pointer goes to the index the list box answered, which
        // ties it to its row wherever the text was inserted.
        SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(p));
    }
    Enable(IDC_HP_DELPATTERN, m_editing && n > 1);
}

// Makes the selected row the edited pattern: members, fields, dash list and saved set are all
// loaded from it. With no row selected the previous pattern is loaded again, and with no pattern
// at all nothing happens.
void CEditHatchPatternDlg::SelectPattern() {
    // A running length pick must end before m_pattern moves on, because CancelPick restores the
    // old values and writes them through m_pattern, which still names the pattern being left.
    if (m_pick == IDC_HP_PICKLENGTH) {
        CheckDlgButton(m_hWnd, m_pick, BST_UNCHECKED);
        CancelPick();
    }
    const int selected = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_GETCURSEL, 0, 0));
    if (selected >= 0) {
        m_patternIndex = selected;
        m_pattern = reinterpret_cast<BrushPatternStruct*>(
            SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_GETITEMDATA, WPARAM(selected), 0));
    }
    if (!m_pattern) return;
    int count = 0;
    const double* dashes = nullptr;
    BrushPatternGetData(m_pattern, &m_angle, &m_x, &m_y, &m_dx, &m_dy, &count, &dashes);
    // The page edits at most 32 values; a longer host pattern shows its first 32.
    m_count = std::clamp(count, 0, kMaxDashes);
    for (int i = 0; i < m_count; ++i)
        m_dashes[i] = dashes[i];
    UpdateSinglePatternStyle();
    ShowValues();
    FillDashList();
    const bool dashed = m_count > 0;
    Enable(IDC_HP_DELDASH, m_editing && dashed);
    Enable(IDC_HP_LENGTH, m_editing && dashed && !Picking());
    Enable(IDC_HP_PICKLENGTH, m_editing && dashed);
    if (!dashed) {
        FocusIfPicking();
    } else {
        m_dashIndex = 0;
        SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_SETCURSEL, 0, 0);
        SelectDash();
    }
    // Saved last, once the dash index is settled, so that a pick cancelled later comes back to the
    // pattern as it was loaded.
    SaveAll();
}

void CEditHatchPatternDlg::SaveAll() {
    m_savedAngle = m_angle;
    m_savedX = m_x;
    m_savedY = m_y;
    m_savedDx = m_dx;
    m_savedDy = m_dy;
    m_savedCount = m_count;
    std::copy(m_dashes, m_dashes + kMaxDashes, m_savedDashes);
    m_savedDashIndex = m_dashIndex;
    if (m_count > 0 && m_dashIndex >= 0 && m_dashIndex < m_count) m_savedDashValue = m_dashes[m_dashIndex];
}

// Puts the saved values back into the members and controls but leaves the host pattern alone, so
// callers follow it with ApplyPattern.
void CEditHatchPatternDlg::RestoreAll() {
    m_angle = m_savedAngle;
    m_x = m_savedX;
    m_y = m_savedY;
    m_dx = m_savedDx;
    m_dy = m_savedDy;
    m_count = m_savedCount;
    std::copy(m_savedDashes, m_savedDashes + kMaxDashes, m_dashes);
    m_dashIndex = m_savedDashIndex;
    if (m_count > 0 && m_dashIndex >= 0 && m_dashIndex < m_count) m_dashes[m_dashIndex] = m_savedDashValue;
    ShowValues();
    FillDashList();
    if (m_count > 0 && m_dashIndex >= 0 && m_dashIndex < m_count) {
        SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_SETCURSEL, WPARAM(m_dashIndex), 0);
        SetControlNumber(m_hWnd, IDC_HP_LENGTH, m_dashes[m_dashIndex]);
    } else {
        SetItemText(m_hWnd, IDC_HP_LENGTH, "");
    }
}

// The angle is held in radians and turned into text by the host for this drawing, while the other
// four are plain numbers. The dash controls are not touched here.
void CEditHatchPatternDlg::ShowValues() {
    char text[32] = {};
    DrawingStdAngleToText(m_drawing, m_angle, text, sizeof text, 0, 1);
    SetItemText(m_hWnd, IDC_HP_ANGLE, text);
    SetControlNumber(m_hWnd, IDC_HP_X, m_x);
    SetControlNumber(m_hWnd, IDC_HP_Y, m_y);
    SetControlNumber(m_hWnd, IDC_HP_DX, m_dx);
    SetControlNumber(m_hWnd, IDC_HP_DY, m_dy);
}

void CEditHatchPatternDlg::FillDashList() {
    SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < m_count; ++i)
        SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_ADDSTRING, 0, LPARAM(std::to_string(i + 1).c_str()));
}

// Keeps m_single, a hatch style with one pattern, equal to the edited values. It is made at the
// first call that has a table and a pane, and later calls overwrite its pattern and redraw the
// preview.
void CEditHatchPatternDlg::UpdateSinglePatternStyle() {
    if (m_single) {
        if (BrushPatternStruct* p = BrushStyleGetFirstPattern(m_table, m_single))
            BrushPatternSetData(p, m_angle, m_x, m_y, m_dx, m_dy, m_count, m_dashes);
        if (m_pane) m_pane->m_preview.Redraw();
        return;
    }
    if (!m_table || !m_pane) return;
    m_single = BrushStyleNew(m_table, m_pane->MakeUniqueStyleName(true).c_str(), BRUSH_KIND_HATCH);
    if (m_single)
        BrushStyleAddPattern(m_table, m_single, BrushPatternNew(m_angle, m_x, m_y, m_dx, m_dy, m_count, m_dashes));
}

void CEditHatchPatternDlg::SelectDash() {
    // While a length is being picked, m_dashIndex still names the dash being left. That dash gets
    // back the value it had when selected, so a half-finished pick does not stay behind when the
    // user moves to another row.
    if (m_pick == IDC_HP_PICKLENGTH && m_count > 0 && m_dashIndex >= 0 && m_dashIndex < m_count) {
        m_dashes[m_dashIndex] = m_savedDashValue;
        SetControlNumber(m_hWnd, IDC_HP_LENGTH, m_dashes[m_dashIndex]);
        ApplyPattern();
    }
    const int selected = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_GETCURSEL, 0, 0));
    if (selected < 0 || selected >= m_count) return;
    m_dashIndex = selected;
    SetControlNumber(m_hWnd, IDC_HP_LENGTH, m_dashes[m_dashIndex]);
    FocusIfPicking();
    m_savedDashValue = m_dashes[m_dashIndex];
}

// The way edited values reach the host pattern. It compares first, so leaving a field without
// changing it causes neither a redraw nor a modified mark.
void CEditHatchPatternDlg::ApplyPattern() {
    if (!m_pattern) return;
    double angle = 0, x = 0, y = 0, dx = 0, dy = 0;
    int count = 0;
    const double* dashes = nullptr;
    BrushPatternGetData(m_pattern, &angle, &x, &y, &dx, &dy, &count, &dashes);
    using hatchpage::Same;
    bool same = Same(angle, m_angle) && Same(x, m_x) && Same(y, m_y) && Same(dx, m_dx) && Same(dy, m_dy) &&
                count == m_count;
    // The counts were compared above, so the loop runs only when both lists have m_count values
    // and cannot read past the host's.
    for (int i = 0; same && i < m_count; ++i)
        same = Same(dashes[i], m_dashes[i]);
    if (same) return;
    BrushPatternSetData(m_pattern, m_angle, m_x, m_y, m_dx, m_dy, m_count, m_dashes);
    UpdateSinglePatternStyle();
    if (m_pane) m_pane->m_preview.Redraw();
    FocusIfPicking();
    if (m_pane) m_pane->SetModified(1, !Picking());
}

void CEditHatchPatternDlg::FocusIfPicking() {
    if (Picking() && m_pane) m_pane->FocusActiveView();
}

void CEditHatchPatternDlg::OnPatternSelected() {
    SelectPattern();
}

void CEditHatchPatternDlg::OnDashSelected() {
    SelectDash();
}

// The new pattern starts as a copy of the values now in the members. ReloadPatterns then selects
// the first row, which need not be the new one.
void CEditHatchPatternDlg::OnAddPattern() {
    if (!m_style) return;
    BrushStyleAddPattern(m_table, m_style, BrushPatternNew(m_angle, m_x, m_y, m_dx, m_dy, m_count, m_dashes));
    ReloadPatterns();
}

void CEditHatchPatternDlg::ReloadPatterns() {
    LoadPatternList();
    SendDlgItemMessageA(m_hWnd, IDC_HP_PATTERNS, LB_SETCURSEL, 0, 0);
    SelectPattern();
    if (m_pane) m_pane->m_preview.Redraw();
    Enable(IDC_HP_DELPATTERN, m_editing && PatternCount() > 1);
    if (m_pane) m_pane->SetModified(1, !Picking());
}

void CEditHatchPatternDlg::OnDeletePattern() {
    if (!m_style || !m_pattern) return;
    BrushStyleDeletePattern(m_table, m_style, m_pattern);
    // Cleared before the reload, since SelectPattern may call ApplyPattern or keep the old
    // pointer, and neither may touch the deleted pattern.
    m_pattern = nullptr;
    ReloadPatterns();
}

// Inserts a dash and its gap at the front, copied from the selected pair. With {2, -1, 3, -0.5}
// and index 3 selected, the index drops to 2 and the list becomes {3, -0.5, 2, -1, 3, -0.5}. An
// empty list gets 0.01 and -0.01.
void CEditHatchPatternDlg::OnAddDash() {
    // Two more values must fit the 32 the list holds.
    if (m_count + 2 > kMaxDashes) return;
    // Even indexes hold dashes and odd ones gaps, so stepping back from an odd index gives the
    // start of the pair.
    if (m_dashIndex % 2) --m_dashIndex;
    double first = 0.01, second = -0.01;
    if (m_count > 0) {
        first = m_dashes[m_dashIndex];
        // In a list of odd length the last dash has no gap to copy, so its negated length is used:
        // 3 gives -3.
        second = m_dashIndex == m_count - 1 ? -first : m_dashes[m_dashIndex + 1];
    }
    std::memmove(m_dashes + 2, m_dashes, sizeof(double) * size_t(m_count));
    m_dashes[0] = first;
    m_dashes[1] = second;
    m_count += 2;
    FillDashList();
    m_dashIndex = 0;
    SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_SETCURSEL, 0, 0);
    SelectDash();
    // The new list goes into the saved set as well, otherwise cancelling a later pick would take
    // the added pair away again.
    m_savedCount = m_count;
    std::copy(m_dashes, m_dashes + kMaxDashes, m_savedDashes);
    m_savedDashIndex = m_dashIndex;
    ApplyPattern();
    Enable(IDC_HP_DELDASH, m_count > 0);
    Enable(IDC_HP_LENGTH, true);
    Enable(IDC_HP_PICKLENGTH, true);
}

// Removes the pair that holds the selected value, or a single value when a last dash has no gap.
// With {2, -1, 3} and index 2 one value goes, leaving {2, -1}; the index is then cut to 1 and
// stepped back to 0, the start of the remaining pair.
void CEditHatchPatternDlg::OnDeleteDash() {
    if (m_count <= 0) return;
    if (m_dashIndex % 2) --m_dashIndex;
    const int removed = m_dashIndex + 1 < m_count ? 2 : 1;
    std::memmove(m_dashes + m_dashIndex, m_dashes + m_dashIndex + removed,
                 sizeof(double) * size_t(m_count - m_dashIndex - removed));
    m_count -= removed;
    FillDashList();
    if (m_count == 0) {
        SetItemText(m_hWnd, IDC_HP_LENGTH, "");
        m_dashIndex = 0;
    } else {
        if (m_dashIndex >= m_count) m_dashIndex = m_count - 1;
        if (m_dashIndex % 2) --m_dashIndex;
        SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_SETCURSEL, WPARAM(m_dashIndex), 0);
        SelectDash();
    }
    m_savedCount = m_count;
    std::copy(m_dashes, m_dashes + kMaxDashes, m_savedDashes);
    m_savedDashIndex = m_dashIndex;
    ApplyPattern();
    Enable(IDC_HP_DELDASH, m_count > 0);
    Enable(IDC_HP_LENGTH, m_count > 0);
    Enable(IDC_HP_PICKLENGTH, m_count > 0);
}

// Steps the angle by one degree and wraps it into 0 to below 360: 359.5 goes up to 0, and 0 goes
// down to 359. A delta of zero or less raises the angle. The result becomes the saved angle too,
// so a cancelled pick returns to it.
void CEditHatchPatternDlg::OnAngleDelta(NMHDR* header, LRESULT* result) {
    const auto* notice = reinterpret_cast<NMUPDOWN*>(header);
    *result = 0;
    if (!m_pattern) return;
    double degrees = m_angle * hatchpage::kDegreesPerRadian;
    const double before = degrees;
    if (notice->iDelta <= 0) {
        degrees += 1;
        if (degrees >= 360) degrees = 0;
    } else {
        degrees -= 1;
        if (degrees < 0) degrees = 359;
    }
    if (degrees == before) return;
    m_angle = degrees * hatchpage::kRadiansPerDegree;
    char text[32] = {};
    DrawingStdAngleToText(m_drawing, m_angle, text, sizeof text, 0, 1);
    SetItemText(m_hWnd, IDC_HP_ANGLE, text);
    m_savedAngle = m_angle;
    ApplyPattern();
}

// Finds the member and saved value behind the field, checks the text and stores it in both. FALSE
// means the control is not an editable field of this page, which includes the length field when
// there is no valid dash; rejected text still answers TRUE.
BOOL CEditHatchPatternDlg::ValidateField(HWND control) {
    // The message shown for a rejected value can take the focus from the field, and that sends
    // EN_KILLFOCUS back into this method. The guard stops a second check, so each return below
    // must clear it.
    if (m_guard) return TRUE;
    m_guard = 1;
    if (!control) control = FocusedField(m_hWnd);
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    double* value = nullptr;
    double* saved = nullptr;
    switch (id) {
    case IDC_HP_ANGLE:
        value = &m_angle;
        saved = &m_savedAngle;
        break;
    case IDC_HP_X:
        value = &m_x;
        saved = &m_savedX;
        break;
    case IDC_HP_Y:
        value = &m_y;
        saved = &m_savedY;
        break;
    case IDC_HP_DX:
        value = &m_dx;
        saved = &m_savedDx;
        break;
    case IDC_HP_DY:
        value = &m_dy;
        saved = &m_savedDy;
        break;
    case IDC_HP_LENGTH:
        if (m_count > 0 && m_dashIndex >= 0 && m_dashIndex < m_count) {
            value = &m_dashes[m_dashIndex];
            saved = &m_savedDashValue;
        }
        break;
    default:
        break;
    }
    if (!value) {
        m_guard = 0;
        return FALSE;
    }
    auto showCurrent = [&] {
        if (id == IDC_HP_ANGLE) {
            char text[32] = {};
            DrawingStdAngleToText(m_drawing, m_angle, text, sizeof text, 0, 1);
            SetItemText(m_hWnd, id, text);
        } else {
            SetControlNumber(m_hWnd, id, *value);
        }
    };
    std::string text = ControlText(control);
    double typed = 0;
    if (!ParseTypedNumber(text.c_str(), &typed)) {
        showCurrent();
        m_guard = 0;
        return TRUE;
    }
    const bool dash = id == IDC_HP_LENGTH;
    UINT rejected = 0;
    // Dashes must be positive and gaps negative: -3 is refused at index 0 and 3 at index 1. A zero
    // passes both sign tests and is caught by the last one. Angles are refused only when negative.
    if ((id == IDC_HP_ANGLE || (dash && m_dashIndex % 2 == 0)) && typed < 0)
        rejected = IDS_BS_NEGATIVE;
    else if (dash && m_dashIndex % 2 == 1 && typed > 0)
        rejected = IDS_BS_POSITIVE;
    else if (dash && std::fabs(typed) <= hatchpage::kZero)
        rejected = IDS_BS_ZERO;
    if (rejected) {
        BrushMessage(m_pane ? m_pane->m_hWnd : m_hWnd, rejected, nullptr, MB_OK);
        showCurrent();
        FocusIfPicking();
        m_guard = 0;
        return TRUE;
    }
    if (id == IDC_HP_ANGLE) {
        // A number of 360 or more is read as 0, not reduced, so 370 also gives 0. The host
        // converts the text to radians, and if it cannot, the current angle stays.
        if (typed >= 360) text = "0";
        double radians = m_angle;
        if (DrawingStdTextToAngle(m_drawing, text.c_str(), &radians, 0)) typed = radians;
        else typed = m_angle;
        *value = typed;
        showCurrent();
    } else {
        *value = typed;
    }
    *saved = *value;
    ApplyPattern();
    m_guard = 0;
    return TRUE;
}

// Leaving a field checks it just as Enter does. The answer is not needed, because controls that
// are no field of the page are simply passed over.
BOOL CEditHatchPatternDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == EN_KILLFOCUS && lParam) ValidateField(reinterpret_cast<HWND>(lParam));
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CEditHatchPatternDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter is swallowed when a field took it, as the dialog would otherwise treat it as its
    // default button. Elsewhere it goes on as usual.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && ValidateField(nullptr)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Starts the pick of a button, or ends it when the button of the running pick is clicked again.
// Another running pick is cancelled first, which restores its values before the new one begins.
void CEditHatchPatternDlg::OnPickButton(int id) {
    if (id == m_pick) {
        CancelPick(); // the click unchecked the button
        return;
    }
    CancelPick();
    // CancelPick leaves the check marks alone, so the other buttons are cleared here.
    for (const auto& p : hatchpage::kPicks)
        if (p.button != id) CheckDlgButton(m_hWnd, p.button, BST_UNCHECKED);
    CheckDlgButton(m_hWnd, id, BST_CHECKED);
    m_pick = id;
    const char* command = "";
    for (const auto& p : hatchpage::kPicks)
        if (p.button == id) command = p.command;
    // An odd index is a gap, which has a tool of its own.
    if (id == IDC_HP_PICKLENGTH && m_dashIndex % 2) command = "#CMD_PICKSPACELENGTH";
    // The name is kept because OnToolLeft, OnPickCancelled and OnPickFinished compare it with the
    // tool they are told about.
    std::strncpy(m_pickCommand, command, sizeof m_pickCommand - 1);
    // This pick replaces the whole list, so the old one is blanked on screen. m_dashes keeps its
    // values until the tool delivers some.
    if (id == IDC_HP_PICKDASHES) {
        Enable(IDC_HP_PICKLENGTH, false);
        SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_RESETCONTENT, 0, 0);
        SetItemText(m_hWnd, IDC_HP_LENGTH, "");
        Enable(IDC_HP_DASHES, false);
        Enable(IDC_HP_LENGTH, false);
    }
    StartPick();
}

void CEditHatchPatternDlg::StartPick() {
    for (int id : {IDC_HP_ADDPATTERN, IDC_HP_ADDDASH, IDC_HP_DELDASH, IDC_HP_DELPATTERN, IDC_HP_ANGLE, IDC_HP_ANGLESPIN,
                   IDC_HP_X, IDC_HP_Y, IDC_HP_DX, IDC_HP_DY, IDC_HP_LENGTH})
        Enable(id, false);
    // The dash tool alone gets an argument, the pattern's angle in radians.
    if (m_pick == IDC_HP_PICKDASHES) {
        VARIANT angle;
        VariantInit(&angle);
        angle.vt = VT_R8;
        angle.dblVal = m_angle;
        PostRunToolRequest(m_frame, m_pickCommand, 1, &angle);
    } else {
        PostRunToolRequest(m_frame, m_pickCommand, 0, nullptr);
    }
    FocusIfPicking();
    if (m_pane) m_pane->EnableUpdateStyle(false);
}

// Ends a running pick and undoes what it changed since the last save. It also runs with no pick
// active, and then just brings the controls in line with m_editing and the counts.
void CEditHatchPatternDlg::CancelPick() {
    if (m_pick) {
        // The name is copied and the state cleared before the tool is told to stop, so a notice
        // about this tool arriving meanwhile no longer matches in OnToolLeft or OnPickCancelled.
        const std::string command = m_pickCommand;
        m_pick = 0;
        m_pickCommand[0] = 0;
        NotifyStopTool(command.c_str());
        RestoreAll();
        ApplyPattern();
        for (int id : {IDC_HP_ANGLE, IDC_HP_ANGLESPIN, IDC_HP_X, IDC_HP_Y, IDC_HP_DX, IDC_HP_DY})
            Enable(id, true);
        Enable(IDC_HP_LENGTH, m_count > 0);
    }
    const bool on = m_editing != 0;
    for (int id : {IDC_HP_ANGLE, IDC_HP_ANGLESPIN, IDC_HP_X, IDC_HP_Y, IDC_HP_DX, IDC_HP_DY})
        Enable(id, on);
    Enable(IDC_HP_LENGTH, on && m_count > 0);
    Enable(IDC_HP_DELDASH, on && m_count > 0);
    Enable(IDC_HP_ADDPATTERN, on);
    Enable(IDC_HP_ADDDASH, on);
    Enable(IDC_HP_DELPATTERN, on && PatternCount() > 1);
    Enable(IDC_HP_PICKLENGTH, on);
    Enable(IDC_HP_DASHES, on);
    if (m_pane) m_pane->EnableUpdateStyle(m_pane->m_modified != 0);
}

// Unchecks the button itself, since CancelPick leaves that to its callers; after a click on the
// active button the mark is already gone.
void CEditHatchPatternDlg::StopPick() {
    if (!m_pick) return;
    CheckDlgButton(m_hWnd, m_pick, BST_UNCHECKED);
    CancelPick();
}

void CEditHatchPatternDlg::ReleasePage() {
    // The pick has to stop before m_single is disposed: restoring values can end in
    // UpdateSinglePatternStyle, which would make a new style if m_single were already 0.
    StopPick();
    if (m_single) BrushStyleDispose(m_table, m_single);
    m_single = 0;
}

void CEditHatchPatternDlg::SetDrawing(DrawingStruct* drawing) {
    if (drawing == m_drawing) return;
    StopPick();
    // m_single belongs to the old drawing's table and must be disposed through it before m_table
    // changes. The next pattern selected creates another in the new table.
    if (m_single) BrushStyleDispose(m_table, m_single);
    m_single = 0;
    m_drawing = drawing;
    m_table = BrushStyleGetHandle(drawing);
    m_style = 0;
}

// Like the other pick results, this changes the members and the host pattern but not the saved
// set, so cancelling can still go back.
void CEditHatchPatternDlg::OnPickPoint(double x, double y) {
    if (m_pick != IDC_HP_PICKORIGIN) return;
    m_x = x;
    m_y = y;
    ShowValues();
    ApplyPattern();
}

// Both the plain angle pick and the combined angle and offset pick take their angle here.
void CEditHatchPatternDlg::OnPickAngle(double angle) {
    if (m_pick != IDC_HP_PICKANGLE && m_pick != IDC_HP_PICKANGLEOFFSET) return;
    m_angle = angle;
    ShowValues();
    ApplyPattern();
}

void CEditHatchPatternDlg::OnPickAngleOffset(double angle, double dx, double dy) {
    if (m_pick != IDC_HP_PICKANGLEOFFSET) return;
    m_angle = angle;
    m_dx = dx;
    m_dy = dy;
    ShowValues();
    ApplyPattern();
}

// Turns the picked distance into the pattern's own directions by rotating the end point about the
// start by minus the angle. With counter-clockwise angles, a pattern at 90 degrees and a pick from
// (1, 1) to (1, 3) give dx 2 and dy 0.
void CEditHatchPatternDlg::OnPickOffset(double x0, double y0, double x, double y) {
    if (m_pick != IDC_HP_PICKOFFSET) return;
    VertexStruct* centre = VertexNewEx(x0, y0, 0.0);
    VertexStruct* point = VertexNewEx(x, y, 0.0);
    MatrixStruct* rotation = MatrixRotateZEx(nullptr, hatchpage::kTwoPi - m_angle, centre);
    VertexTransform(point, rotation);
    // The parts are read before the three host objects created above are disposed.
    double dx = point->x - x0, dy = point->y - y0;
    MatrixDispose(&rotation);
    VertexDispose(&point);
    VertexDispose(&centre);
    // The rotation leaves tiny remainders where a part should vanish, and these become exact
    // zeros.
    if (std::fabs(dx) <= hatchpage::kZero) dx = 0;
    if (std::fabs(dy) <= hatchpage::kZero) dy = 0;
    m_dx = dx;
    m_dy = dy;
    ShowValues();
    ApplyPattern();
}

void CEditHatchPatternDlg::OnPickLength(double length) {
    if (m_pick != IDC_HP_PICKLENGTH || m_count <= 0 || m_dashIndex < 0 || m_dashIndex >= m_count) return;
    if (hatchpage::Same(length, 0.0)) return;
    // The sign follows the position: a picked 0.5 is stored as 0.5 at index 2 and as -0.5 at index
    // 3. A zero length was ignored above, so the old value stays.
    m_dashes[m_dashIndex] = m_dashIndex % 2 ? -length : length;
    SetControlNumber(m_hWnd, IDC_HP_LENGTH, m_dashes[m_dashIndex]);
    ApplyPattern();
}

// The tool ended by itself. Unlike CancelPick this does not restore, so values already picked
// remain in the pattern. Notices about other tools, or when the button is no longer checked, are
// ignored.
void CEditHatchPatternDlg::OnToolLeft(const char* name) {
    if (!m_pick || !name || std::strcmp(name, m_pickCommand) != 0) return;
    if (IsDlgButtonChecked(m_hWnd, m_pick) != BST_CHECKED) return;
    CheckDlgButton(m_hWnd, m_pick, BST_UNCHECKED);
    m_pick = 0;
    m_pickCommand[0] = 0;
    Enable(IDC_HP_ADDPATTERN, true);
    Enable(IDC_HP_ADDDASH, true);
    Enable(IDC_HP_DELDASH, m_count > 0);
    Enable(IDC_HP_DELPATTERN, PatternCount() > 1);
    Enable(IDC_HP_PATTERNS, true);
    Enable(IDC_HP_DASHES, true);
}

// Replaces the whole dash list with each delivery; 20 pairs are cut to 16, giving 32 values. The
// list box stays empty until OnPickFinished fills it.
void CEditHatchPatternDlg::OnPickValues(const double* values, int pairs) {
    if (m_pick != IDC_HP_PICKDASHES) return;
    SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_RESETCONTENT, 0, 0);
    // At most the 16 pairs the list holds.
    pairs = std::clamp(pairs, 0, kMaxDashes / 2);
    m_count = pairs * 2;
    for (int i = 0; i < m_count; ++i)
        m_dashes[i] = values[i];
    if (m_count == 0) {
        m_dashIndex = 0;
        SetItemText(m_hWnd, IDC_HP_LENGTH, "");
    } else {
        m_dashIndex = m_count - 1;
        // A last gap of nearly zero is not finished yet, so the length shown is that of its dash:
        // {1, -0.5, 2, 0} gives index 2. At least one pair exists here, so the index cannot fall
        // below 0.
        if (std::fabs(m_dashes[m_dashIndex]) < 0.001) --m_dashIndex;
        SetControlNumber(m_hWnd, IDC_HP_LENGTH, m_dashes[m_dashIndex]);
    }
    ApplyPattern();
}

// Takes the values back but leaves m_pick set, so the same tool can still deliver new ones.
void CEditHatchPatternDlg::OnPickCancelled(const char* name) {
    if (!m_pick || !name || std::strcmp(name, m_pickCommand) != 0) return;
    RestoreAll();
    ApplyPattern();
}

void CEditHatchPatternDlg::OnPickFinished(const char* name) {
    if (!m_pick || !name || std::strcmp(name, m_pickCommand) != 0) return;
    // The picked values become the saved ones. Without this, ending the pick through CancelPick
    // would undo them.
    SaveAll();
    FillDashList();
    if (m_count > 0 && m_dashIndex >= 0 && m_dashIndex < m_count) {
        SendDlgItemMessageA(m_hWnd, IDC_HP_DASHES, LB_SETCURSEL, WPARAM(m_dashIndex), 0);
        SetControlNumber(m_hWnd, IDC_HP_LENGTH, m_dashes[m_dashIndex]);
    }
}

BOOL CEditHatchPatternDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_NEEDTEXTA) {
        *pResult = 0;
        return BrushToolTipText(header, m_tip);
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// Covers the case where the window goes without ReleasePage; after ReleasePage m_single is 0 and
// nothing is disposed twice.
void CEditHatchPatternDlg::OnDestroy() {
    if (m_single) BrushStyleDispose(m_table, m_single);
    m_single = 0;
}
