// The writer's tests' host (the translators' shared fixture, with the line type names and an INI file
// of its own), helpers that build graphics through the model objects, write the drawing through
// DGNWRITE and read the file back with the element loader.
#pragma once

#include "v7/dgnexport.h"
#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffraster.h"
#include "v7/isffsettings.h"

#include "dbutil/linetype.h"
#include "filtererror.h"
#include "model/arcgr.h"
#include "model/arraygr.h"
#include "model/polylinegr.h"
#include "model/textgr.h"
#include "translatorfixture.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

extern "C" {
int DGNWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);
int DGNCHECK(const char*, int);
int DGNEXPLAIN(int, char*, int);
int FilterInit(SAFEARRAY**);
}

namespace dgnexport {

// A file read back: the loader holds the element tree.
struct ReadBack {
    std::unique_ptr<CIsffStream> in = std::make_unique<CIsffStream>();
    std::unique_ptr<CDgnLoader> loader = std::make_unique<CDgnLoader>();
    // The top-level elements after the header, colour table and named levels, as the dump shows them.
    std::string Dump() const { return DumpElementTree(loader->GetElements(), false); }
    CIsffSettings* Settings() const { return loader->GetSettings(); }
    // Top-level elements of a type, in file order.
    std::vector<CRecHeader*> OfType(int type) const {
        std::vector<CRecHeader*> out;
        for (const CIsffNode& node : loader->GetElements())
            if (node.GetElement()->GetType() == type) out.push_back(node.GetElement());
        return out;
    }
};

class ExportTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        InitLineTypeNames(d_);
        // An INI of the test's own: a non-empty [DGN_Export] keeps the default font table out.
        SetIni("DGN_Export", "DefaultFontIndex", "0");
    }
    void TearDown() override {
        HostFailCall("");
        TranslatorHostTest::TearDown();
    }

    void SetIni(const char* section, const char* key, const char* value) {
        dbWritePrivateProfileString(section, key, value, Ini().c_str());
    }
    GraphicStruct* Model() { return DrawingGetModelRoot(d_); }
    GraphicStruct* Paper() { return DrawingGetPaperRoot(d_); }
    // Makes paper space the active one, for a 2D file.
    void UsePaper() { DrawingSetSpaceMode(d_, 0); }

    static CBrushedPropertyGr Pen(const char* layer = "0", int colour = 0, const char* style = "CONTINUOUS",
                                  double width = 0.0) {
        return CBrushedPropertyGr(CPropertyGr(colour, style, width, layer));
    }
    GraphicStruct* Line(GraphicStruct* parent, std::initializer_list<CVertex> points,
                        const CBrushedPropertyGr& pen = Pen(), int closed = 0) {
        CPolyLine3D line(pen, closed);
        for (const CVertex& p : points)
            line.AddVertex(CVertex3D(p));
        return line.CreateGraphic(app_, parent, d_);
    }
    GraphicStruct* Circle(GraphicStruct* parent, const CVertex& centre, double r, const CBrushedPropertyGr& pen = Pen()) {
        CArc3D arc(pen, centre, centre, centre, 0, 0, 0, r, r, 1);
        arc.SetForm(CArc3D::FORM_CIRCLE);
        return arc.CreateGraphic(app_, parent, d_);
    }
    GraphicStruct* ArcOf(GraphicStruct* parent, const CVertex& centre, double r, double start, double end,
                         const CBrushedPropertyGr& pen = Pen()) {
        CArc3D arc(pen, centre, centre, centre, start, end, 0, r, r, 0);
        arc.SetForm(CArc3D::FORM_CIRCULAR_ARC);
        return arc.CreateGraphic(app_, parent, d_);
    }
    GraphicStruct* Text(GraphicStruct* parent, const CVertex& at, const char* text, double height, double angle = 0,
                        WORD justification = 2049, const char* font = "Arial", const CPropertyGr& pen = Pen()) {
        CText3D t(pen, at, text, font, angle, height, 0, justification, 0, 2);
        return t.CreateGraphic(app_, parent, d_);
    }
    TableEntry Layer(const char* name, int visible = 1) {
        return LayerNew(d_, name, visible, 0, 0, 0, HOST_LINESTYLE_SOLID, 0);
    }

    // DGNWRITE of a space (model space by default).
    int Write(const std::string& path, GraphicStruct* root = nullptr) {
        return DGNWRITE(path.c_str(), 0, root ? root : Model(), d_, app_, 1);
    }
    // The file read back with the element loader (the test fails when it cannot be read).
    ReadBack Read(const std::string& path) {
        ReadBack r;
        EXPECT_EQ(r.in->Open(path.c_str()), 1) << path;
        try {
            r.loader->Load(*r.in);
        } catch (CExceptionKvw* e) {
            ADD_FAILURE() << "loading " << path << " failed with " << e->GetCode();
            e->Delete();
        }
        return r;
    }
    // Writes the model space and reads it back.
    ReadBack WriteRead(const char* name = "out.dgn", GraphicStruct* root = nullptr) {
        const std::string path = File(name);
        EXPECT_EQ(Write(path, root), 0);
        return Read(path);
    }
};

} // namespace dgnexport
