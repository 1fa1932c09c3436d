// The wizard's first and last pages: "Chart Wizard - Select the Source" (a new chart, or a chart file
// loaded into the chart) and "Chart Wizard - Saving and Drawing Options" (save the chart file, draw
// the chart, or both).
#pragma once

#include "chartfile.h"
#include "chartnode.h"

#include <afxwin.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hierarchy_chart {

enum : int {
    IDD_SAVEDRAW_PAGE = 152,
    IDD_SOURCE_PAGE = 154,
    IDB_WIZARD_PICTURE = 155,
    IDC_SOURCE_NAME = 1031,
    IDC_SOURCE_BROWSE = 1032,
    IDC_SOURCE_NEW = 1044,
    IDC_SOURCE_OPEN = 1045,
    IDC_SAVEDRAW_SAVE_ONLY = 1034,
    IDC_SAVEDRAW_SAVE_AND_DRAW = 1035,
    IDC_SAVEDRAW_DRAW_ONLY = 1036,
    IDC_PAGE_HELP = 57670, // "&Help"
    IDC_PAGE_BACK = 7677,  // "< Back": ends a wizard page with this number
};

// The wizard's strings: the chart files' filter ("description|pattern||"), and its messages.
enum : UINT {
    IDS_CHART_TITLE = 7,
    IDS_CHART_FILTER = 11,
    IDS_WIZARD_CAPTION = 20,
    IDS_WIZARD_NO_DRAWING = 21,
    IDS_WIZARD_OPEN_FAILED = 22, // file, reason
    IDS_WIZARD_READ_FAILED = 23, // file, line, reason
    IDS_WIZARD_SAVE_FAILED = 24, // file, reason
    IDS_WIZARD_READ_CHANGES = 25, // file: what a load changed to take a file, one line each below
    IDS_WIZARD_READ_CHANGE = 26,  // file, line, what
    IDS_WIZARD_READ_MORE = 27,    // how many more were not shown
};
// How many of a load's changes its message shows.
inline constexpr size_t kShownWarnings = 10;

inline constexpr DWORD kSourcePageHelpId = 4154;
inline constexpr DWORD kSaveDrawPageHelpId = 4152;
inline constexpr const char* kChartExtension = ".CSV";

// A string of the resource module ("" when it has none).
std::string WizardString(UINT id);
// A message of the string table with its "%s" and "%d" fields filled in, however long.
template <class... Args>
std::string Formatted(UINT id, Args... args) {
    const std::string format = WizardString(id);
    const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (n <= 0) return format;
    std::vector<char> text(size_t(n) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    return text.data();
}
// A message box of the wizard (its caption string), owned by `owner`.
int WizardMessage(CWnd* owner, const std::string& text, UINT type);

// Dialog 154. Opens with "Create a New Chart" chosen; Next is enabled exactly when a new chart is
// chosen or the typed name is an existing file. Next with "Open Chart File" loads the file into the
// chart (its title and nodes replace the chart's) and tells what the load did to take it (LoadChart's
// warnings) in one message; a file that cannot be read is reported and the page stays open with the
// chart unchanged.
class CCSVFileDlg : public CDialog {
public:
    explicit CCSVFileDlg(ChartNode* chart, CWnd* pParent = nullptr);
    ~CCSVFileDlg() override;

    // The name typed or browsed for.
    CString m_fileName;
    // Set when Next loaded the file: the encoding it was read in.
    bool m_loaded = false;
    ChartEncoding m_encoding = ChartEncoding::Ansi;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNewChart();
    afx_msg void OnOpenChart();
    afx_msg void OnNameUpdate();
    afx_msg void OnBrowse();
    afx_msg void OnBack();
    void EnableNext();
    DECLARE_MESSAGE_MAP()

    ChartNode* m_chart;
};

// Dialog 152. The action: 0 save but don't draw, 1 save and draw (the first choice), 2 draw but
// don't save.
class CSaveDrawDialog : public CDialog {
public:
    enum Action : int { kSaveOnly = 0, kSaveAndDraw = 1, kDrawOnly = 2 };
    explicit CSaveDrawDialog(CWnd* pParent = nullptr);
    ~CSaveDrawDialog() override;

    int m_action = kSaveAndDraw;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnBack();
    DECLARE_MESSAGE_MAP()
};

} // namespace hierarchy_chart
