// The rich edit control's model, shared by its sources (richedit*.cpp): the text in paragraphs, the
// character runs, the selection, the undo and redo stacks and the view's scrolling.
#pragma once

#include "window.h"

#include <richedit.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct IRichEditOleCallback;
struct IUnknown;

namespace gx::win::richedit {

// A character's look: its colour (unless CFE_AUTOCOLOR, the window text colour) and its effects.
struct Look {
    COLORREF color = 0;
    DWORD effects = CFE_AUTOCOLOR;
    bool operator==(const Look& o) const { return color == o.color && effects == o.effects; }
};

// A run of characters with one look, from `start` to the next run's start (or the end of the text).
struct Run {
    int start = 0;
    Look look;
};

// One step of the undo or redo stack. Done or undone, a step swaps what it holds with what the text
// holds: a text step puts `text` (with its runs) in place of the `length` characters at `pos`; a
// formatting step puts its runs over those characters.
struct Step {
    int name = UID_UNKNOWN;
    bool format = false;
    int pos = 0;
    int length = 0;
    std::string text;       // paragraph ends as '\r'
    std::vector<Run> runs;  // starts relative to pos
};

// The paragraph end inside the model.
inline constexpr char kParagraph = '\r';

struct Model : ControlModel {
    std::string text;              // paragraph ends as '\r'
    std::vector<int> lineStarts{0}; // the first character of each line
    std::vector<Run> runs;          // empty for an empty text, else starting at 0, neighbours differ
    Look typing;                    // the look of text typed into an empty control
    bool typingPending = false;     // typing takes that look (set for an empty selection)
    int anchor = 0, caret = 0;
    DWORD eventMask = 0;
    bool modified = false;
    bool hideSelection = false;
    bool groupTyping = false; // the last undo step is typing that the next character extends
    std::deque<Step> undo, redo;
    COLORREF background = 0;
    bool ownBackground = false;
    int firstLine = 0, xOffset = 0;
    IRichEditOleCallback* callback = nullptr;
    IUnknown* document = nullptr; // the text document handed out by EM_GETOLEINTERFACE
    int frozen = 0;               // ITextDocument::Freeze count: no repainting while above 0
};

// The most undo steps kept; the oldest go first.
inline constexpr size_t kUndoLimit = 100;

// ---- text and runs (richedit.cpp) ----
Model* ModelFor(HWND window);
// The text with "\r\n", "\n" and "\r" each made one paragraph end, up to `length` bytes or a NUL.
std::string Normalized(const char* text, size_t length);
// The line holding character `pos`.
int LineOf(const Model& m, int pos);
// The length of line `line` without its paragraph end.
int LineLength(const Model& m, int line);
// The look of the character at pos (the typing look of an empty text).
Look LookAt(const Model& m, int pos);
// Replaces the selection as a user's or program's change: one undo step named `name` (typing extends
// the open typing step), the caret after the text, EN_CHANGE to the parent.
void ReplaceSelection(HWND window, Model& m, std::string_view normalized, int name);
// Selects [anchor, caret] (clamped), shows the caret's line, repaints.
void Select(HWND window, Model& m, int anchor, int caret);
// Undoes (or redoes) one step: false when there is none.
bool UndoStep(HWND window, Model& m, bool redo);
// The text of [from, to) with paragraph ends as "\r\n" (crlf) or '\r'.
std::string TextOf(const Model& m, int from, int to, bool crlf);
// Sends EN_CHANGE to the parent when the event mask asks for it.
void NotifyChange(HWND window, const Model& m);
// The user's paste: CF_TEXT of the clipboard (up to its NUL) over the selection, when the OLE
// callback accepts the data; answers whether text was inserted.
bool PasteClipboard(HWND window, Model& m);

// ---- the view (richeditpaint.cpp) ----
// The height of a line in the control's font.
int LineHeight(HWND window);
// The client point of character pos's top-left corner (scrolling applied).
POINT PositionOf(HWND window, const Model& m, int pos);
// The character nearest to a client point.
int CharAt(HWND window, const Model& m, POINT point);
// Scrolls so that the caret's line and column show; sets the scroll bar.
void ScrollToCaret(HWND window, Model& m);
void UpdateScrollBar(HWND window, Model& m);
void Paint(HWND window, Model& m);
// Forgets the fonts made for a previous font of the window.
void FontChanged(HWND window);
void WindowGone(HWND window);

// ---- OLE (richeditole.cpp) ----
// EM_GETOLEINTERFACE's object (made on first use, one per control), and what the OLE callback says
// of a paste or a drop of the clipboard's text (true without a callback).
void* OleInterface(HWND window, Model& m);
bool AcceptClipboard(HWND window, Model& m);
void ReleaseOle(Model& m);

} // namespace gx::win::richedit
