// The brush tools' listeners: constructed from their owners, copied member by member, and doing
// nothing with a notification sequence.
#include "listeners.h"

#include <gtest/gtest.h>

namespace {

// Listeners are built on made-up owner addresses, then copied and assigned, and their owner
// pointers compared. The addresses point at no object, so they may be compared but not
// dereferenced, which also makes the notification calls at the end a check that owners stay
// untouched.
template <class T>
T* Fake(int n) {
    // Fake(2) is 0x2000: distinct numbers give distinct pointers, none null for n above 0.
    return reinterpret_cast<T*>(static_cast<uintptr_t>(0x1000 * n));
}

TEST(PainterListeners, CopiesKeepTheOwners) {
    CBrushEditorListener brush(Fake<BrushEditorDragger>(1));
    CBrushEditorListener brushCopy(brush);
    EXPECT_EQ(brushCopy.m_owner, Fake<BrushEditorDragger>(1));
    CBrushEditorListener brushAssigned(nullptr);
    brushAssigned = brush;
    EXPECT_EQ(brushAssigned.m_owner, Fake<BrushEditorDragger>(1));

    // The argument's type selects the member that is set; the other stays null.
    CPickListener pick(Fake<PickDragger>(2));
    CPickListener pickSel(Fake<PickSelDragger>(3));
    EXPECT_EQ(pick.m_pick, Fake<PickDragger>(2));
    EXPECT_EQ(pick.m_pickSel, nullptr);
    EXPECT_EQ(pickSel.m_pick, nullptr);
    EXPECT_EQ(pickSel.m_pickSel, Fake<PickSelDragger>(3));
    CPickListener pickCopy(pick);
    // The target already holds a PickDragger, so the assignment must also clear m_pick.
    pickCopy = pickSel;
    EXPECT_EQ(pickCopy.m_pick, nullptr);
    EXPECT_EQ(pickCopy.m_pickSel, Fake<PickSelDragger>(3));

    CGBEListener gbe(Fake<GradBrushEditDragger>(4));
    CGBEListener gbeCopy(gbe);
    EXPECT_EQ(gbeCopy.m_owner, Fake<GradBrushEditDragger>(4));
    CEditBrushstyleListener editor(Fake<CEditBrushstyleDlg>(5));
    CEditBrushstyleListener editorCopy(nullptr);
    editorCopy = editor;
    EXPECT_EQ(editorCopy.m_owner, Fake<CEditBrushstyleDlg>(5));

    // Nothing reaches an owner (these fakes would crash if touched).
    VARIANT arg;
    VariantInit(&arg);
    DWORD number = 0;
    WORD word = 0;
    CNotifyCallback* all[] = {&brush, &pick, &pickSel, &gbe, &editor};
    for (CNotifyCallback* l : all) {
        l->OnNotify(nullptr, 22, 1, &arg);
        l->OnSendNotificationSequence(nullptr, 1, &number, &word, &arg);
    }
    // Still zero, so the sequence call wrote nothing through its pointers.
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(word, 0);
}

} // namespace
