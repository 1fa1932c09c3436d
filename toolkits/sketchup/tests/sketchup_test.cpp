// The SDK stand-in's layouts: the order of the virtual operations the callers rely on, and the smart
// pointer's table pointer before its interface pointer.
#include <sketchup/recording.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

using namespace atlast::sketchup;
using atlast::utils::IRefCountObject;
using atlast::utils::SmartPtr;

// The slot of a virtual operation in its class's table (the Itanium ABI's pointer to a virtual member
// holds the slot's byte offset plus one).
template <class F>
std::ptrdiff_t Slot(F member) {
    std::ptrdiff_t offset;
    static_assert(sizeof member >= sizeof offset);
    std::memcpy(&offset, &member, sizeof offset);
    return (offset - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(SketchUpSdk, TheOperationsCallersUseSitInTheirPlaces) {
    // The destructor comes first: Release is the third operation, AddRef the second.
    const auto release = Slot(&IRefCountObject::Release);
    EXPECT_EQ(Slot(&IRefCountObject::AddRef), release - 1);
    EXPECT_EQ(Slot(&ISketchUpOptionsProvider::SetOptionValue), release + 7);
    EXPECT_EQ(Slot(&ISketchUpModel::SetCamera), release + 12);
    EXPECT_EQ(Slot(&ISketchUpPage::SetCamera), release + 10);
}

TEST(SketchUpSdk, SmartPointersHoldTheirTablePointerThenTheObject) {
    RecordingModel model;
    {
        SmartPtr<IRefCountObject> holder(&model);
        static_assert(sizeof holder == 2 * sizeof(void*));
        void* words[2];
        std::memcpy(words, static_cast<const void*>(&holder), sizeof words);
        EXPECT_EQ(words[1], static_cast<IRefCountObject*>(&model));
        EXPECT_EQ(model.references.count, 2);
        SmartPtr<IRefCountObject> copy = holder;
        EXPECT_EQ(model.references.count, 3);
        copy.Reset();
        EXPECT_EQ(model.references.count, 2);
    }
    EXPECT_EQ(model.references.count, 1);
    EXPECT_EQ(Variant(12L).GetKind(), 4);
    EXPECT_EQ(Variant().GetKind(), Variant::kEmpty);
}

} // namespace
