// One page to publish (WebPageRecord) and the spaces of the drawing being published
// (CDrawingWorkSpaces). Space id 0 is always the model space.
#pragma once

#include "zemogx.h"

#include <afx.h>
#include <afxtempl.h>
#include <coredb.h>

struct WebPageRecord {
    CString strName;        // space name as listed, made file-name safe before use
    CString strSpaceName;   // space name as listed, unchanged
    CString strFormat;      // picture format: the extension of a host export filter
    CString strLayout;      // "Default" or "Custom"
    CString strClassId;     // viewer class identifier without braces; empty for raster formats
    CString strFileParam;   // viewer parameter that receives the picture's location
    CString strParamString; // further viewer parameters, written as they are
    CString strCodeBase;    // viewer download location
    CString strPluginsPage; // viewer plug-in page
    BOOL bIncludeText = 1;
    int nTextPosition = 3; // 0 above, 1 below, 2 right, 3 left of the picture
    CString strTitle;
    CString strText;
    int nWidth = 700;
    int nHeight = 600;

    BOOL IsRaster() const { return strClassId.IsEmpty(); }
};

typedef CArray<WebPageRecord, const WebPageRecord&> CWebPageArray;

class CDrawingWorkSpaces {
public:
    explicit CDrawingWorkSpaces(IDrawing* drawing);
    ~CDrawingWorkSpaces();
    CDrawingWorkSpaces(const CDrawingWorkSpaces&) = delete;
    CDrawingWorkSpaces& operator=(const CDrawingWorkSpaces&) = delete;

    // 0 while the drawing shows its model space, else its active paper space.
    LONG GetActiveSpace() const;
    // The paper spaces in host order, 0 at the end.
    LONG GetFirstSpace() const;
    LONG GetNextSpace(LONG previous) const;
    // Empty when the host knows no such space.
    CString GetSpaceName(LONG id) const;
    // 0 when no paper space has the name.
    LONG GetSpaceId(LPCSTR name) const;
    void SetActiveSpace(LONG id) const;

    DrawingStruct* Handle() const { return m_hDrawing; }

private:
    IDrawing* m_pDrawing = nullptr;
    DrawingStruct* m_hDrawing = nullptr;
};
