// CPoint3D: a point marker (position, size and style) with pen properties.
#pragma once

#include "model/propertygr.h"
#include "model/vertex3d.h"

class CPoint3D : public CVertex3D, public CPropertyGr {
    DECLARE_DYNAMIC(CPoint3D)

public:
    // A marker at the position with the default pen, size 0.25 and style 0.
    explicit CPoint3D(const CVertex& position = CVertex());
    ~CPoint3D() override;

    // Position, properties, size and style.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // A "KVW30POINT" graphic at the position with the size and style as its properties.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetSize(double size) { m_size = size; }
    double GetSize() const { return m_size; }
    void SetStyle(WORD style) { m_style = style; }
    WORD GetStyle() const { return m_style; }

private:
    CPoint3D(const CPoint3D&) = delete;
    CPoint3D& operator=(const CPoint3D&) = delete;

    double m_size = 0.25;
    WORD m_style = 0;
};
