// CLayer3D: a drawing layer: its pen (the layer name is the layer; colour, line style and visible flag
// are the layer's) and two integers kept with the host layer.
#pragma once

#include "model/commongr.h"
#include "model/propertygr.h"

class CLayer3D : public CCommonGr {
    DECLARE_DYNAMIC(CLayer3D)

public:
    explicit CLayer3D(const CPropertyGr& properties, int firstInt = 0, int secondInt = 0);
    ~CLayer3D() override;

    // Properties and both integers.
    void Assign(const CCommonGr& source) override;
    // A layer with the default pen, but colour 0.
    CCommonGr* CreateDefault() const override;
    CPropertyGr* GetProperties() override;
    const CPropertyGr& GetLayerProperties() const { return m_properties; }
    // Adds the layer to the drawing (LayerNew: name, visible flag, both integers, colour, line style);
    // no graphic (null).
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    int GetFirstInt() const { return m_firstInt; }
    int GetSecondInt() const { return m_secondInt; }

    // The cursor of the filter context's walk over the layer table (CComFilter::FirstLayer).
    HostPosition& GetPosition() { return m_position; }

private:
    CLayer3D(const CLayer3D&) = delete;
    CLayer3D& operator=(const CLayer3D&) = delete;

    CPropertyGr m_properties;
    int m_firstInt;
    int m_secondInt;
    HostPosition m_position = 0;
};
