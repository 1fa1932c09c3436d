#include "filter.h"

CFilter::CFilter(AppStruct* app, DrawingStruct* drawing, const char* title)
    : CComFilter(app, drawing, title), m_metrics(app) {}

CFilter::~CFilter() = default;
