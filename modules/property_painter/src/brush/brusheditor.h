// The "Brush Editor" pane: the drawing's brush styles in a list, the commands that make, rename,
// delete, reset, update and save them, a preview with its scale, and the page that edits the
// selected style's kind. Edits go to a hidden working copy that a commit writes back to the style.
#pragma once

#include "bitmappage.h"
#include "brushpreview.h"
#include "brushshared.h"
#include "gradientpage.h"
#include "hatchpage.h"
#include "otherpages.h"
#include "stylecensus.h"

#include <listeners.h>

#include <afxwin.h>

#include <map>
#include <string>

class CEditBrushstyleDlg : public CDialog {
public:
    // The parent (none when the brush editor tool makes the pane), the drawing and the host's frame.
    CEditBrushstyleDlg(CWnd* parent, DrawingStruct* drawing, HWND frame);
    ~CEditBrushstyleDlg() override;

    // Builds the pane from template 1001 of the module's resources.
    BOOL CreateFromTemplate();
    // Moves the pane to another drawing (the old one's working copy committed, asking unless quiet).
    void SetDrawing(DrawingStruct* drawing, int quiet);
    // The host changed a style of the table (notification 5).
    void OnStyleTableChanged(TableStruct* table, LONG id);
    // Writes the working copy back to the current style when it differs (asking first when `ask`),
    // redraws the graphics that use it when `updateViews` (or "Update views") is set, and drops the
    // working copy when `drop`. A style id equal to `except` is not committed.
    void CommitStyle(int ask, int updateViews, int drop, LONG except);
    // Before the tool destroys the pane.
    void PrepareClose();

    // What the pages use.
    void SetModified(int modified, int updateAllowed);
    void FocusActiveView();
    std::string MakeUniqueStyleName(bool hidden);
    void EnableUpdateStyle(bool on);
    // A code of the module's notify manager (the listener hands it on).
    void OnModuleNotify(DWORD code, WORD count, VARIANT* args);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The scale field's text (the focus window of the pane when null): a value above 0 becomes the
    // preview's scale, anything else puts the old one back. TRUE when it was the scale field.
    BOOL ApplyScaleText(HWND control);
    // The census of the pane's drawing into the style-use table.
    void Census(int redraw, LONG filter);

    // Members, in order.
    LONG m_committing = 0;
    CEditBrushstylePreview m_preview;
    LONG m_uses[kStyleUseSlots] = {};
    std::map<LONG, LONG> m_usesOutside;
    CEditBrushstyleListener* m_listener = nullptr;
    DWORD m_cookie = 0;
    CWnd* m_parent = nullptr;
    HWND m_frame = nullptr;
    CEditHatchPatternDlg* m_hatch = nullptr;
    CEditBitmapDlg* m_bitmap = nullptr;
    CEditGFillDlg* m_gradient = nullptr;
    int m_contentHeight = 0;
    int m_contentWidth = 0;
    int m_lastVThumb = 0;
    int m_lastHThumb = 0;
    BYTE m_modified = 0;
    DrawingStruct* m_drawing = nullptr;
    TableStruct* m_table = nullptr;
    LONG m_working = 0;
    LONG m_current = 0;
    int m_vPos = 0;
    int m_hPos = 0;
    int m_newPage = 1;
    char m_currentName[kStyleNameSize] = {};
    int m_commandsEnabled = 1;
    int m_zoomEnabled = 1;
    char m_separator = '.';
    int m_listIndex = -1;
    POINT m_listOrigin{0, 0};

protected:
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Tool tips: the string of the control's id.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void FillStyleList();
    void SelectStyle();
    void EnableStyleCommands(int commands, int zoom);
    void SetGradientPathFlag(LONG id, bool on);
    void RenameCurrentStyle(const char* name);
    void NotifyStyleTableChanged();
    void MarkDrawingModified();
    void StopPagePicks();
    void Scroll(int bar, UINT code, UINT position);
    // Each scroll bar shows only while the content does not fit the pane that way, or while the
    // children stand scrolled along it.
    void FitScrollBars();
    int PageOf(LONG id) const;
    int KindOfPage(int page) const;
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

    afx_msg void OnClose();
    afx_msg void OnNew();
    afx_msg void OnDelete();
    afx_msg void OnAddToDefaults();
    afx_msg void OnReset();
    afx_msg void OnRename();
    afx_msg void OnUpdateStyle();
    afx_msg void OnImport();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnStyleSelected();
    afx_msg void OnKindSelected();
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();

    std::string m_tip;

    DECLARE_MESSAGE_MAP()
};
