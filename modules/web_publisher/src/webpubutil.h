// Texts from the module's string table and help through the application object.
#pragma once

#include "zemogx.h"

#include <afx.h>

// String `id` of the resources (empty when it is missing).
CString WebPublisherString(UINT id);
// The application's help with no help file and the context id; nothing without an application.
void WebPublisherHelp(IApplication* app, LONG context);
