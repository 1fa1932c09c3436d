// SkpCamera loaded as the SKP converter loads it, called with the SDK stand-in's recording objects.
#include <sketchup/recording.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>

namespace {

using namespace atlast::sketchup;
using Holder = atlast::utils::SmartPtr<atlast::utils::IRefCountObject>;
typedef unsigned char (*OptionProc)(const Holder*, OptionKey, int32_t);
typedef unsigned char (*CameraProc)(const Holder*, const double*, const double*, const double*, unsigned char,
                                    double, double);

class SkpCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA((std::string(GX_MODULE_DIR) + "/SkpCamera.so").c_str());
        ASSERT_NE(module_, nullptr);
        option_ = reinterpret_cast<OptionProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "ProviderSetOptionLong")));
        model_ = reinterpret_cast<CameraProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "ModelSetupCamera")));
        page_ =
            reinterpret_cast<CameraProc>(reinterpret_cast<void*>(GetProcAddress(module_, "PageSetupCamera")));
        ASSERT_TRUE(option_ && model_ && page_);
    }
    void TearDown() override { FreeLibrary(module_); }

    HMODULE module_ = nullptr;
    OptionProc option_ = nullptr;
    CameraProc model_ = nullptr;
    CameraProc page_ = nullptr;
};

std::array<double, 3> Eye(const CCameraDefinition& c) {
    return {c.GetEye()[0], c.GetEye()[1], c.GetEye()[2]};
}

const double kOrigin[3] = {0, 0, 0}, kDown[3] = {0, 0, -1}, kUp[3] = {0, 1, 0};

TEST_F(SkpCameraTest, AnEmptyHolderAnswersZeroAndCallsNothing) {
    Holder empty;
    EXPECT_EQ(option_(&empty, 7, 1), 0);
    EXPECT_EQ(model_(&empty, kOrigin, kDown, kUp, 1, 35, 1), 0);
    EXPECT_EQ(page_(nullptr, kOrigin, kDown, kUp, 1, 35, 1), 0);
}

TEST_F(SkpCameraTest, OptionsReachTheProviderAsLongs) {
    RecordingOptionsProvider provider;
    {
        Holder holder(&provider);
        const long before = provider.references.count;
        EXPECT_EQ(option_(&holder, 0x12345678, -5), 1);
        EXPECT_EQ(provider.references.count, before);
    }
    ASSERT_EQ(provider.options.size(), 1u);
    EXPECT_EQ(provider.options[0].first, 0x12345678);
    EXPECT_EQ(provider.options[0].second.GetKind(), Variant::kLong);
    EXPECT_EQ(provider.options[0].second.GetLong(), -5);
    // The holder's reference, then one AddRef and one Release of the call's own.
    EXPECT_EQ(provider.references.addRefs, 2);
    EXPECT_EQ(provider.references.releases, 2);
    EXPECT_EQ(provider.references.count, 1);
}

TEST_F(SkpCameraTest, ParallelCamerasMoveBackPerspectiveOnesStay) {
    RecordingModel model;
    Holder holder(&model);
    ASSERT_EQ(model_(&holder, kOrigin, kDown, kUp, 0, 35.0, 120.0), 1);
    EXPECT_EQ(Eye(model.lastCamera), (std::array<double, 3>{0, 0, 10000}));
    EXPECT_FALSE(model.lastCamera.GetPerspective());
    EXPECT_EQ(model.lastCamera.GetHeight(), 120.0);
    EXPECT_EQ(model.lastCamera.GetDirection()[2], -1.0);
    EXPECT_EQ(model.lastCamera.GetUp()[1], 1.0);

    const double eye[3] = {0.1, -2.7e-5, 1234.5678}, direction[3] = {0.6, 0.8, 0}, up[3] = {0, 0, 1};
    ASSERT_EQ(model_(&holder, eye, direction, up, 1, 42.5, 120.0), 1);
    EXPECT_EQ(Eye(model.lastCamera), (std::array<double, 3>{0.1, -2.7e-5, 1234.5678}));
    EXPECT_TRUE(model.lastCamera.GetPerspective());
    EXPECT_EQ(model.lastCamera.GetFieldOfView(), 42.5);
    EXPECT_EQ(model.cameraCalls, 2);
    EXPECT_EQ(model.references.addRefs - 1, 2); // one per call beside the holder's
    EXPECT_EQ(model.references.releases, 2);

    RecordingPage page;
    Holder pageHolder(&page);
    ASSERT_EQ(page_(&pageHolder, eye, direction, up, 0, 42.5, 7.0), 1);
    EXPECT_EQ(Eye(page.lastCamera), (std::array<double, 3>{0.1 - 6000, -2.7e-5 - 8000, 1234.5678}));
    EXPECT_EQ(page.lastCamera.GetHeight(), 7.0);
}

TEST_F(SkpCameraTest, AnObjectOfAnotherKindAnswersZeroAndIsReleased) {
    RecordingModel model;
    RecordingPage page;
    RecordingOptionsProvider provider;
    Holder holdsModel(&model), holdsPage(&page), holdsProvider(&provider);
    EXPECT_EQ(page_(&holdsModel, kOrigin, kDown, kUp, 1, 35, 1), 0);
    EXPECT_EQ(model_(&holdsPage, kOrigin, kDown, kUp, 1, 35, 1), 0);
    EXPECT_EQ(option_(&holdsModel, 1, 1), 0);
    EXPECT_EQ(model_(&holdsProvider, kOrigin, kDown, kUp, 1, 35, 1), 0);
    EXPECT_EQ(model.cameraCalls, 0);
    EXPECT_EQ(page.cameraCalls, 0);
    EXPECT_EQ(model.references.count, 2); // the owner's and the holder's: every added reference released
    EXPECT_EQ(page.references.count, 2);
    EXPECT_EQ(provider.references.count, 2);
}

} // namespace
