// Shared helpers of the engine's tests: a host with a drawing, the mode word, the locale's list
// separator, and payloads rendered as text.
#pragma once

#include "kvlhost.h"

#include <gxole.h>
#include <gxwin.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <hostfixture.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

namespace enginetest {

// A clean host whose current application has its COM object and an active drawing.
class EngineTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, nullptr, 0, "EngineTest", 0, nullptr, &appObject_);
        ASSERT_NE(app_, nullptr);
        ASSERT_NE(appObject_, nullptr);
        OpenDrawing();
    }
    void TearDown() override {
        if (drawing_) HostDrawingClose(&drawing_);
        if (appObject_) appObject_->Release();
        appObject_ = nullptr;
        HostTest::TearDown();
    }
    void OpenDrawing() {
        drawing_ = HostDrawingNew(app_);
        ASSERT_NE(drawing_, nullptr);
        AppRecSetActiveDrawing(app_, drawing_);
    }

    IUnknown* appObject_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
};

inline void SetModeWord(long word) {
    IHostApplication* app = kvlGetHostApplication();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->SetModeWord(word), S_OK);
    app->Release();
}

// "%g" of each number, texts in quotes; arrays in brackets.
inline std::string Render(const VARIANT& v) {
    char buffer[64];
    switch (v.vt) {
    case VT_EMPTY:
        return "-";
    case VT_R8:
        std::snprintf(buffer, sizeof buffer, "%g", v.dblVal);
        return buffer;
    case VT_BSTR:
        return "'" + gx::BstrToAnsi(v.bstrVal) + "'";
    case VT_ARRAY | VT_VARIANT: {
        std::string out = "[";
        VARIANT* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data)))) {
            for (ULONG k = 0; k < v.parray->rgsabound[0].cElements; ++k) out += (k ? "," : "") + Render(data[k]);
            SafeArrayUnaccessData(v.parray);
        }
        return out + "]";
    }
    default:
        return "vt" + std::to_string(v.vt);
    }
}

} // namespace enginetest
