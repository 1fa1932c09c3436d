#include "filter.h"

#include "dbutil/linetype.h"

CFilter::CFilter(AppStruct* app, DrawingStruct* drawing, const char* title)
    : CComFilter(app, drawing, title), m_metrics(app) {
    // The standard line types take the names of this drawing's own line styles.
    InitLineTypeNames(drawing);
}

CFilter::~CFilter() = default;
