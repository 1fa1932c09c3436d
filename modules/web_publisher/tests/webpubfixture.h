// The Application and a Drawing made through GxAutomation as a script makes them, with the web
// publisher's settings section at hand and the paper spaces a test asks for.
#pragma once

#include "moduletest.h"

#include "pagerecord.h"
#include "profile.h"

#include <coredb.h>
#include <coredb/layouts.h>
#include <hostapp.h>

#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace webpubtest {

class PublisherDrawing : public ClientAppTest {
protected:
    // No translators: the filter table holds only what a test adds.
    void BeforeApplication() override {
        HostSetPlugInDir((home_ / "no-translators").string());
    }
    void SetUp() override {
        ClientAppTest::SetUp();
        IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
        ASSERT_NE(drawing, nullptr);
        ASSERT_EQ(drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing_)), S_OK);
        LONG handle = 0;
        ASSERT_EQ(drawing_->get__Handle(&handle), S_OK);
        host_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        ASSERT_NE(host_, nullptr);
        profile_ = TextOf(app_object_, u"ProfileName");
    }
    void TearDown() override {
        if (drawing_) drawing_->Release();
        drawing_ = nullptr;
        ClientAppTest::TearDown();
        HostSetPlugInDir("");
    }

    // An export filter of the application's filter table, "<description> (*.<ext>)|*.<ext>|".
    void AddFilter(const char* name, const char* ext, const char* filterText = nullptr) const {
        HostAddFilter(record_, name, FILTER_FLAG_READ | FILTER_FLAG_WRITE, ext, "Pictures", filterText);
    }
    // The export formats of a host with raster, viewer and temporary-file filters, a second JPG
    // among them.
    void AddUsualFilters() const {
        const char* const exts[][2] = {{"GX.JPG", "JPG"}, {"GX.SLW", "SLW"}, {"GX.GIF", "GIF"}, {"GX.PNG", "PNG"},
                                       {"GX.TMP", "TMP"}, {"GX.DWF", "DWF"}, {"GX.WRL", "WRL"}, {"GX.ASV", "ASV"},
                                       {"GX.MTX", "MTX"}, {"GX.JPG2", "JPG"}, {"GX.BMP", "BMP"}};
        for (const auto& e : exts)
            AddFilter(e[0], e[1]);
    }

    // Writes (or, with null, removes) a key of the section "PUBLISH TO WEB".
    void Put(const char* key, const char* value) const {
        dbWritePrivateProfileString("PUBLISH TO WEB", key, value, profile_.c_str());
    }
    std::string Read(const char* key) const {
        char text[4096] = {};
        dbGetPrivateProfileString("PUBLISH TO WEB", key, "<none>", text, sizeof text, profile_.c_str());
        return text;
    }
    // The application property "$PUBLISHTOHTML" as a script reads it.
    std::string PublishFolderProperty() {
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(u"$PUBLISHTOHTML");
        const std::string value = TextOf(Obj(Obj(app_object_, u"Properties"), u"Item", {name}), u"Value");
        VariantClear(&name);
        return value;
    }
    void SetPublishFolderProperty(const char* value) {
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(u"$PUBLISHTOHTML");
        IDispatch* property = Obj(Obj(app_object_, u"Properties"), u"Item", {name});
        VariantClear(&name);
        ASSERT_NE(property, nullptr);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(gx::AnsiToWide(value).c_str());
        EXPECT_EQ(gx::ole::DispatchCall(property, u"Value", DISPATCH_PROPERTYPUT, {v}).hr, S_OK);
        VariantClear(&v);
    }
    // A paper space of the drawing, answered by its id.
    LONG AddPaperSpace(const char* name) const { return DrawingNewPrintSpace(host_, name); }

    IDrawing* drawing_ = nullptr;
    DrawingStruct* host_ = nullptr;
    std::string profile_;
};

} // namespace webpubtest
