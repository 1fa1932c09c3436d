// The property pages' colour picker: the colour table's colours as an owner-drawn list, the text of
// the selected colour, message 1212 choosing a colour, and the items it draws.
#include "coredb_fixture.h"

#include <dibcanvas.h>

#include <afxwin.h>
#include <coredb.h>
#include <proppages.h>

#include <cstring>
#include <memory>
#include <string>

namespace colorcontrol_test {

class ColorControlTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        table_ = AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS);
        ASSERT_TRUE(table_);
        // Empty the table, then red, a teal and white (entries hold COLORREFs, red in the low byte).
        HostPosition pos = 0;
        std::vector<TableEntry> old;
        for (TableEntry e = TableEntryFirst(table_, &pos); e; e = TableEntryNext(table_, &pos))
            old.push_back(e);
        for (TableEntry e : old)
            TableEntryDelete(table_, e);
        for (const auto& [name, colour] : {std::pair{"Red", RGB(255, 0, 0)}, std::pair{"Teal", RGB(0, 0x80, 0x90)},
                                           std::pair{"White", RGB(255, 255, 255)}}) {
            void* block = DBAPINewEx(4);
            const DWORD value = colour;
            std::memcpy(block, &value, 4);
            ASSERT_NE(TableEntryNew(table_, name, block), 0);
        }
        holder_ = std::make_unique<CWnd>();
        ASSERT_TRUE(holder_->CreateEx(0, "Static", "", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
        control_ = std::make_unique<CColorControl>(0);
        ASSERT_TRUE(control_->Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 150, 160}, holder_.get(), 241));
    }
    void TearDown() override {
        control_->DestroyWindow();
        control_.reset();
        holder_->DestroyWindow();
        holder_.reset();
        HostTest::TearDown();
    }
    std::string Text() {
        char text[32] = "?";
        ::GetWindowTextA(control_->m_hWnd, text, sizeof text);
        return text;
    }
    LRESULT Choose(TableStruct* table, DWORD rgb) {
        ColorControlRequest request{table, 0, rgb};
        return control_->SendMessage(COLORCONTROL_SETCOLOR, 0, reinterpret_cast<LPARAM>(&request));
    }
    TableStruct* table_ = nullptr;
    std::unique_ptr<CWnd> holder_;
    std::unique_ptr<CColorControl> control_;
};

TEST_F(ColorControlTest, IsAnOwnerDrawnDropDownList) {
    const LONG style = ::GetWindowLongA(control_->m_hWnd, GWL_STYLE);
    EXPECT_EQ(style & 3, CBS_DROPDOWNLIST);
    EXPECT_TRUE(style & CBS_OWNERDRAWVARIABLE);
    EXPECT_TRUE(style & CBS_HASSTRINGS);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_EQ(control_->GetDlgCtrlID(), 241);
    EXPECT_EQ(control_->GetColor(), -1);
    EXPECT_EQ(Text(), "");
}

TEST_F(ColorControlTest, MessageChoosesAColourOfTheTable) {
    EXPECT_EQ(Choose(table_, 0x008090), 1);
    EXPECT_EQ(control_->GetCount(), 3);
    EXPECT_EQ(Text(), "0x008090");
    EXPECT_EQ(control_->GetColor(), 0x008090);
    EXPECT_EQ(Choose(nullptr, 0xFF0000), 1); // the table it shows already
    EXPECT_EQ(Text(), "0xFF0000");
    EXPECT_EQ(control_->GetCount(), 3);
    // A colour the table lacks: no item, empty text, the value kept.
    EXPECT_EQ(Choose(table_, 0x123456), 1);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(control_->GetCurSel(), CB_ERR);
    EXPECT_EQ(control_->GetColor(), 0x123456);
    EXPECT_EQ(control_->SendMessage(COLORCONTROL_SETCOLOR, 0, 0), 0);
    // Each item's text is its colour as 0xRRGGBB, its data the same value.
    char item[16];
    control_->GetLBText(0, item);
    EXPECT_STREQ(item, "0xFF0000");
    EXPECT_EQ(control_->GetItemData(2), DWORD_PTR(0xFFFFFF));
}

TEST_F(ColorControlTest, DrawsASwatchAndMeasuresItsItems) {
    Choose(table_, 0xFF0000);
    MEASUREITEMSTRUCT mis{ODT_COMBOBOX, 241, 0, 0, 0, 0};
    control_->MeasureItem(&mis);
    EXPECT_EQ(mis.itemHeight, 16u);
    gxtest::DibCanvas canvas(120, 16);
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, 241, 1, ODA_DRAWENTIRE, 0, control_->m_hWnd, canvas.dc(), RECT{0, 0, 120, 16},
                       0x008090};
    control_->DrawItem(&dis);
    EXPECT_EQ(canvas.At(10, 8), RGB(0, 0x80, 0x90)); // the swatch
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));        // its frame
    bool text = false;
    for (int x = 30; x < 120 && !text; ++x)
        for (int y = 0; y < 16 && !text; ++y)
            text = canvas.At(x, y) != canvas.At(119, 0);
    EXPECT_TRUE(text); // the colour's text beside it
}

} // namespace colorcontrol_test
