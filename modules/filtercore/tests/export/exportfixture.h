// A drawing built with the import road's model objects, exported through a recording writer.
#pragma once

#include "../model/create_fixture.h"
#include "model/polylinegr.h"
#include "recorder.h"

#include <hostapp.h>

#include <initializer_list>
#include <string>

class ExportTest : public CreateTest {
protected:
    // A pen on a layer (made when missing), colour by layer, the solid style.
    static CBrushedPropertyGr Pen(const char* layer = "0", int colour = HOST_COLOR_BYLAYER,
                                  const char* style = "CONTINUOUS", double width = 0.0) {
        return CBrushedPropertyGr(CPropertyGr(colour, style, width, layer));
    }
    // A polyline made by the import road under `parent`.
    GraphicStruct* Line(GraphicStruct* parent, std::initializer_list<CVertex> points,
                        const CBrushedPropertyGr& pen = Pen(), int closed = 0) {
        CPolyLine3D line(pen, closed);
        for (const CVertex& p : points)
            line.AddVertex(CVertex3D(p));
        return line.CreateGraphic(app_, parent, drawing_);
    }
    // A layer with an order.
    TableEntry Layer(const char* name, int order, int visible = 1) {
        return LayerNew(drawing_, name, visible, 0, 0, 0, HOST_LINESTYLE_SOLID, order);
    }
    // Runs the export and expects it to complete.
    std::string Run(CRecorder& recorder) {
        EXPECT_EQ(recorder.ExportDrawing(), 0);
        EXPECT_EQ(CParserContext::GetCurrent(), nullptr);
        return recorder.Trace();
    }
    std::string Dump() { return HostDumpDrawing(drawing_); }
};
