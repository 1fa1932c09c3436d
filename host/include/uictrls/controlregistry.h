// The host's control registry: controls of modules draw through it so that they look like the host's
// own. Its one instance is the global UILControlRegistry.
#pragma once

#include <windows.h>

#include <vector>

// The image of a custom-drawn toolbar button: three 32-bit fields.
struct UILImageRecord {
    DWORD nSize = 16;      // always 16
    DWORD hImageList = 0;  // the bar's image list (a handle value), 0 without one
    INT32 nImage = 0;      // the button's image in it
};

// The item state bits of a custom-drawn toolbar button (DRAWITEMSTRUCT::itemState).
enum : UINT {
    UIL_STATE_HOT = 0x01,
    UIL_STATE_DISABLED = 0x02,
    UIL_STATE_CHECKED = 0x08,
    UIL_STATE_PRESSED = 0x10,
};

// One CustomDraw call as a recording registry keeps it.
struct UILCustomDrawRecord {
    HWND hMainWnd = nullptr;
    UILImageRecord image;
    DRAWITEMSTRUCT item{};
    int nAnswer = 0;
};

class GX_API CUILControlRegistry {
public:
    CUILControlRegistry();
    ~CUILControlRegistry();
    CUILControlRegistry(const CUILControlRegistry&) = delete;
    CUILControlRegistry& operator=(const CUILControlRegistry&) = delete;

    // Paints a toolbar button into pItem->hDC at pItem->rcItem: the button face, a raised frame when
    // hot, a sunken one when pressed or checked, the image of the list (greyed when disabled).
    // Answers 1; 0 for a button item that is no button (CtlType other than 4) or missing records, and
    // from the refused call on (SetRefuseFrom), painting nothing then.
    int CustomDraw(HWND hMainWnd, const UILImageRecord* pImage, const DRAWITEMSTRUCT* pItem);

    // The test control. Recording keeps every call from now on (cleared when recording starts);
    // SetRefuseFrom(n) makes the n-th call from now on (0 the next) and all after it answer 0, -1
    // never.
    void SetRecording(BOOL bRecording);
    const std::vector<UILCustomDrawRecord>& GetRecords() const { return m_records; }
    void SetRefuseFrom(int nCall);

private:
    BOOL m_bRecording = FALSE;
    std::vector<UILCustomDrawRecord> m_records;
    int m_nRefuseFrom = -1;
    int m_nCalls = 0; // since SetRefuseFrom
};

GX_API extern CUILControlRegistry UILControlRegistry;
