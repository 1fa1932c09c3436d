// What the pick tools' tests share: a drawing shown in a view window, the pick tools made and driven
// through the EDD exports as the host drives them, and every code the application's notify manager
// carries, recorded with its numbers and names.
#pragma once

#include "picktools.h"
#include "resource.h"
#include "tooltable.h"

#include <appapi.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <draggers/exports.h>
#include <draggers/toolstrings.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostfixture.h>
#include <hostframe.h>
#include <hosttools.h>
#include <notifymanager.h>

#include <cmath>
#include <string>
#include <vector>

namespace picktest {

constexpr int kFirstId = 1000;

// One code as sent: numbers (VT_I4 and VT_R8) in order, texts, and whether a by-reference value came.
struct Sent {
    DWORD code = 0;
    std::vector<double> numbers;
    std::string text;
    void* byref = nullptr;
    // What a by-reference extents record held during the call: x1, y1, x2, y2.
    std::vector<double> extents;
};

class Recorder : public CNotifyCallback {
public:
    void OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) override {
        Sent s;
        s.code = code;
        for (WORD i = 0; i < count; ++i) {
            const VARIANT& v = args[i];
            if (v.vt == VT_R8) s.numbers.push_back(v.dblVal);
            if (v.vt == VT_I4) s.numbers.push_back(double(v.lVal));
            if (v.vt == VT_BSTR && v.bstrVal)
                for (const OLECHAR* p = v.bstrVal; *p; ++p)
                    s.text.push_back(char(*p));
            if (v.vt == VT_BYREF) {
                s.byref = v.byref;
                if (auto* e = static_cast<ExtentsStruct*>(v.byref))
                    s.extents = {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetX2(e), ExtentsGetY2(e)};
            }
        }
        sent.push_back(s);
    }
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
    std::vector<DWORD> Codes() const {
        std::vector<DWORD> out;
        for (const Sent& s : sent)
            out.push_back(s.code);
        return out;
    }
    std::vector<Sent> sent;
};

// An input to a tool: a click, a drag, Escape's cancel or a local-menu item (module id).
struct Event {
    enum Kind { Click, Drag, Cancel, Menu } kind;
    double x = 0, y = 0;
    int item = 0;
};
inline Event C(double x, double y) {
    return {Event::Click, x, y, 0};
}
inline Event D(double x, double y) {
    return {Event::Drag, x, y, 0};
}
inline Event X() {
    return {Event::Cancel, 0, 0, 0};
}
inline Event M(int item) {
    return {Event::Menu, 0, 0, item};
}

class PickTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        frame_ = AppGetWindow(app_);
        window_ = HostOpenViewWindow(drawing_, 800, 600);
        ASSERT_TRUE(window_);
        manager_ = AppGetNotifyManager(app_);
        cookie_ = manager_->Advise(&recorder_);
        gx::ClearBeepLog();
        HostClearGraphicDrawCalls();
    }
    void TearDown() override {
        for (EDBaseDragger* d : tools_)
            EDDDDragger(d, 0);
        tools_.clear();
        manager_->Unadvise(cookie_);
        HostToolRunner::Instance().EndAll();
        HostCloseViewWindows();
        DrawingTest::TearDown();
    }
    // Tool `index` made through the exports, given the frame and the set-up values, attached to the
    // drawing. The codes of its start are forgotten.
    EDBaseDragger* Tool(int index, std::vector<double> setup = {}) {
        EDBaseDragger* d = EDDCDragger(kFirstId, kFirstId + index, nullptr);
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        tools_.push_back(d);
        EDDSetMainFrameWnd(d, frame_);
        if (!setup.empty()) {
            std::vector<VARIANT> values(setup.size());
            for (size_t i = 0; i < setup.size(); ++i) {
                VariantInit(&values[i]);
                values[i].vt = VT_R8;
                values[i].dblVal = setup[i];
            }
            EDDSetup(d, short(values.size()), values.data());
        }
        resetAnswer_ = int(EDDreset(d, drawing_));
        recorder_.sent.clear();
        return d;
    }
    // The answers of the events in order.
    std::vector<int> Run(EDBaseDragger* d, const std::vector<Event>& events) {
        std::vector<int> answers;
        for (const Event& e : events) {
            VertexStruct v{};
            v.flags = TOOL_VERTEX_POSITION;
            v.x = e.x;
            v.y = e.y;
            switch (e.kind) {
            case Event::Click: answers.push_back(int(EDDnextpoint(d, &v, 0))); break;
            case Event::Drag: answers.push_back(int(EDDdrag(d, &v, 0))); break;
            case Event::Cancel: answers.push_back(int(EDDcancel(d))); break;
            case Event::Menu: answers.push_back(int(EDDonLocalMenu(d, 0, e.item - 99, 0, 0))); break;
            }
        }
        return answers;
    }
    // The local menu as the host reads it: module ids with their flags.
    std::vector<int> Menu(EDBaseDragger* d) {
        std::vector<int> items;
        for (INT_PTR id = EDDgetfirstLMIDS(d); id && items.size() < 8; id = EDDgetnextLMIDS(d))
            items.push_back((int(id & 0xFFFF) + 99) | int(id & ~INT_PTR(0xFFFF)));
        return items;
    }
    // The tool ends as the host ends it.
    int End(EDBaseDragger* d) { return int(EDDreset(d, nullptr)); }

    HWND frame_ = nullptr;
    HWND window_ = nullptr;
    CNotifyManager* manager_ = nullptr;
    DWORD cookie_ = 0;
    Recorder recorder_;
    std::vector<EDBaseDragger*> tools_;
    int resetAnswer_ = 0;
};

inline void ExpectNumbers(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << what << " value " << i;
}

} // namespace picktest
