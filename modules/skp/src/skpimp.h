// CSkpImp: an SKP import. The host's DWG provider reads the file and makes the graphics; the
// translator hands it the file, the drawing, its one option and a meter.
#pragma once

#include "comfilter.h"

class CSkpImp : public CComFilter {
public:
    // The flags are not used.
    CSkpImp(const char* path, AppStruct* app, int flags, DrawingStruct* drawing);
    ~CSkpImp() override;

    // ImportFilter with [SKP_Import] "ByLayerColor" (default 0) as one byte and a meter of range 100;
    // answers what ImportFilter answers.
    int Import();

private:
    CString m_path;
};
