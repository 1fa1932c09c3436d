// CDoublePolyLine3D: a double line along an open polyline, with its width and three options.
#pragma once

#include "model/polylinegr.h"

class CDoublePolyLine3D : public CPolyLine3D {
    DECLARE_DYNAMIC(CDoublePolyLine3D)

public:
    // An open polyline part, width 0, option word 0 and both further options 1.
    explicit CDoublePolyLine3D(const CBrushedPropertyGr& properties);
    ~CDoublePolyLine3D() override;

    // The polyline part, width, option word and both further options. A source that is a plain
    // polyline (not a double line) gives its polyline part only.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // A "KVW25DblLine" graphic along the vertices (moved into their plane) with the width and options
    // as its properties; the closed flag is not sent.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetWidth(double width) { m_width = width; }
    double GetWidth() const { return m_width; }
    void SetOption(WORD option) { m_option = option; }
    WORD GetOption() const { return m_option; }
    void SetFirstOption(int option) { m_firstOption = option; }
    int GetFirstOption() const { return m_firstOption; }
    void SetSecondOption(int option) { m_secondOption = option; }
    int GetSecondOption() const { return m_secondOption; }

private:
    double m_width = 0.0;
    WORD m_option = 0;
    int m_firstOption = 1;
    int m_secondOption = 1;
};
