// CPropertyGr: the pen of a model object (colour, line style with optional custom dashes, width,
// scale system, layer, visibility, info string, transform, hyperlink); CBrushedPropertyGr adds a brush.
#pragma once

#include "geometry/matrix.h"
#include "model/fillergr.h"

#include <afx.h>
#include <coredb.h>

#include <memory>

class CPropertyGr {
public:
    // The default pen: colour by layer (-3), the current name of the standard continuous line type,
    // width 0, layer "0", scale system 2, visible.
    CPropertyGr();
    // `a` and `b` are accepted and have no effect. No dashes, dash scale 1.0, empty info string,
    // hyperlink and transform, width-valid 0, no source graphic.
    CPropertyGr(int colour, const char* lineStyle, double width, const char* layer, int scaleSystem = 2,
                int visible = 1, int a = 0, int b = 0, int flag400 = 0);
    CPropertyGr(const CPropertyGr& other);
    CPropertyGr& operator=(const CPropertyGr& other);
    virtual ~CPropertyGr();

    int GetColor() const { return m_color; }
    void SetColor(int colour) { m_color = colour; }

    const CString& GetLineStyleName() const { return m_lineStyleName; }
    // Null empties the name; a leading 0x02 character is dropped.
    void SetLineStyleName(const char* name);

    // Custom dash values (null when none) and their count.
    const double* GetDashes() const { return m_dashes.get(); }
    int GetDashCount() const { return m_dashCount; }
    // Replaces the dashes by a copy of `count` values and sets the dash (pen) scale.
    void SetDashes(const double* values, int count, double scale);
    double GetPenScale() const { return m_dashScale; }
    void SetPenScale(double scale) { m_dashScale = scale; }

    double GetPenWidth() const { return m_penWidth; }
    void SetPenWidth(double width) { m_penWidth = width; }

    // The scale system as its low byte.
    int GetScaleSystem() const { return m_scaleSystem & 0xFF; }
    void SetScaleSystem(int scaleSystem) { m_scaleSystem = scaleSystem; }

    CString GetLayerName() const { return m_layerName; }
    // A leading 0x02 character is dropped; null empties the name.
    void SetLayerName(const char* name);

    int IsVisible() const { return m_visible; }
    void SetVisible(int visible) { m_visible = visible; }

    const CString& GetInfoString() const { return m_infoString; }
    void SetInfoString(const char* text) { m_infoString = text ? text : ""; }

    // The transform (empty: none).
    const CHMatrix& GetMatrix() const { return m_matrix; }
    CHMatrix& GetMatrix() { return m_matrix; }
    void SetMatrix(const CHMatrix& matrix) { m_matrix = matrix; }

    // Mirrored into the host graphic's GRAPHIC_FLAG_PROPERTY bit.
    int GetFlag400() const { return m_flag400; }
    void SetFlag400(int flag) { m_flag400 = flag; }

    // The width-valid flag is set and |pen width| > 1e-7.
    BOOL HasWidth() const;
    void SetWidthValid(int valid) { m_widthValid = valid; }

    // The host graphic the properties came from (not owned; null for imported objects).
    GraphicStruct* GetSourceGraphic() const { return m_sourceGraphic; }
    void SetSourceGraphic(GraphicStruct* graphic) { m_sourceGraphic = graphic; }

    const CString& GetHyperlink() const { return m_hyperlink; }
    void SetHyperlink(const char* link) { m_hyperlink = link ? link : ""; }

    // Puts the pen on a host graphic of `drawing`: colour, line style (custom dashes find or create a
    // style of that pattern, taking the pen scale into the style or the found style's factor into the
    // pen scale), width, pen scale, scale system, the visible and 0x400 flag bits, the layer (created
    // when missing), info string and hyperlink. Throws CExceptionKvw(FILTER_ERR_API) when the layer can
    // neither be found nor made.
    void ApplyTo(GraphicStruct* graphic, DrawingStruct* drawing);

private:
    // The line style of custom dashes: found by pattern or made.
    LONG DashedLineStyle(TableStruct* lineStyles);

    int m_color;
    CString m_lineStyleName;
    std::unique_ptr<double[]> m_dashes;
    int m_dashCount = 0;
    double m_dashScale = 1.0;
    double m_penWidth;
    int m_scaleSystem;
    CString m_layerName;
    int m_visible;
    CString m_infoString;
    CHMatrix m_matrix;
    int m_flag400;
    int m_widthValid = 0;
    GraphicStruct* m_sourceGraphic = nullptr;
    CString m_hyperlink;
};

class CBrushedPropertyGr : public CPropertyGr {
public:
    // The default pen and the default brush (no name, brush colour -5, winding 1).
    CBrushedPropertyGr() = default;
    // The pen copied from `pen`, the brush from its name, colour and winding.
    explicit CBrushedPropertyGr(const CPropertyGr& pen, const char* brush = "",
                                int brushColour = HOST_COLOR_PEN, int winding = 1);
    CBrushedPropertyGr(const CBrushedPropertyGr& other);
    CBrushedPropertyGr& operator=(const CBrushedPropertyGr& other);
    ~CBrushedPropertyGr() override;

    CFillerGr& GetBrush() { return m_brush; }
    const CFillerGr& GetBrush() const { return m_brush; }

    // The pen (CPropertyGr::ApplyTo), then the brush (CFillerGr::ApplyTo).
    void ApplyTo(GraphicStruct* graphic, DrawingStruct* drawing);

private:
    CFillerGr m_brush;
};

// The properties a translator gives what it reads or writes by default: pen by layer with no line
// style name, width 0, layer "0", scale system 2, visible; no brush name, brush in the pen colour.
CBrushedPropertyGr FilterDefaultProperties();
