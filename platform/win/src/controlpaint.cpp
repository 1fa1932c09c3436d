// How the standard controls paint themselves: plain, deterministic faces in the classic scheme's
// colours, their texts in the control's font. Buttons (push, default, check box, radio button, group
// box), static texts, edits and the selection field of combo boxes; a disabled control's text is grey.
#include "window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace gx::win {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fills with a solid colour.
void Fill(HDC dc, const RECT& r, COLORREF color) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A line from (x1, y1) up to, not including, (x2, y2).
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// One ring of a frame: the top and left sides in one colour, the bottom and right in another.
void Ring(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    Line(dc, r.left, r.bottom - 1, r.left, r.top, topLeft);
    Line(dc, r.left, r.top, r.right - 1, r.top, topLeft);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    Line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
}

void Inset(RECT& r, int by) {
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

// The sunken frame of an edit, a combo box or a check box: two rings, grey and black above and to
// the left, white and face below and to the right; the rectangle comes back inside it.
void Sunken(HDC dc, RECT& r) {
    Ring(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Inset(r, 1);
    Ring(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNFACE));
    Inset(r, 1);
}

// The raised frame of a push button: white and face above and to the left, black and grey below and
// to the right; the rectangle comes back inside it.
void Raised(HDC dc, RECT& r) {
    Ring(dc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    Inset(r, 1);
    Ring(dc, r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW));
    Inset(r, 1);
}

// A filled polygon with an outline.
void Shape(HDC dc, const POINT* points, int count, COLORREF fill, COLORREF outline) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, count);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// A circle of radius `radius` around (cx, cy) as a polygon of 16 corners.
void Disc(HDC dc, double cx, double cy, double radius, COLORREF fill, COLORREF outline) {
    POINT points[16];
    for (int i = 0; i < 16; ++i) {
        const double a = 2 * kPi * i / 16;
        points[i] = POINT{static_cast<LONG>(std::lround(cx + radius * std::cos(a))),
                          static_cast<LONG>(std::lround(cy + radius * std::sin(a)))};
    }
    Shape(dc, points, 16, fill, outline);
}

// A caption without its mnemonic marks ("&&" stands for "&"), and where the marked character is.
struct Caption {
    std::string text;
    int mnemonic = -1;
};
Caption StripMnemonic(const std::string& text) {
    Caption c;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && c.mnemonic < 0) c.mnemonic = static_cast<int>(c.text.size());
        }
        c.text.push_back(text[i]);
    }
    return c;
}

// The painting of one control: BeginPaint with the control's font and a transparent text background;
// EndPaint when it goes.
class ControlPainter {
public:
    explicit ControlPainter(HWND window) : window_(window) {
        dc_ = BeginPaint(window, &ps_);
        if (!dc_) return;
        GetClientRect(window, &client);
        Window* w = Find(window);
        font_ = w && w->font ? SelectObject(dc_, w->font) : nullptr;
        SetBkMode(dc_, TRANSPARENT);
        enabled = IsWindowEnabled(window) != FALSE;
        focused = GetFocus() == window;
        if (w) text = w->text;
    }
    ~ControlPainter() {
        if (!dc_) return;
        if (font_) SelectObject(dc_, font_);
        EndPaint(window_, &ps_);
    }
    ControlPainter(const ControlPainter&) = delete;
    ControlPainter& operator=(const ControlPainter&) = delete;

    explicit operator bool() const { return dc_ != nullptr; }
    HDC dc() const { return dc_; }

    // The text colour of a control: its own, grey when disabled.
    COLORREF TextColor(int index) const { return enabled ? GetSysColor(index) : GetSysColor(COLOR_GRAYTEXT); }

    // A caption in the box on one line (DT_ flags across and down), its mnemonic underlined; answers the
    // rectangle the text covers.
    RECT DrawCaption(const std::string& caption, const RECT& box, UINT format, COLORREF color) {
        const Caption c = StripMnemonic(caption);
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc_, c.text.c_str(), static_cast<int>(c.text.size()), &size);
        int x = box.left, y = box.top;
        if (format & DT_CENTER)
            x = box.left + (box.right - box.left - size.cx) / 2;
        else if (format & DT_RIGHT)
            x = box.right - size.cx;
        if (format & DT_VCENTER) y = box.top + (box.bottom - box.top - size.cy) / 2;
        const RECT covered{x, y, x + size.cx, y + size.cy};
        if (c.text.empty()) return covered;
        SetTextColor(dc_, color);
        RECT clip = box;
        ExtTextOutA(dc_, x, y, ETO_CLIPPED, &clip, c.text.c_str(), static_cast<UINT>(c.text.size()), nullptr);
        if (c.mnemonic >= 0) {
            SIZE before{0, 0}, upTo{0, 0};
            GetTextExtentPoint32A(dc_, c.text.c_str(), c.mnemonic, &before);
            GetTextExtentPoint32A(dc_, c.text.c_str(), c.mnemonic + 1, &upTo);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc_, &tm);
            const int underline = y + tm.tmAscent + 1;
            if (underline < box.bottom) Line(dc_, x + before.cx, underline, x + upTo.cx, underline, color);
        }
        return covered;
    }

    RECT client{};
    bool enabled = true;
    bool focused = false;
    std::string text;

private:
    HWND window_;
    HDC dc_ = nullptr;
    PAINTSTRUCT ps_{};
    HGDIOBJ font_ = nullptr;
};

// The height of a line of text in the painter's font.
int LineHeight(HDC dc) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return static_cast<int>(tm.tmHeight);
}

// A push button's face; `pressed` (a push-like check box that is checked) sinks it: a black and grey
// ring above and to the left, the caption a pixel down and to the right.
void PaintPushButton(ControlPainter& p, bool isDefault, bool pressed = false) {
    RECT r = p.client;
    Fill(p.dc(), r, GetSysColor(COLOR_BTNFACE));
    if (isDefault) {
        Ring(p.dc(), r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW));
        Inset(r, 1);
    }
    if (pressed) {
        Ring(p.dc(), r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        Inset(r, 1);
        Ring(p.dc(), r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
        Inset(r, 1);
        r.left += 1;
        r.top += 1;
        r.right += 1;
        r.bottom += 1;
    } else {
        Raised(p.dc(), r);
    }
    p.DrawCaption(p.text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, p.TextColor(COLOR_BTNTEXT));
    if (p.focused) {
        RECT focus = r;
        Inset(focus, 2);
        DrawFocusRect(p.dc(), &focus);
    }
}

} // namespace

void PaintCheckBox(HDC dc, RECT box, UINT check, bool enabled) {
    const COLORREF face = enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
    const COLORREF mark = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    Sunken(dc, box);
    Fill(dc, box, check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : face);
    if (check == BST_UNCHECKED) return;
    // A tick three pixels thick.
    const COLORREF tick = check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : mark;
    for (int dy = 0; dy < 3; ++dy) {
        Line(dc, box.left + 1, box.top + 3 + dy, box.left + 3, box.top + 5 + dy, tick);
        Line(dc, box.left + 3, box.top + 5 + dy, box.left + 8, box.top + dy, tick);
    }
}

HIMAGELIST MakeCheckImages(bool leadingBlank) {
    constexpr int kSize = 16, kBox = 13;
    constexpr COLORREF kClear = RGB(255, 0, 255); // the mask colour: what shows the row beneath
    const int count = leadingBlank ? 3 : 2;
    HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, count, 0);
    if (!list) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), count * kSize, kSize, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = strip ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (strip) DeleteObject(strip);
        ImageList_Destroy(list);
        return nullptr;
    }
    const HGDIOBJ old = SelectObject(dc, strip);
    Fill(dc, RECT{0, 0, count * kSize, kSize}, kClear);
    constexpr int kInset = (kSize - kBox) / 2;
    const int first = leadingBlank ? 1 : 0; // the unchecked box's place in the strip
    for (const UINT check : {BST_UNCHECKED, BST_CHECKED}) {
        const int left = (first + (check == BST_CHECKED ? 1 : 0)) * kSize + kInset;
        PaintCheckBox(dc, RECT{left, kInset, left + kBox, kInset + kBox}, check, true);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_AddMasked(list, strip, kClear);
    DeleteObject(strip);
    return list;
}

namespace {

// A check box or radio button: its box or circle at the left, vertically centred, and the caption
// after it.
void PaintCheckable(ControlPainter& p, bool radio, UINT check) {
    const HDC dc = p.dc();
    const RECT& r = p.client;
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    constexpr int kBox = 13;
    const int top = r.top + (r.bottom - r.top - kBox) / 2;
    const COLORREF face = p.enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
    const COLORREF mark = p.enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    if (radio) {
        const double cx = r.left + 6, cy = top + 6;
        Disc(dc, cx, cy, 5.5, face, GetSysColor(COLOR_BTNSHADOW));
        if (check == BST_CHECKED) Disc(dc, cx, cy, 2, mark, mark);
    } else {
        PaintCheckBox(dc, RECT{r.left, top, r.left + kBox, top + kBox}, check, p.enabled);
    }
    RECT text{r.left + kBox + 3, r.top, r.right, r.bottom};
    const RECT covered = p.DrawCaption(p.text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, p.TextColor(COLOR_BTNTEXT));
    if (p.focused && !p.text.empty()) {
        RECT focus{covered.left - 1, covered.top, std::min(covered.right + 1, r.right), covered.bottom};
        DrawFocusRect(dc, &focus);
    }
}

// A group box: an etched frame from half a line down, the caption over it at the top left. The
// inside is not filled: the controls in it show through.
void PaintGroupBox(ControlPainter& p) {
    const HDC dc = p.dc();
    const RECT& r = p.client;
    const int half = LineHeight(dc) / 2;
    RECT frame{r.left, r.top + half, r.right, r.bottom};
    Ring(dc, frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Inset(frame, 1);
    Ring(dc, frame, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    const Caption c = StripMnemonic(p.text);
    if (c.text.empty()) return;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, c.text.c_str(), static_cast<int>(c.text.size()), &size);
    const RECT back{r.left + 6, r.top, std::min<LONG>(r.left + 10 + size.cx, r.right), r.top + size.cy};
    Fill(dc, back, GetSysColor(COLOR_BTNFACE));
    RECT text{r.left + 8, r.top, r.right, r.top + size.cy};
    p.DrawCaption(p.text, text, DT_LEFT | DT_SINGLELINE, p.TextColor(COLOR_BTNTEXT));
}

} // namespace

void PaintButton(HWND window, UINT check) {
    Window* w = Find(window);
    if (!w) return;
    const UINT type = w->style & BS_TYPEMASK;
    ControlPainter p(window);
    if (!p) return;
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                           type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (checkable && (w->style & BS_PUSHLIKE)) {
        PaintPushButton(p, false, check != BST_UNCHECKED);
        return;
    }
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        PaintPushButton(p, type == BS_DEFPUSHBUTTON);
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        PaintCheckable(p, false, check);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        PaintCheckable(p, true, check);
        break;
    case BS_GROUPBOX:
        PaintGroupBox(p);
        break;
    default:
        Fill(p.dc(), p.client, GetSysColor(COLOR_BTNFACE));
        break;
    }
}

namespace {

// The lines a word-wrapping static shows: its text broken at its line breaks and, where a line is
// wider than `width`, after the last blank that lets it fit (a word wider than the width stands on
// a line of its own). Widths are measured without the mnemonic marks.
std::vector<std::string> WrappedLines(HDC dc, const std::string& text, int width) {
    const auto wide = [dc](const std::string& line) {
        const std::string shown = StripMnemonic(line).text;
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        return static_cast<int>(size.cx);
    };
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(from, end - from);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t next = paragraph.find(' ', at);
            if (next == std::string::npos) next = paragraph.size();
            const std::string word = paragraph.substr(at, next - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && wide(longer) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = next + 1;
        }
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

} // namespace

void PaintStatic(HWND window) {
    Window* w = Find(window);
    if (!w) return;
    const DWORD type = w->style & SS_TYPEMASK;
    ControlPainter p(window);
    if (!p) return;
    PaintStaticBackground(window, p.dc(), p.client);
    if (w->exStyle & WS_EX_DLGMODALFRAME) {
        // The raised edge of a splitter bar or a frame; the text keeps the whole rectangle.
        RECT edge = p.client;
        Raised(p.dc(), edge);
    }
    if (type == SS_BITMAP) PaintStaticBitmap(window, p.dc(), p.client);
    UINT format = DT_SINGLELINE;
    if (type == SS_CENTER)
        format |= DT_CENTER;
    else if (type == SS_RIGHT)
        format |= DT_RIGHT;
    else if (type != SS_LEFT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
        return; // pictures, frames and owner-drawn statics show only the face
    std::string text = p.text;
    if (w->style & SS_NOPREFIX) {
        text.clear();
        for (char c : p.text) {
            text.push_back(c);
            if (c == '&') text.push_back('&');
        }
    }
    // The left, centred and right statics wrap their text into lines from the top; the simple and
    // the no-wrap ones keep one line.
    if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
        p.DrawCaption(text, p.client, format, p.TextColor(COLOR_WINDOWTEXT));
        return;
    }
    const int height = LineHeight(p.dc());
    int y = p.client.top;
    for (const std::string& line : WrappedLines(p.dc(), text, p.client.right - p.client.left)) {
        if (y >= p.client.bottom) break;
        p.DrawCaption(line, RECT{p.client.left, y, p.client.right, p.client.bottom}, format, p.TextColor(COLOR_WINDOWTEXT));
        y += std::max(height, 1);
    }
}

// An edit's face: the window colour (the face colour when disabled) inside its sunken border;
// answers the rectangle within the border.
RECT EditFace(const Window& w, const ControlPainter& p) {
    RECT r = p.client;
    Fill(p.dc(), r, p.enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    if (w.style & WS_BORDER) Sunken(p.dc(), r);
    return r;
}

void PaintEdit(HWND window, int selectionStart, int selectionEnd) {
    Window* w = Find(window);
    if (!w) return;
    ControlPainter p(window);
    if (!p) return;
    const HDC dc = p.dc();
    const RECT r = EditFace(*w, p);
    const std::string& text = p.text;
    const int height = LineHeight(dc);
    const int x = r.left + 1, y = r.top + (r.bottom - r.top - height) / 2;
    const int n = static_cast<int>(text.size());
    const int from = std::clamp(selectionStart, 0, n), to = std::clamp(selectionEnd, from, n);
    // The selection shows while the edit has the focus.
    const bool selection = p.focused && from < to;
    RECT clip = r;
    SetTextColor(dc, p.TextColor(COLOR_WINDOWTEXT));
    if (n > 0) ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(n), nullptr);
    if (!selection) return;
    SIZE before{0, 0}, upTo{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), from, &before);
    GetTextExtentPoint32A(dc, text.c_str(), to, &upTo);
    RECT band{x + before.cx, y, x + upTo.cx, y + height};
    band.left = std::max(band.left, r.left);
    band.right = std::min(band.right, r.right);
    band.bottom = std::min(band.bottom, r.bottom);
    Fill(dc, band, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOutA(dc, x + before.cx, y, ETO_CLIPPED, &band, text.c_str() + from, static_cast<UINT>(to - from), nullptr);
}

RECT ComboEditRect(const RECT& field) {
    return RECT{field.left + 2, field.top + 2, field.right - 2 - ComboButtonWidth(field), field.bottom - 2};
}

int ComboButtonWidth(const RECT& field) {
    return std::max<int>(0, std::min<int>(16, field.right - field.left - 4));
}

void PaintCombo(HWND window, int fieldHeight, bool hasEdit, const std::string& selectedText) {
    Window* w = Find(window);
    if (!w) return;
    ControlPainter p(window);
    if (!p) return;
    const HDC dc = p.dc();
    // Only the selection field: the list below it has no window and shows only when dropped.
    RECT field{p.client.left, p.client.top, p.client.right, std::min<LONG>(p.client.top + fieldHeight, p.client.bottom)};
    Fill(dc, field, p.enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    RECT inner = field;
    Sunken(dc, inner);
    const int buttonWidth = ComboButtonWidth(field);
    RECT button{inner.right - buttonWidth, inner.top, inner.right, inner.bottom};
    Fill(dc, button, GetSysColor(COLOR_BTNFACE));
    RECT face = button;
    Raised(dc, face);
    // The arrow: a small triangle pointing down in the middle of the button.
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    const COLORREF arrow = p.TextColor(COLOR_BTNTEXT);
    const POINT triangle[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    Shape(dc, triangle, 3, arrow, arrow);
    if (hasEdit) return; // the edit child shows the text
    RECT text{inner.left + 1, inner.top, button.left - 1, inner.bottom};
    if (p.focused) {
        Fill(dc, text, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, p.TextColor(COLOR_WINDOWTEXT));
    }
    const int height = LineHeight(dc);
    if (!selectedText.empty())
        ExtTextOutA(dc, text.left + 1, text.top + (text.bottom - text.top - height) / 2, ETO_CLIPPED, &text,
                    selectedText.c_str(), static_cast<UINT>(selectedText.size()), nullptr);
}

void RepaintControl(HWND window) {
    if (Window* w = Find(window)) Invalidate(*w, nullptr, true);
}

} // namespace gx::win

namespace gx::win {

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
    Fill(dc, r, color);
}

void SolidLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    Line(dc, x1, y1, x2, y2, color);
}

} // namespace gx::win

namespace gx::win {

void PaintMultiLineEdit(HWND window, int first, int selectionStart, int selectionEnd) {
    Window* w = Find(window);
    if (!w) return;
    ControlPainter p(window);
    if (!p) return;
    const HDC dc = p.dc();
    const RECT r = EditFace(*w, p);
    const std::string& text = p.text;
    const int height = std::max(LineHeight(dc), 1);
    const int n = static_cast<int>(text.size());
    const int from = std::clamp(selectionStart, 0, n), to = std::clamp(selectionEnd, from, n);
    const bool selection = p.focused && from < to;
    int line = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(text.find("\r\n", start), text.size());
        const int y = r.top + (line - first) * height;
        if (y >= r.bottom) break;
        if (line >= first) {
            const int a = static_cast<int>(start), b = static_cast<int>(end);
            const RECT row{r.left, y, r.right, std::min<LONG>(y + height, r.bottom)};
            SetTextColor(dc, p.TextColor(COLOR_WINDOWTEXT));
            if (b > a) ExtTextOutA(dc, r.left + 1, y, ETO_CLIPPED, &row, text.c_str() + a, static_cast<UINT>(b - a), nullptr);
            // The selected part of this line.
            const int sa = std::max(from, a), sb = std::min(to, b);
            if (selection && sa < sb) {
                SIZE before{0, 0}, upTo{0, 0};
                GetTextExtentPoint32A(dc, text.c_str() + a, sa - a, &before);
                GetTextExtentPoint32A(dc, text.c_str() + a, sb - a, &upTo);
                RECT band{r.left + 1 + before.cx, row.top, std::min<LONG>(r.left + 1 + upTo.cx, r.right), row.bottom};
                Fill(dc, band, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                ExtTextOutA(dc, band.left, y, ETO_CLIPPED, &band, text.c_str() + sa, static_cast<UINT>(sb - sa), nullptr);
            }
        }
        if (end >= text.size()) break;
        start = end + 2;
        ++line;
    }
}

} // namespace gx::win
