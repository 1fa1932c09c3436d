// CView3D: a named view: a host viewport of its own, the name and the id of the host view once it
// exists.
#pragma once

#include "geometry/holders.h"
#include "model/commongr.h"

class CView3D : public CCommonGr {
    DECLARE_DYNAMIC(CView3D)

public:
    // A new empty host viewport and an empty name.
    CView3D();
    // A new host viewport with the space mode, matrix, camera and extents of `viewport`.
    CView3D(const ViewportStruct* viewport, const char* name);
    // Disposes of the viewport.
    ~CView3D() override;

    // Space mode, matrix, camera and extents into the own viewport, then name and id.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // Adds the named view with the viewport to the drawing and keeps its id; no graphic (null). A name
    // the drawing already has, or none, becomes "View_<n>" with the first n from the number of views
    // on that no view bears; a view without a name takes the name it got. Throws CMemoryException
    // when the host refuses the view.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    ViewportStruct* GetViewport() const { return m_viewport.GetHandle(); }
    const CString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    // The id of the host's named view; 0 until it exists.
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }

private:
    CView3D(const CView3D&) = delete;
    CView3D& operator=(const CView3D&) = delete;

    CHViewport m_viewport;
    CString m_name;
    int m_id = 0;
};
