// The window-level part of the class library. For now it brings in the core (afx.h); windows,
// dialogs, controls and GDI wrappers are added here as the modules need them.
#pragma once

#include "afx.h"
