// A clean host for the OBJ tests: a temporary home and folder, a fresh application and drawing, and
// helpers to write, read and look at OBJ files and at what an import made.
#pragma once

#include "filtererror.h"
#include "objexp.h"
#include "objimp.h"
#include "objlib.h"
#include "objreader.h"
#include "objwriter.h"

#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <modeler3d.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whether f raises the library's invalid-argument exception (which is then freed).
template <class F>
bool ThrowsInvalidArg(F&& f) {
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

// The samples other programs wrote.
inline std::string Sample(const std::string& name) {
    return std::string(GX_SAMPLES_DIR) + "/obj/" + name;
}

class ObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxobj_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        HostSetHomeDir(dir_);
        HostResetApplication();
        HostSet3DModelerAvailable(true);
        HostMeterSetQuiet(true);
        HostMeterRecordEvents(true);
        HostMeterCancelAt(0);
        HostMeterClearEvents();
        app_ = AppGetCurrentApp();
        d_ = HostDrawingNew(app_);
        gx::ClearMessageBoxLog();
        gx::ClearDialogLog();
    }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        HostMeterCancelAt(0);
        HostSet3DModelerAvailable(true);
        if (d_) HostDrawingClose(&d_);
        HostResetApplication();
        HostSetHomeDir("");
        EXPECT_EQ(HostModelerLiveObjects(), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    std::string Ini() const { return dir_ + "/gxhost.ini"; }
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
    // A fresh drawing.
    void NewDrawing() {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
    }
    GraphicStruct* Model() const { return DrawingGetModelRoot(d_); }
    // The graphics of model space.
    std::vector<GraphicStruct*> Graphics() const {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        for (GraphicStruct* g = GraphicFirst(Model(), &pos); g; g = GraphicNext(Model(), &pos))
            out.push_back(g);
        return out;
    }
    // Graphics of model space by kind, or of a regen class.
    std::vector<GraphicStruct*> OfKind(int kind) const {
        std::vector<GraphicStruct*> out;
        for (GraphicStruct* g : Graphics())
            if (GraphicRecKind(g) == kind) out.push_back(g);
        return out;
    }
    std::vector<GraphicStruct*> OfClass(const char* name) const {
        std::vector<GraphicStruct*> out;
        const LONG id = RegenMethodFromName(app_, name);
        for (GraphicStruct* g : Graphics())
            if (GraphicRecRegenID(g) == id) out.push_back(g);
        return out;
    }

    std::string dir_;
    AppStruct* app_ = nullptr;
    DrawingStruct* d_ = nullptr;
};

} // namespace objtest
