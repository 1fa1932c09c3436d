// CViewport3D: a paper-space viewport graphic (kind 4) that shows a named view, with a rendered picture
// of it placed on its rectangle.
#pragma once

#include "model/bitmapgr.h"
#include "model/commongr.h"

class CViewport3D : public CCommonGr {
    DECLARE_DYNAMIC(CViewport3D)

public:
    // No view yet (id 0), no name, value 0, an empty picture.
    CViewport3D();
    // A viewport of the view named `name` (its id found at creation), placed on the rectangle.
    CViewport3D(const char* name, const CVertex& corner1, const CVertex& corner2);
    ~CViewport3D() override;

    // View id, name, value and the picture.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    // A viewport graphic showing the view (found by its name when no id is set; null when the
    // drawing has no view of that name), outlined by the picture's rectangle when the picture holds an
    // image, with the name as its info string.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // The id of the view-table entry shown; 0 while not known.
    int GetViewId() const { return m_viewId; }
    void SetViewId(int id) { m_viewId = id; }
    const CString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }
    // The picture and its placement rectangle.
    CBitmap3D& GetPicture() { return m_picture; }
    const CBitmap3D& GetPicture() const { return m_picture; }

private:
    CViewport3D(const CViewport3D&) = delete;
    CViewport3D& operator=(const CViewport3D&) = delete;

    int m_viewId = 0;
    CString m_name;
    int m_value = 0;
    CBitmap3D m_picture;
};
