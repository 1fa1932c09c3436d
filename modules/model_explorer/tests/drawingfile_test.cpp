// The palette's data through the host's own drawing file: a drawing whose collection holds a layer set
// and a camera set is saved, the application ends, and a fresh application opening the file finds the
// sets and the layers again.
#include "namedcamera.h"
#include "namedlayer.h"
#include "nobjmanager.h"
#include "notifysinks.h"
#include "registration.h"

#include "metest.h"

#include <commandtest.h>
#include <gxstorage.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>

#include <afxwin.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace drawingfiletest {

// The info stream of a saved file.
std::vector<unsigned char> InfoBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(gx::Utf8ToWide(path).c_str(), nullptr, 0x10, nullptr, 0, &root)) || !root) return bytes;
    IStream* stream = nullptr;
    if (SUCCEEDED(root->OpenStream(NOBJ_INFO_STREAM, nullptr, 0x10, 0, &stream)) && stream) {
        unsigned char chunk[4096];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got)
            bytes.insert(bytes.end(), chunk, chunk + got);
        stream->Release();
    }
    root->Release();
    return bytes;
}

class PaletteInDrawingFile : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        AfxSetResourceHandle(metest::TestModule());
        RegisterModelExplorerKinds(&properties_, &templates_);
        Start();
    }
    void TearDown() override {
        End();
        UnregisterModelExplorerKinds(&properties_, &templates_);
        AfxSetResourceHandle(nullptr);
        HostTest::TearDown();
    }
    // The palette started in the current application, following one new drawing.
    void Start() {
        manager_ = std::make_unique<CNamedObjectsManager>();
        manager_->SetDisconnectHandler([] {});
        drawing_ = HostDrawingNew(AppGetCurrentApp());
        manager_->HookDrawing(drawing_);
    }
    // The drawing closed and the palette gone.
    void End() {
        if (!drawing_) return;
        AdviseDrawingTablesNotify(drawing_, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        AdviseDrawingNotify(drawing_, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        manager_->RemoveDrawing(drawing_);
        HostDrawingClose(&drawing_);
        manager_.reset();
    }
    std::vector<std::string> Names(int kind) {
        CNObjDwg* collection = manager_->GetCollection(drawing_);
        std::vector<std::string> names;
        for (int i = collection->StartIndex(kind); i < collection->EndIndex(kind); ++i)
            names.push_back(static_cast<LPCSTR>(collection->GetAt(i)->GetName()));
        return names;
    }

    CPropertiesInfo properties_;
    CNamedObjectsArray templates_{1};
    std::unique_ptr<CNamedObjectsManager> manager_;
    DrawingStruct* drawing_ = nullptr;
};

TEST_F(PaletteInDrawingFile, SetsComeBackInAFreshApplication) {
    const std::string path = (home_ / "plan.gxd").string();
    LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    CNObjDwg* collection = manager_->GetCollection(drawing_);
    collection->Add(new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET));
    collection->Add(new CNamedCamerasSet("Tour", 0, NOBJ_KIND_CAMERASET));
    char error[1024] = "";
    ASSERT_EQ(GraphicFileSaveEx(nullptr, drawing_, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error, 33, 0,
                                nullptr),
              1)
        << error;
    if (translatortest::HavePythonModule("olefile")) {
        // The peer finds the palette's elements beside "Contents", the info stream's bytes as written
        // and a set's section as INI text.
        std::string out;
        ASSERT_EQ(translatortest::RunCommand(
                      "/usr/bin/python3 -c \"import olefile; f = olefile.OleFileIO('" + path +
                          "'); print(sorted(f.listdir())); print(f.openstream('ModelExplorerInfo').read().hex()); "
                          "print(f.openstream('ModelExplorerExtra/LayerSets').read().decode('cp1252'))\"",
                      out),
                  0)
            << out;
        std::string hex;
        char digits[3];
        for (const unsigned char b : InfoBytes(path)) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        EXPECT_EQ(out.rfind("[['Contents'], ['ModelExplorerExtra', 'CamerasSets'], ['ModelExplorerExtra', 'LayerSets'], "
                            "['ModelExplorerInfo']]\n" + hex + "\n[Objects]",
                            0),
                  0u)
            << out;
        EXPECT_NE(out.find("Ground floor"), std::string::npos) << out;
    }
    End();
    HostResetApplication();
    Start();
    ASSERT_EQ(GraphicFileOpenEx(nullptr, drawing_, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error, 35), 1)
        << error;
    EXPECT_EQ(Names(NOBJ_KIND_LAYERSET), std::vector<std::string>{"Ground floor"});
    EXPECT_EQ(Names(NOBJ_KIND_CAMERASET), std::vector<std::string>{"Tour"});
    EXPECT_EQ(Names(NOBJ_KIND_LAYER), (std::vector<std::string>{"0", "Walls"}));
}

} // namespace drawingfiletest
