// The pane with a hatch style selected: the list, "Hatch Patterns" with pattern 1's values and the
// preview hatched with the whole style, the selected pattern drawn over it in red.
#include "brushfixture.h"

namespace brushsnapshottest {

using namespace brushtest;

TEST_F(BrushEditorTest, HatchStyleSnapshot) {
    OpenPane();
    SelectListed("Bricks");
    SetWindowPos(pane_->m_hWnd, nullptr, 0, 0, 260, 720, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(Text(PageItem(IDC_HP_X)), "0");
    SavePicture(pane_->m_hWnd, "hatch.png");
}

} // namespace brushsnapshottest
