// The filter object the import and export drivers derive from: the filter context plus its unit table.
#pragma once

#include "comfilter.h"
#include "metrics.h"

class CFilter : public CComFilter {
public:
    CFilter(AppStruct* app, DrawingStruct* drawing, const char* title);
    ~CFilter() override;

    CMetrics& GetMetrics() { return m_metrics; }

private:
    CMetrics m_metrics;
};
