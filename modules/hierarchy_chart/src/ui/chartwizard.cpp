// The chart wizard's run and its page loop.
#include "chartwizard.h"

#include "chartdraw.h"
#include "chartfile.h"
#include "dirconndlg.h"
#include "editingpage.h"
#include "wizardpages.h"

#include <afxdlgs.h>

#include <memory>
#include <new>

namespace hierarchy_chart {

WizardSettings& ModuleWizardSettings() {
    static WizardSettings settings;
    return settings;
}

namespace {

// Clears the run's chart and application when the run ends, however it ends.
struct RunScope {
    WizardSettings& settings;
    ~RunScope() {
        settings.chart = nullptr;
        settings.app = nullptr;
    }
};

// The save-file dialog of page 5 and the save: false when the dialog was cancelled or the save failed
// (which is reported), so that the page comes again and nothing is drawn for a chart not saved.
bool AskAndSave(const ChartNode& chart, ChartEncoding encoding, CWnd* owner) {
    CFileDialog dialog(FALSE, kChartExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       WizardString(IDS_CHART_FILTER).c_str(), owner);
    if (dialog.DoModal() != IDOK) return false;
    const CString path = dialog.GetPathName();
    const ChartFileResult saved = SaveChart(path, chart, encoding);
    if (!saved.ok) {
        WizardMessage(owner,
                      Formatted(IDS_WIZARD_SAVE_FAILED, static_cast<const char*>(path), saved.reason.c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

} // namespace

int RunChartWizard(WizardSettings& settings, CWinApp* app) {
    settings.app = app;
    RunScope scope{settings};
    AppStruct* host = AppGetCurrentApp();
    settings.drawing = host ? AppRecActiveDrawing(host) : nullptr;
    CWnd* owner = AfxGetMainWnd();
    if (!settings.drawing) {
        // Nothing to measure against and nothing to draw into: the run is refused before any page.
        WizardMessage(owner, WizardString(IDS_WIZARD_NO_DRAWING), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    settings.metric = DrawingIsMetric(settings.drawing);
    SetChartMetric(settings.metric);

    std::unique_ptr<ChartNode> chart(new (std::nothrow) ChartNode);
    if (!chart) return 0;
    settings.chart = chart.get();

    int result = 0;
    int page = kPageSource;
    ChartEncoding encoding = ChartEncoding::Ansi;
    for (bool running = true; running;) {
        switch (page) {
        case kPageSource: {
            CCSVFileDlg source(chart.get(), owner);
            if (source.DoModal() == IDOK) {
                // A chart read from a file is saved in the file's encoding.
                if (source.m_loaded) encoding = source.m_encoding;
                page = kPageEditing;
            } else {
                running = false;
            }
            break;
        }
        case kPageEditing: {
            // The default title only for a chart without one: a title read or typed stays.
            ChartEntry& root = chart->Entry();
            if (!root.text1 || root.text1->empty()) root.text1 = WizardString(IDS_CHART_TITLE);
            CHierarchyChartDlg editing(chart.get(), owner);
            const INT_PTR answer = editing.DoModal();
            if (answer == IDOK)
                page = kPageDirection;
            else if (answer == IDC_PAGE_BACK)
                page = kPageSource;
            else
                running = false;
            break;
        }
        case kPageDirection: {
            CDirConnDlg direction(settings.vertical, !settings.treeLike, settings.thickness, owner);
            const INT_PTR answer = direction.DoModal();
            if (answer == IDOK) {
                settings.vertical = direction.Vertical() != FALSE;
                settings.treeLike = direction.Standard() == FALSE;
                settings.thickness = direction.Thickness();
                page = kPageSaveDraw;
            } else if (answer == IDC_PAGE_BACK) {
                page = kPageEditing;
            } else {
                running = false;
            }
            break;
        }
        case kPageSaveDraw: {
            CSaveDrawDialog save(owner);
            const INT_PTR answer = save.DoModal();
            if (answer == IDC_PAGE_BACK) {
                page = kPageDirection;
                break;
            }
            if (answer != IDOK) {
                running = false;
                break;
            }
            const int action = save.m_action;
            // A cancelled save-file dialog, or a save that failed, shows this page again.
            if ((action == CSaveDrawDialog::kSaveOnly || action == CSaveDrawDialog::kSaveAndDraw) &&
                !AskAndSave(*chart, encoding, owner))
                break;
            if (action == CSaveDrawDialog::kSaveAndDraw || action == CSaveDrawDialog::kDrawOnly) {
                ChartSettings draw;
                draw.metric = settings.metric;
                draw.vertical = settings.vertical;
                draw.treeLike = settings.treeLike;
                draw.thickness = settings.thickness;
                DrawChart(*chart, settings.drawing, draw);
                result = 1;
            }
            running = false;
            break;
        }
        default:
            running = false;
            break;
        }
    }
    return result;
}

} // namespace hierarchy_chart
