// The hatch-pattern page of the brush-style editor: edits the selected pattern of the editor's
// working copy (angle, origin, offset, dashes), shows it over the whole style through a hidden
// single-pattern style, and starts the module's pick tools to take values from the drawing.
#pragma once

#include "brushshared.h"

#include <coredb.h>
#include <coredb/styles.h>

#include <afxwin.h>

#include <string>

class CEditBrushstyleDlg;

class CEditHatchPatternDlg : public CDialog {
public:
    CEditHatchPatternDlg(CEditBrushstyleDlg* pane, DrawingStruct* drawing, HWND frame);
    ~CEditHatchPatternDlg() override;

    // Made from template 240 as a child of the pane.
    BOOL CreatePage();
    // The working copy to edit (0: none, every control disabled).
    void SetStyle(LONG style);
    // Ends a running pick (its button unchecked) and puts the values from before it back.
    void StopPick();
    // StopPick, then the single-pattern style is removed.
    void ReleasePage();
    // Another drawing: the pick stopped, the single-pattern style removed, no style.
    void SetDrawing(DrawingStruct* drawing);

    // The reactions to the module's codes while the page is the editor's active page.
    void OnPickPoint(double x, double y);
    void OnPickAngle(double angle);
    void OnPickAngleOffset(double angle, double dx, double dy);
    void OnPickOffset(double x0, double y0, double x, double y);
    void OnPickLength(double length);
    void OnToolLeft(const char* name);
    // `pairs` points of two doubles each.
    void OnPickValues(const double* values, int pairs);
    void OnPickCancelled(const char* name);
    void OnPickFinished(const char* name);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Checks the field (the focus window of the page when null): bad text puts the value back with a
    // beep, a value its rule rejects shows the rule's message. TRUE when it was one of the fields.
    BOOL ValidateField(HWND control);

    // Members, in order.
    LONG m_single = 0;
    CEditBrushstyleDlg* m_pane = nullptr;
    HWND m_frame = nullptr;
    char m_pickCommand[kStyleNameSize] = {};
    int m_active = 0;
    LONG m_guard = 0;
    char m_separator = '.';
    DrawingStruct* m_drawing = nullptr;
    TableStruct* m_table = nullptr;
    LONG m_style = 0;
    double m_angle = 0, m_x = 0, m_y = 0, m_dx = 0, m_dy = 0;
    int m_count = 0;
    double m_dashes[kMaxDashes] = {};
    double m_savedAngle = 0, m_savedX = 0, m_savedY = 0, m_savedDx = 0, m_savedDy = 0;
    int m_savedCount = 0;
    double m_savedDashes[kMaxDashes] = {};
    int m_savedDashIndex = 0;
    double m_savedDashValue = 0;
    BrushPatternStruct* m_pattern = nullptr;
    int m_editing = 1;
    int m_pick = 0;
    int m_patternIndex = 0;
    int m_dashIndex = 0;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Tool tips: the string of the control's id.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void EnableEditing(bool on);
    void LoadPatternList();
    // After a pattern was added or removed: the list again, the first selected, the pane told.
    void ReloadPatterns();
    void SelectPattern();
    void UpdateSinglePatternStyle();
    void SelectDash();
    void ApplyPattern();
    void FocusIfPicking();
    void ShowValues();
    void FillDashList();
    void SaveAll();
    void RestoreAll();
    void CancelPick();
    void StartPick();
    void Enable(int id, bool on);
    int PatternCount() const;
    bool Picking() const { return m_pick != 0; }

    afx_msg void OnPatternSelected();
    afx_msg void OnDashSelected();
    afx_msg void OnAddPattern();
    afx_msg void OnDeletePattern();
    afx_msg void OnAddDash();
    afx_msg void OnDeleteDash();
    void OnPickButton(int id);
    afx_msg void OnPickOrigin() { OnPickButton(236); }
    afx_msg void OnPickAngleButton() { OnPickButton(1017); }
    afx_msg void OnPickOffsetButton() { OnPickButton(1018); }
    afx_msg void OnPickAngleOffsetButton() { OnPickButton(1054); }
    afx_msg void OnPickLengthButton() { OnPickButton(239); }
    afx_msg void OnPickDashesButton() { OnPickButton(1055); }
    afx_msg void OnAngleDelta(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();

    std::string m_tip;

    DECLARE_MESSAGE_MAP()
};
