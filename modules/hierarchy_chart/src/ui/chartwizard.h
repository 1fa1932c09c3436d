// The chart wizard's run: the module's settings, the run's state and the loop over the four pages
// (source, editing, direction, save and draw) that ends in saving the chart file, drawing the chart
// into the active drawing, or both.
#pragma once

#include "chartnode.h"

#include <afxwin.h>
#include <coredb.h>

namespace hierarchy_chart {

// Pages of the loop (there is no page 2).
enum WizardPage : int { kPageSource = 1, kPageEditing = 3, kPageDirection = 4, kPageSaveDraw = 5 };

// Kept while the module is loaded: a run starts with the direction choices of the one before.
struct WizardSettings {
    bool vertical = false; // the direction page shows Horizontal at first
    bool treeLike = false; // Standard connectors
    int thickness = 0;     // Thin
    // Set for each run.
    bool metric = false;
    DrawingStruct* drawing = nullptr;
    // Set for each run and cleared at its end.
    ChartNode* chart = nullptr;
    CWinApp* app = nullptr;
};

// The module's settings.
WizardSettings& ModuleWizardSettings();

// One run of the wizard in the current class-library state, for the active drawing of the current
// host application: 1 when the chart was drawn, 0 otherwise (cancelled, saved only, no drawing to
// draw into, or no chart).
int RunChartWizard(WizardSettings& settings, CWinApp* app);

} // namespace hierarchy_chart
