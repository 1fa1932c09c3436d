// The in-place editors of the property list's cells: child windows of the list over a cell that hold
// a value of one editor kind and give it back.
#pragma once

#include <afxwin.h>

#include <memory>

class CPropEditor {
public:
    // The most windows an editor has (the four coordinates of extents).
    static constexpr int kMaxParts = 4;
    virtual ~CPropEditor();
    // An editor for a kind with windows (numbers, texts, colours, coordinates, choices) showing the
    // value over the cell, null for other kinds or values it cannot show.
    static std::unique_ptr<CPropEditor> Create(int nEditKind, CWnd* pList, const RECT& cell, const VARIANT& value);
    // The value the editor holds now (the caller clears it); FALSE when it holds none (an edit box
    // whose text is no number, for example).
    virtual BOOL GetValue(VARIANT* pValue) const = 0;
    CWnd* GetWindow(int nPart) const;

protected:
    explicit CPropEditor(const VARIANT& value);
    HWND AddWindow(LPCSTR lpszClass, DWORD dwStyle, CWnd* pList, const RECT& rect, LPCSTR lpszText);
    HWND m_windows[kMaxParts] = {nullptr, nullptr, nullptr, nullptr};
    VARIANT m_original; // the value when editing began
};
