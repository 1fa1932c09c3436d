// The OBJ tests' host (the translators' shared fixture, with the 3D modeller) and helpers to write, read
// and look at OBJ files and at what an import made.
#pragma once

#include "filtererror.h"
#include "objexp.h"
#include "objimp.h"
#include "objlib.h"
#include "objreader.h"
#include "objwriter.h"
#include "raisetest.h"
#include "translatorfixture.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <modeler3d.h>
#include <tracelib.h>

#include <string>
#include <vector>

extern "C" {
int OBJREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
int OBJWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);
int OBJCHECK(const char*, int);
int OBJSETUP(AppStruct*, int);
int OBJEXPLAIN(int, char*, int);
int FilterInit(SAFEARRAY**);
}

namespace objtest {

using translatortest::ReadFile;
using translatortest::WriteFile;

using raisetest::ThrowsInvalidArg;

// The samples other programs wrote.
inline std::string Sample(const std::string& name) {
    return std::string(GX_SAMPLES_DIR) + "/obj/" + name;
}

class ObjTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSet3DModelerAvailable(true);
        HostTraceClear();
        g_bKVDebugEnable = 1;
    }
    void TearDown() override {
        g_bKVDebugEnable = 0;
        HostSet3DModelerAvailable(true);
        TranslatorHostTest::TearDown();
        EXPECT_EQ(HostModelerLiveObjects(), 0);
    }
    void SetOption(const char* key, const char* value) {
        dbWritePrivateProfileString("OBJ_Export", key, value, Ini().c_str());
    }
    int Read(const std::string& path) { return OBJREAD(path.c_str(), 0, 0, d_, app_, nullptr, 0); }
    int Write(const std::string& path) {
        return OBJWRITE(path.c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 1);
    }
    // Reads an OBJ text into a new drawing (the current one is replaced).
    int ReadText(const std::string& text, const std::string& name = "in.obj") {
        WriteFile(File(name), text);
        return Read(File(name));
    }
    // The import's trace lines so far, oldest first.
    static std::vector<std::string> Trace() {
        std::vector<std::string> out;
        for (const HostTraceLine& line : HostTraceLines())
            if (line.source == "objimp") out.push_back(line.text);
        return out;
    }
    // A fresh drawing.
    void NewDrawing() {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
    }
    GraphicStruct* Model() const { return DrawingGetModelRoot(d_); }
    // The graphics of model space, all or by kind, or of a regen class.
    std::vector<GraphicStruct*> Graphics() const { return ModelGraphics(); }
    std::vector<GraphicStruct*> OfKind(int kind) const { return ModelGraphics(kind); }
    std::vector<GraphicStruct*> OfClass(const char* name) const {
        std::vector<GraphicStruct*> out;
        const LONG id = RegenMethodFromName(app_, name);
        for (GraphicStruct* g : Graphics())
            if (GraphicRecRegenID(g) == id) out.push_back(g);
        return out;
    }
};

} // namespace objtest
