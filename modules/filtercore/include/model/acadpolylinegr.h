// CAcadPolyline: a polyline whose host graphic is built by an object of its own (the bridge's polyline
// builders), which the framework dresses with the pen and brush and places.
#pragma once

#include "model/commongr.h"
#include "model/hgraphic.h"
#include "model/propertygr.h"

#include <memory>

// The object that builds a polyline's host graphic and adds it to a parent.
class CAcadPolylineGraphic {
public:
    virtual ~CAcadPolylineGraphic();
    // Adds the graphic under `parent` and answers the graphic added (null when nothing was added).
    virtual GraphicStruct* AddTo(GraphicStruct* parent, AppStruct* app) = 0;
    // The graphic being built (null when none).
    virtual GraphicStruct* GetGraphic() const = 0;
};

// The plain builder: a graphic of its own that is added as it is.
class CHeldPolylineGraphic : public CAcadPolylineGraphic {
public:
    // A new free graphic of `kind` (CMemoryException when the host makes none).
    explicit CHeldPolylineGraphic(int kind = GRAPHIC_KIND_CUSTOM);
    ~CHeldPolylineGraphic() override;

    GraphicStruct* AddTo(GraphicStruct* parent, AppStruct* app) override;
    GraphicStruct* GetGraphic() const override { return m_graphic.GetGraphic(); }

private:
    CHGraphic m_graphic;
};

class CAcadPolyline : public CCommonGr {
    DECLARE_DYNAMIC(CAcadPolyline)

public:
    // The properties and the builder (shared with copies; null: the polyline makes no graphic).
    CAcadPolyline(const CBrushedPropertyGr& properties, std::shared_ptr<CAcadPolylineGraphic> graphic);
    ~CAcadPolyline() override;

    // Properties and the builder (shared).
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // Puts the pen and brush on the builder's graphic, places it by the space-mode rule and answers
    // what the builder's add answers.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    CAcadPolylineGraphic* GetGraphicBuilder() const { return m_graphic.get(); }

private:
    CAcadPolyline(const CAcadPolyline&) = delete;
    CAcadPolyline& operator=(const CAcadPolyline&) = delete;

    CBrushedPropertyGr m_properties;
    std::shared_ptr<CAcadPolylineGraphic> m_graphic;
};
