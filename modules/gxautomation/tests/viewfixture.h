// A View over a 200 x 100 pixel viewport of a new drawing showing (0, 0)-(20, 10): ten pixels a unit.
// The Application is hooked to the test's host application for the View to belong to.
#pragma once

#include "application.h"
#include "vptobj.h"

#include <gtest/gtest.h>
#include <hostfixture.h>

class ViewFixture : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        vp_ = ViewportNewEx(nullptr, 0);
        ViewportSetDrawing(vp_, drawing_);
        const RECT rect{0, 0, 200, 100};
        ViewportSetRect(vp_, &rect);
        ViewportSetExtentsEx(vp_, 0, 0, 0, 20, 10, 0, VIEWPORT_EXTENTS_MODEL);
        PrepareViewport();
        CViewObject* object = nullptr;
        ASSERT_EQ(ViewObjectFromHost(vp_, &object, TRUE, app), S_OK);
        view_ = object;
        view_->AddRef();
    }
    void TearDown() override {
        if (view_) view_->Release();
        ViewportDispose(&vp_);
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    // What a fixture adds to the viewport before the View is made for it.
    virtual void PrepareViewport() {}

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    ViewportStruct* vp_ = nullptr;
    View* view_ = nullptr;
};
