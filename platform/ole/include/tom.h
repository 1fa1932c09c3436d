// The text object model of the rich edit control: ITextDocument, ITextRange and ITextSelection, in
// Windows' slot order. The control answers Freeze, Unfreeze, GetSelection, the selection's start,
// end, text and TypeText; the rest answer E_NOTIMPL.
#pragma once

#include "oaidl.h"

// Declares the automation interfaces through which a program reads and edits a rich edit control's
// text. A caller starts at the document, asks it for the selection, and works on that through the
// range methods the selection inherits. Freeze and Unfreeze on the document bracket a group of
// such edits so that the display need not follow each one. The names declared here appear only
// behind pointers, which also lets the document mention ranges and selections before they are
// defined.
struct ITextRange;
struct ITextSelection;
struct ITextStoryRanges;
struct ITextFont;
struct ITextPara;

// The three identifiers of this model differ only in the last digit of the first field: C0 for the
// document, C1 for the selection, C2 for the range. The selection's number comes before the
// range's although it derives from it, so take care when copying one.
DEFINE_GUID(IID_ITextDocument, 0x8CC497C0, 0xA1DF, 0x11CE, 0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D);
// IDispatch fills slots 0 to 6, so GetName is slot 7 and Freeze slot 18. A method that is not
// supported must still keep its place, or those after it would move.
struct ITextDocument : public IDispatch {
    STDMETHOD(GetName)(BSTR* name) PURE;
    // The way from the document to the selection. By the COM rule for returned interfaces, the
    // caller owns a reference and must release it.
    STDMETHOD(GetSelection)(ITextSelection** selection) PURE;
    STDMETHOD(GetStoryCount)(LONG* count) PURE;
    STDMETHOD(GetStoryRanges)(ITextStoryRanges** stories) PURE;
    STDMETHOD(GetSaved)(LONG* value) PURE;
    STDMETHOD(SetSaved)(LONG value) PURE;
    STDMETHOD(GetDefaultTabStop)(float* value) PURE;
    STDMETHOD(SetDefaultTabStop)(float value) PURE;
    STDMETHOD(New)() PURE;
    STDMETHOD(Open)(VARIANT* file, LONG flags, LONG codePage) PURE;
    STDMETHOD(Save)(VARIANT* file, LONG flags, LONG codePage) PURE;
    // The count of freezes after the call; the display follows the text again at 0.
    STDMETHOD(Freeze)(LONG* count) PURE;
    // Undoes one Freeze, so the calls must pair up. Two freezes from rest give 1 and 2; the first
    // Unfreeze then gives 1 with the display still held, and the second gives 0.
    STDMETHOD(Unfreeze)(LONG* count) PURE;
    STDMETHOD(BeginEditCollection)() PURE;
    STDMETHOD(EndEditCollection)() PURE;
    STDMETHOD(Undo)(LONG count, LONG* done) PURE;
    STDMETHOD(Redo)(LONG count, LONG* done) PURE;
    STDMETHOD(Range)(LONG start, LONG end, ITextRange** range) PURE;
    STDMETHOD(RangeFromPoint)(LONG x, LONG y, ITextRange** range) PURE;
};

DEFINE_GUID(IID_ITextRange, 0x8CC497C2, 0xA1DF, 0x11CE, 0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D);
// Also the base of ITextSelection, so its 51 methods sit in front of the selection's own. Adding
// or removing one here shifts the slots of both interfaces.
struct ITextRange : public IDispatch {
    // By the COM rule for returned strings, the caller frees the text with SysFreeString. Strings
    // passed in, as to SetText, stay the caller's.
    STDMETHOD(GetText)(BSTR* text) PURE;
    STDMETHOD(SetText)(BSTR text) PURE;
    STDMETHOD(GetChar)(LONG* c) PURE;
    STDMETHOD(SetChar)(LONG c) PURE;
    STDMETHOD(GetDuplicate)(ITextRange** range) PURE;
    STDMETHOD(GetFormattedText)(ITextRange** range) PURE;
    STDMETHOD(SetFormattedText)(ITextRange* range) PURE;
    STDMETHOD(GetStart)(LONG* start) PURE;
    STDMETHOD(SetStart)(LONG start) PURE;
    STDMETHOD(GetEnd)(LONG* end) PURE;
    STDMETHOD(SetEnd)(LONG end) PURE;
    STDMETHOD(GetFont)(ITextFont** font) PURE;
    STDMETHOD(SetFont)(ITextFont* font) PURE;
    STDMETHOD(GetPara)(ITextPara** para) PURE;
    STDMETHOD(SetPara)(ITextPara* para) PURE;
    STDMETHOD(GetStoryLength)(LONG* length) PURE;
    STDMETHOD(GetStoryType)(LONG* type) PURE;
    STDMETHOD(Collapse)(LONG start) PURE;
    STDMETHOD(Expand)(LONG unit, LONG* delta) PURE;
    STDMETHOD(GetIndex)(LONG unit, LONG* index) PURE;
    STDMETHOD(SetIndex)(LONG unit, LONG index, LONG extend) PURE;
    STDMETHOD(SetRange)(LONG active, LONG other) PURE;
    STDMETHOD(InRange)(ITextRange* range, LONG* answer) PURE;
    STDMETHOD(InStory)(ITextRange* range, LONG* answer) PURE;
    STDMETHOD(IsEqual)(ITextRange* range, LONG* answer) PURE;
    STDMETHOD(Select)() PURE;
    STDMETHOD(StartOf)(LONG unit, LONG extend, LONG* delta) PURE;
    STDMETHOD(EndOf)(LONG unit, LONG extend, LONG* delta) PURE;
    STDMETHOD(Move)(LONG unit, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveStart)(LONG unit, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveEnd)(LONG unit, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveWhile)(VARIANT* chars, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveStartWhile)(VARIANT* chars, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveEndWhile)(VARIANT* chars, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveUntil)(VARIANT* chars, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveStartUntil)(VARIANT* chars, LONG count, LONG* delta) PURE;
    STDMETHOD(MoveEndUntil)(VARIANT* chars, LONG count, LONG* delta) PURE;
    STDMETHOD(FindText)(BSTR text, LONG count, LONG flags, LONG* length) PURE;
    STDMETHOD(FindTextStart)(BSTR text, LONG count, LONG flags, LONG* length) PURE;
    STDMETHOD(FindTextEnd)(BSTR text, LONG count, LONG flags, LONG* length) PURE;
    STDMETHOD(Delete)(LONG unit, LONG count, LONG* delta) PURE;
    STDMETHOD(Cut)(VARIANT* data) PURE;
    STDMETHOD(Copy)(VARIANT* data) PURE;
    STDMETHOD(Paste)(VARIANT* data, LONG format) PURE;
    STDMETHOD(CanPaste)(VARIANT* data, LONG format, LONG* answer) PURE;
    STDMETHOD(CanEdit)(LONG* answer) PURE;
    STDMETHOD(ChangeCase)(LONG type) PURE;
    STDMETHOD(GetPoint)(LONG type, LONG* x, LONG* y) PURE;
    STDMETHOD(SetPoint)(LONG x, LONG y, LONG type, LONG extend) PURE;
    STDMETHOD(ScrollIntoView)(LONG value) PURE;
    STDMETHOD(GetEmbeddedObject)(IUnknown** object) PURE;
};

DEFINE_GUID(IID_ITextSelection, 0x8CC497C1, 0xA1DF, 0x11CE, 0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D);
// Its own methods begin at slot 58: seven from IDispatch plus 51 from ITextRange. That puts
// TypeText at slot 67. Because it derives from ITextRange, a selection pointer can be passed
// wherever a range is expected without a further query.
struct ITextSelection : public ITextRange {
    STDMETHOD(GetFlags)(LONG* flags) PURE;
    STDMETHOD(SetFlags)(LONG flags) PURE;
    STDMETHOD(GetType)(LONG* type) PURE;
    STDMETHOD(MoveLeft)(LONG unit, LONG count, LONG extend, LONG* delta) PURE;
    STDMETHOD(MoveRight)(LONG unit, LONG count, LONG extend, LONG* delta) PURE;
    STDMETHOD(MoveUp)(LONG unit, LONG count, LONG extend, LONG* delta) PURE;
    STDMETHOD(MoveDown)(LONG unit, LONG count, LONG extend, LONG* delta) PURE;
    STDMETHOD(HomeKey)(LONG unit, LONG extend, LONG* delta) PURE;
    STDMETHOD(EndKey)(LONG unit, LONG extend, LONG* delta) PURE;
    // Types the text over the selection as a user would (one typing step), the caret after it.
    STDMETHOD(TypeText)(BSTR text) PURE;
};
