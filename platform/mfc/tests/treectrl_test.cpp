// CImageList made from a bitmap resource, held, attached and drawn; CTreeCtrl over a dialog's tree
// view and one made by Create, its members answering what the control holds, check boxes included;
// label editing, sorted insertion, hit tests and a dragged item image.
#include <afxcmn.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace treectrl_test {

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

class TreeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(Self()); }
    void TearDown() override {
        CWnd::DeleteTempMap();
        AfxSetResourceHandle(nullptr);
    }
};

// Draws image i of the list on a white 8 x 4 picture and answers the colour at (x, y).
COLORREF DrawnAt(CImageList& list, int i, int x, int y) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::fill_n(static_cast<BYTE*>(bits), 4 * 24, BYTE{0xFF});
    CDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    HGDIOBJ old = SelectObject(dc.m_hDC, picture);
    EXPECT_TRUE(list.Draw(&dc, i, POINT{0, 0}, ILD_TRANSPARENT));
    SelectObject(dc.m_hDC, old);
    DIBSECTION ds{};
    gx::FlushBitmap(picture, &ds);
    const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (3 - y) * ds.dsBm.bmWidthBytes + x * 3;
    const COLORREF c = RGB(p[2], p[1], p[0]);
    DeleteObject(picture);
    return c;
}

TEST_F(TreeCtrlTest, ImageListsFromResourcesHeldAttachedAndDrawn) {
    CImageList list;
    ASSERT_TRUE(list.Create(3001, 2, 4, RGB(255, 255, 255)));
    EXPECT_FALSE(list.Create(3001, 2, 4, RGB(255, 255, 255))); // one list at a time
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(DrawnAt(list, 0, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(DrawnAt(list, 1, 0, 1), RGB(0, 255, 0));
    EXPECT_EQ(DrawnAt(list, 1, 1, 1), RGB(255, 255, 255)); // the transparent column shows the picture
    EXPECT_EQ(DrawnAt(list, 2, 1, 1), RGB(0, 0, 255));
    // Adding a bitmap with a mask colour appends its images.
    CBitmap more;
    const BYTE rows[] = {0, 0, 0, 0};
    ASSERT_TRUE(more.CreateBitmap(2, 2, 1, 1, rows));
    EXPECT_EQ(list.Add(&more, RGB(255, 255, 255)), 3);
    EXPECT_EQ(list.GetImageCount(), 4);
    EXPECT_TRUE(list.Remove(3));

    const HIMAGELIST handle = list.GetSafeHandle();
    EXPECT_EQ(CImageList::FromHandle(handle), &list);
    CImageList other;
    EXPECT_FALSE(other.Attach(handle)); // held by `list`
    EXPECT_EQ(list.Detach(), handle);
    // A list nobody holds: FromHandle answers an object that never destroys it.
    CImageList* seen = CImageList::FromHandle(handle);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetSafeHandle(), handle);
    EXPECT_EQ(CImageList::FromHandle(handle), seen);
    EXPECT_TRUE(other.Attach(handle));
    EXPECT_EQ(CImageList::FromHandle(handle), &other);
    EXPECT_TRUE(other.DeleteImageList());
    EXPECT_EQ(ImageList_GetImageCount(handle), 0);
    EXPECT_EQ(CImageList::FromHandle(handle), nullptr);
    EXPECT_FALSE(other.Create(4242, 2, 1, CLR_NONE)); // no such bitmap
    EXPECT_TRUE(other.Create(2, 2, ILC_COLOR24, 1, 1));
}

TEST_F(TreeCtrlTest, ATreeOfADialogTemplateThroughItsObject) {
    HRSRC found = FindResourceA(Self(), "IDD_MFC_TREE", RT_DIALOG);
    ASSERT_NE(found, nullptr);
    HWND dialog = CreateDialogIndirectParamA(
        Self(), static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(Self(), found))), nullptr,
        [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    ASSERT_NE(dialog, nullptr);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.SubclassDlgItem(1007, CWnd::FromHandle(dialog)));
    const HTREEITEM a = tree.InsertItem("Alpha");
    const HTREEITEM a1 = tree.InsertItem("one", 1, 2, a);
    const HTREEITEM a0 = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "zero", 0, 0, 0, 0, 77, a, TVI_FIRST);
    const HTREEITEM b = tree.InsertItem("Beta", TVI_ROOT, a);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
    EXPECT_EQ(tree.GetChildItem(a), a0);
    EXPECT_EQ(tree.GetNextSiblingItem(a0), a1);
    EXPECT_EQ(tree.GetParentItem(a1), a);
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(b));
    EXPECT_EQ(tree.GetItemData(a0), 77u);
    EXPECT_TRUE(tree.SetItemData(b, 0x20000));
    EXPECT_EQ(tree.GetItemData(b), 0x20000u);
    EXPECT_TRUE(tree.SetItemText(b, "Bravo"));
    EXPECT_EQ(std::string(tree.GetItemText(b)), "Bravo");
    int image = 0, selected = 0;
    EXPECT_TRUE(tree.GetItemImage(a1, image, selected));
    EXPECT_EQ(image, 1);
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(tree.SetItemImage(a1, 5, 6));
    tree.GetItemImage(a1, image, selected);
    EXPECT_EQ(image, 5);
    EXPECT_TRUE(tree.SetItemState(a1, INDEXTOSTATEIMAGEMASK(3), TVIS_STATEIMAGEMASK));
    EXPECT_EQ(tree.GetItemState(a1, TVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(3)));
    // Expanding shows the children as rows; a click point from an item's rectangle hits it.
    EXPECT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(tree.GetNextVisibleItem(a), a0);
    RECT r{};
    ASSERT_TRUE(tree.GetItemRect(a1, &r, TRUE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(POINT{r.left + 1, r.top + 1}, &flags), a1);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
    EXPECT_GT(tree.GetVisibleCount(), 3u);
    EXPECT_EQ(tree.GetFirstVisibleItem(), a);
    EXPECT_TRUE(tree.SelectItem(a1));
    EXPECT_EQ(tree.GetSelectedItem(), a1);
    EXPECT_TRUE(tree.SelectDropTarget(b));
    EXPECT_EQ(tree.GetDropHilightItem(), b);
    EXPECT_TRUE(tree.EnsureVisible(b));
    // The image lists: SetImageList answers the previous one.
    CImageList states, images;
    states.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2);
    images.Create(16, 16, ILC_COLOR24, 2, 2);
    EXPECT_EQ(tree.SetImageList(&states, TVSIL_STATE), nullptr);
    EXPECT_EQ(tree.SetImageList(&images, TVSIL_STATE), &states);
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE), &images);
    tree.SetImageList(nullptr, TVSIL_STATE);
    EXPECT_TRUE(tree.DeleteItem(a0));
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    DestroyWindow(dialog);
}

TEST_F(TreeCtrlTest, CreateMakesAChildTree) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TreeCtrlTestFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "TreeCtrlTestFrame", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, RECT{0, 0, 150, 150},
                            CWnd::FromHandle(frame), 1007));
    char name[32] = "";
    GetClassNameA(tree.m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, WC_TREEVIEWA);
    EXPECT_EQ(GetDlgCtrlID(tree.m_hWnd), 1007);
    tree.InsertItem("x");
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetIndent(), 19u);
    tree.SetIndent(24);
    EXPECT_EQ(tree.GetIndent(), 24u);
    EXPECT_GT(tree.GetItemHeight(), 0);
    // Without check boxes an item has no check (state image 0); with them it starts unchecked.
    EXPECT_EQ(tree.GetCheck(tree.GetRootItem()), -1);
    CTreeCtrl boxes;
    ASSERT_TRUE(boxes.Create(WS_CHILD | TVS_CHECKBOXES, RECT{0, 0, 150, 150}, CWnd::FromHandle(frame), 1008));
    const HTREEITEM item = boxes.InsertItem("y");
    EXPECT_EQ(boxes.GetCheck(item), FALSE);
    EXPECT_TRUE(boxes.SetCheck(item));
    EXPECT_EQ(boxes.GetCheck(item), TRUE);
    EXPECT_EQ(boxes.GetItemState(item, TVIS_STATEIMAGEMASK), 0x2000u);
    EXPECT_TRUE(boxes.SetCheck(item, FALSE));
    EXPECT_EQ(boxes.GetItemState(item, TVIS_STATEIMAGEMASK), 0x1000u);
    DestroyWindow(frame);
    UnregisterClassA("TreeCtrlTestFrame", nullptr);
}

} // namespace treectrl_test

namespace treectrl_test {

// The members a tree with in-place editing and dragging uses: inserting after an item and sorted,
// hit tests with flags, editing a label through its CEdit, the drop target, and a drag image
// carried over the window by CImageList's drag members.
TEST_F(TreeCtrlTest, EditsLabelsInsertsSortedAndDragsAnItemImage) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MfcTreeEditHost";
    RegisterClassA(&wc);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "MfcTreeEditHost", "host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 220, 140}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS,
                            RECT{0, 0, 200, 120}, &host, 6010));
    tree.SendMessage(TVM_SETITEMHEIGHT, 16, 0);
    const HTREEITEM chair = tree.InsertItem("Chair");
    // Sorted insertion ignores case; insertion after an item puts it right there.
    for (const char* name : {"finance", "Audit", "Sales", "audit"})
        tree.InsertItem(name, chair, TVI_SORT);
    const HTREEITEM first = tree.GetChildItem(chair);
    tree.InsertItem("Legal", chair, first);
    std::string order;
    for (HTREEITEM i = tree.GetChildItem(chair); i; i = tree.GetNextSiblingItem(i))
        order += std::string(tree.GetItemText(i)) + " ";
    EXPECT_EQ(order, "Audit Legal audit finance Sales ");
    tree.Expand(chair, TVE_EXPAND);
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint{9, 8}, &flags), chair);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
    EXPECT_EQ(tree.HitTest(CPoint{60, 24}, &flags), first);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
    // The label's edit as a CEdit: limited, typed into, ended; the parent's default answer (0) keeps
    // the old label, so the text is stored by the caller as a page does.
    tree.SetFocus();
    CEdit* edit = tree.EditLabel(first);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(tree.GetEditControl(), edit);
    edit->LimitText(4);
    gx::TypeText("Treasury");
    gx::PumpMessages();
    CString typed;
    edit->GetWindowText(typed);
    EXPECT_EQ(std::string(typed), "Trea");
    EXPECT_TRUE(tree.EndEditLabelNow(FALSE));
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(first)), "Audit");
    // The drop target, and the drag image of an item moved over the tree.
    EXPECT_TRUE(tree.SelectDropTarget(first));
    EXPECT_EQ(tree.GetDropHilightItem(), first);
    EXPECT_TRUE(tree.SelectDropTarget(nullptr));
    CImageList* image = tree.CreateDragImage(first);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageCount(), 1);
    ASSERT_TRUE(image->BeginDrag(0, CPoint{0, 0}));
    EXPECT_TRUE(CImageList::DragEnter(&tree, CPoint{100, 80}));
    EXPECT_TRUE(CImageList::DragMove(CPoint{110, 90}));
    EXPECT_TRUE(CImageList::DragShowNolock(FALSE));
    EXPECT_FALSE(gx::DragImageState().shown);
    EXPECT_TRUE(CImageList::DragShowNolock(TRUE));
    const gx::DragImageInfo state = gx::DragImageState();
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.window, tree.m_hWnd);
    EXPECT_EQ(state.point.x, 110);
    EXPECT_EQ(state.size.cy, 16);
    // The drag image shows the label's text: some pixels of its row are the text colour.
    HBITMAP shot = gx::WindowSnapshot(tree.m_hWnd);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    int dark = 0;
    for (int y = 90; y < 106; ++y)
        for (int x = 110; x < 150 && x < ds.dsBm.bmWidth; ++x) {
            const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
            dark += p[0] < 100 && p[1] < 100 && p[2] < 100;
        }
    EXPECT_GT(dark, 10);
    DeleteObject(shot);
    EXPECT_TRUE(CImageList::DragLeave(&tree));
    CImageList::EndDrag();
    EXPECT_FALSE(gx::DragImageState().dragging);
    delete image;
    tree.DestroyWindow();
    host.DestroyWindow();
    UnregisterClassA("MfcTreeEditHost", nullptr);
}

} // namespace treectrl_test
