// The bitmap page and its file browser over a folder of the test's own: what the tree lists and how,
// expansion and order, applying a picked file at the page's size, the size fields and Advanced.
#include "brushfixture.h"
#include "shellroot.h"

#include <commandtest.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace bitmappagetest {

using namespace brushtest;

// A 24-bit BMP file's bytes: red and green columns.
inline std::string Bmp(int width = 2, int height = 2) {
    std::string b;
    auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t row = uint32_t(width * 3 + 3) & ~3u;
    b += "BM";
    u32(14 + 40 + row * uint32_t(height));
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(24);
    u32(0);
    u32(row * uint32_t(height));
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < height; ++y) {
        std::string line(row, '\0');
        for (int x = 0; x < width; ++x)
            line[size_t(x * 3 + (x % 2 ? 1 : 2))] = char(0xFF);
        b += line;
    }
    return b;
}

class BitmapPageTest : public BrushEditorTest {
protected:
    void SetUp() override {
        BrushEditorTest::SetUp();
        root_ = std::make_unique<ShellRoot>();
        picture_ = BrushStyleNew(table_, "Picture", BRUSH_KIND_BITMAP);
    }
    void TearDown() override {
        BrushEditorTest::TearDown();
        root_.reset();
    }
    // The pane on the bitmap style: the page's tree lists the root as it is now.
    CEditBitmapDlg* OpenOnPicture() {
        OpenPane();
        SelectListed("Picture");
        EXPECT_TRUE(pane_->m_bitmap->m_active);
        return pane_->m_bitmap;
    }
    CFileBrowserCtrl& Tree() { return pane_->m_bitmap->m_browser; }
    HWND PageControl(int id) const { return GetDlgItem(pane_->m_bitmap->m_hWnd, id); }
    HTREEITEM Child(HTREEITEM parent, const std::string& text) {
        for (HTREEITEM i = parent ? Tree().GetChildItem(parent) : Tree().GetRootItem(); i;
             i = Tree().GetNextSiblingItem(i))
            if (std::string(Tree().GetItemText(i)) == text) return i;
        return nullptr;
    }
    std::vector<std::string> Texts(HTREEITEM parent) {
        std::vector<std::string> out;
        for (HTREEITEM i = parent ? Tree().GetChildItem(parent) : Tree().GetRootItem(); i;
             i = Tree().GetNextSiblingItem(i))
            out.emplace_back(Tree().GetItemText(i));
        return out;
    }
    // The user's expansion or collapse of an item: selected, then Right or Left.
    void UserToggle(HTREEITEM item, int key) {
        Tree().SelectItem(item);
        SetFocus(Tree().m_hWnd);
        gx::PressKey(key);
        gx::PumpMessages();
    }
    int BitmapBytes() { return BrushStyleGetBitmap(table_, pane_->m_working, nullptr); }
    // The width and height in the working style's bitmap header.
    std::pair<int, int> BitmapSize() {
        void* block = nullptr;
        if (BrushStyleGetBitmap(table_, pane_->m_working, &block) < int(sizeof(BITMAPINFOHEADER)) || !block)
            return {0, 0};
        BITMAPINFOHEADER h;
        std::memcpy(&h, block, sizeof h);
        return {int(h.biWidth), int(h.biHeight)};
    }

    std::unique_ptr<ShellRoot> root_;
    LONG picture_ = 0;
};

TEST_F(BitmapPageTest, TheTreeListsFilesByTheirLastTypeWithTheItemRules) {
    root_->File("photo.png");
    root_->File("my.photo.png"); // the type is the last part
    root_->File("notes.txt");
    root_->File("README");     // no type: listed
    root_->File(".shade.png"); // a dot file: ghosted
    root_->File("trailing.png.");
    root_->File("caf\xe9.png"); // no UTF-8: shown with its bytes through the ANSI page
    root_->Folder("sub");
    ::symlink((root_->path + "/photo.png").c_str(), (root_->path + "/link.png").c_str());
    ::mkfifo((root_->path + "/pipe.png").c_str(), 0644); // nothing to open: left out
    OpenOnPicture();
    EXPECT_EQ(Texts(nullptr),
              (std::vector<std::string>{".shade.png", "README", "caf\xe9.png", "link.png", "my.photo.png",
                                        "photo.png", "sub", "trailing.png."}));
    TVITEMA item{};
    item.mask = TVIF_STATE | TVIF_CHILDREN;
    item.stateMask = 0xFFFF;
    const struct {
        const char* name;
        UINT cut;
        UINT overlay;
        int children;
    } rows[] = {
        {".shade.png", TVIS_CUT, 0, 0},
        {"link.png", 0, INDEXTOOVERLAYMASK(2), 0},
        {"photo.png", 0, 0, 0},
        {"sub", 0, 0, 1},
    };
    for (const auto& row : rows) {
        item.hItem = Child(nullptr, row.name);
        ASSERT_TRUE(item.hItem) << row.name;
        ASSERT_TRUE(Tree().GetItem(&item));
        EXPECT_EQ(item.state & TVIS_CUT, row.cut) << row.name;
        EXPECT_EQ(item.state & TVIS_OVERLAYMASK, row.overlay) << row.name;
        EXPECT_EQ(item.cChildren, row.children) << row.name;
    }
    // Each item's record: its relative list, its folder and its absolute list.
    auto* data = reinterpret_cast<ShellItemData*>(Tree().GetItemData(Child(nullptr, "photo.png")));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->reserved, 0u);
    EXPECT_TRUE(data->folder);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(data->absolute, path));
    EXPECT_EQ(std::string(path), root_->path + "/photo.png");
}

TEST_F(BitmapPageTest, TypesAndNamesAsTheBrowserTakesThem) {
    const struct {
        const char* name;
        const char* type;
    } types[] = {
        {"photo.png", "png"}, {"a.b.png", "png"},  {"roof.tile.pat", "pat"}, {"README", ""},
        {".png", ""},         {"..png", ""},       {"a..png", "png"},        {"name.", ""},
        {"x.y.", "y"},        {"/a.b/README", ""},
    };
    for (const auto& row : types)
        EXPECT_EQ(CFileBrowserCtrl::TypeOf(row.name), row.type) << row.name;
    OpenOnPicture();
    EXPECT_TRUE(Tree().AcceptName("photo.PNG", TRUE));
    EXPECT_TRUE(Tree().AcceptName("my.photo.png", TRUE));
    EXPECT_FALSE(Tree().AcceptName("notes.txt", FALSE));
    EXPECT_TRUE(Tree().AcceptName("README", FALSE));
    EXPECT_FALSE(Tree().AcceptName("README", TRUE));
    // A name past 259 characters is judged by its first 259.
    EXPECT_FALSE(Tree().AcceptName((std::string(256, 'n') + ".png").c_str(), TRUE));
    EXPECT_TRUE(Tree().AcceptName((std::string(255, 'n') + ".png").c_str(), TRUE));
}

TEST_F(BitmapPageTest, ExpandingFillsSortsAndFillsAgain) {
    root_->Folder("sub/inner");
    root_->File("sub/Zeta.png");
    root_->File("sub/alpha.png");
    root_->File("sub/b.BMP");
    root_->File("sub/skip.txt");
    OpenOnPicture();
    const HTREEITEM sub = Child(nullptr, "sub");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(Texts(sub).empty());
    UserToggle(sub, VK_RIGHT);
    EXPECT_EQ(Texts(sub), (std::vector<std::string>{"inner", "alpha.png", "b.BMP", "Zeta.png"}));
    // A child's absolute list is its folder's followed by its own.
    auto* data = reinterpret_cast<ShellItemData*>(Tree().GetItemData(Child(sub, "b.BMP")));
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(data->absolute, path));
    EXPECT_EQ(std::string(path), root_->path + "/sub/b.BMP");
    // Collapsed and expanded again: enumerated anew, the old children gone.
    root_->File("sub/new.png");
    std::filesystem::remove(root_->path + "/sub/alpha.png");
    UserToggle(sub, VK_LEFT);
    UserToggle(sub, VK_RIGHT);
    EXPECT_EQ(Texts(sub), (std::vector<std::string>{"inner", "b.BMP", "new.png", "Zeta.png"}));
    // A link to the folder's parent expands one level at a time: the root's children, not expanded.
    ::symlink(root_->path.c_str(), (root_->path + "/sub/up").c_str());
    UserToggle(sub, VK_LEFT);
    UserToggle(sub, VK_RIGHT);
    const HTREEITEM up = Child(sub, "up");
    ASSERT_TRUE(up);
    UserToggle(up, VK_RIGHT);
    EXPECT_EQ(Texts(up), (std::vector<std::string>{"sub"}));
    const HTREEITEM again = Child(up, "sub");
    EXPECT_TRUE(Texts(again).empty());
    UserToggle(again, VK_RIGHT);
    EXPECT_EQ(Texts(again).size(), 5u);
    // A folder that went away refuses to expand.
    const HTREEITEM inner = Child(sub, "inner");
    std::filesystem::remove(root_->path + "/sub/inner");
    UserToggle(inner, VK_RIGHT);
    EXPECT_FALSE(Tree().GetItemState(inner, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(BitmapPageTest, PickingAFileAppliesItAndOtherItemsApplyNothing) {
    root_->File("tile.bmp", Bmp());
    root_->File("README");
    root_->File("my.photo.bmp", Bmp());
    root_->Folder("folder");
    CEditBitmapDlg* page = OpenOnPicture();
    EXPECT_EQ(page->m_nIDHelp, UINT(IDD_EDIT_BRUSHSTYLE));
    EXPECT_FALSE(Enabled(PageControl(IDC_BM_ADVANCED)));
    EXPECT_TRUE(Enabled(PageControl(IDC_BM_FILES)));
    EXPECT_EQ(Text(PageControl(IDC_BM_WIDTH)), "24");
    EXPECT_EQ(BitmapBytes(), 0);
    for (const char* name : {"README", "folder"}) {
        Tree().SelectItem(Child(nullptr, name));
        EXPECT_EQ(BitmapBytes(), 0) << name;
        EXPECT_FALSE(Enabled(PageControl(IDC_BM_ADVANCED))) << name;
    }
    Tree().SelectItem(Child(nullptr, "tile.bmp"));
    EXPECT_GT(BitmapBytes(), 0);
    EXPECT_TRUE(Enabled(PageControl(IDC_BM_ADVANCED)));
    EXPECT_TRUE(Enabled(Item(IDC_BS_UPDATE))); // the editor knows the style changed
    Tree().SelectItem(Child(nullptr, "my.photo.bmp"));
    EXPECT_TRUE(Enabled(PageControl(IDC_BM_ADVANCED)));
    // Without a working style the page is disabled and its selection cleared.
    page->SetStyle(0);
    EXPECT_FALSE(Enabled(PageControl(IDC_BM_FILES)));
    EXPECT_FALSE(Enabled(PageControl(IDC_BM_WIDTH)));
    EXPECT_FALSE(Enabled(PageControl(IDC_BM_ADVANCED)));
    EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
}

TEST_F(BitmapPageTest, SizeFieldsTakeEightToFiveHundredTwelve) {
    root_->File("tile.bmp", Bmp());
    CEditBitmapDlg* page = OpenOnPicture();
    Tree().SelectItem(Child(nullptr, "tile.bmp"));
    const int at24 = BitmapBytes();
    const struct {
        int field;
        const char* text;
        bool accepted;
        int value;
    } rows[] = {
        {IDC_BM_WIDTH, "7", false, 24},
        {IDC_BM_WIDTH, "513", false, 24},
        {IDC_BM_WIDTH, "99999999999", false, 24},
        {IDC_BM_WIDTH, "-99999999999", false, 24},
        {IDC_BM_WIDTH, "4294967304", false, 24},
        {IDC_BM_WIDTH, "abc", false, 24},
        {IDC_BM_WIDTH, "8", true, 8},
        {IDC_BM_HEIGHT, "512", true, 512},
        {IDC_BM_HEIGHT, "0", false, 512},
    };
    for (const auto& row : rows) {
        boxes_.clear();
        Type(PageControl(row.field), row.text);
        const int stored = row.field == IDC_BM_WIDTH ? page->m_width : page->m_height;
        EXPECT_EQ(stored, row.value) << row.text;
        EXPECT_EQ(Text(PageControl(row.field)), row.accepted ? row.text : std::to_string(row.value))
            << row.text;
        EXPECT_EQ(boxes_.size(), row.accepted ? 0u : 1u) << row.text;
        if (!row.accepted) {
            EXPECT_EQ(LastBox(), Str(IDS_BM_RANGE));
        }
        // The file is applied again at each accepted size; a refused one leaves the bitmap as it was.
        EXPECT_EQ(BitmapSize(), std::make_pair(page->m_width, page->m_height)) << row.text;
    }
    EXPECT_NE(BitmapBytes(), at24);
    // Enter checks the field too, and is consumed.
    SetFocus(PageControl(IDC_BM_WIDTH));
    SetWindowTextA(PageControl(IDC_BM_WIDTH), "600");
    boxes_.clear();
    MSG msg{PageControl(IDC_BM_WIDTH), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(page->PreTranslateMessage(&msg));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(Text(PageControl(IDC_BM_WIDTH)), "8");
    SetFocus(nullptr);
}

// The picture editor's fields as the user sees them when it opens.
struct EditorRun {
    int opened = 0;
    int left = -1, top = -1, right = -1, bottom = -1;
};

TEST_F(BitmapPageTest, AdvancedOpensThePictureEditorWithTheCrop) {
    root_->File("big.bmp", Bmp(64, 48));
    root_->File("bad.png", "no picture at all");
    CEditBitmapDlg* page = OpenOnPicture();
    EditorRun run;
    int answer = IDOK;
    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        ++run.opened;
        auto field = [&](int id) { return std::atoi(ControlText(GetDlgItem(dialog, id)).c_str()); };
        run.left = field(HOST_PICTURE_EDITOR_LEFT);
        run.top = field(HOST_PICTURE_EDITOR_TOP);
        run.right = field(HOST_PICTURE_EDITOR_RIGHT);
        run.bottom = field(HOST_PICTURE_EDITOR_BOTTOM);
        if (answer == IDOK) {
            SetItemText(dialog, HOST_PICTURE_EDITOR_LEFT, "8");
            SetItemText(dialog, HOST_PICTURE_EDITOR_TOP, "4");
        }
        gx::ClickDlgItem(dialog, answer);
    });
    Tree().SelectItem(Child(nullptr, "big.bmp"));
    const int applied = BitmapBytes();
    ASSERT_GT(applied, 0);
    // Cancelled: the style stays and nothing is said; without a crop the editor gets the whole bitmap.
    answer = IDCANCEL;
    gx::ClickDlgItem(page->m_hWnd, IDC_BM_ADVANCED);
    EXPECT_EQ(run.opened, 1);
    EXPECT_EQ((std::vector<int>{run.left, run.top, run.right, run.bottom}), (std::vector<int>{0, 0, 23, 23}));
    EXPECT_EQ(BitmapBytes(), applied);
    EXPECT_TRUE(boxes_.empty());
    // OK: the style takes a copy of the editor's bitmap (the editor's own is handed back), and the
    // crop is kept for the next time.
    answer = IDOK;
    const size_t blocks = HostBlockCount();
    gx::ClickDlgItem(page->m_hWnd, IDC_BM_ADVANCED);
    EXPECT_EQ(HostBlockCount(), blocks);
    EXPECT_EQ(run.opened, 2);
    EXPECT_EQ(page->m_crop.left, 8);
    EXPECT_EQ(page->m_crop.top, 4);
    EXPECT_GT(BitmapBytes(), 0);
    // A double click in the tree is Advanced too, with the stored crop.
    answer = IDCANCEL;
    NMHDR click{Tree().m_hWnd, UINT_PTR(IDC_BM_FILES), UINT(NM_DBLCLK)};
    ::SendMessageA(page->m_hWnd, WM_NOTIFY, IDC_BM_FILES, LPARAM(&click));
    EXPECT_EQ(run.opened, 3);
    EXPECT_EQ(run.left, 8);
    EXPECT_EQ(run.top, 4);
    // A new file clears the crop.
    Tree().SelectItem(Child(nullptr, "bad.png"));
    EXPECT_EQ(page->m_crop.left, 0);
    EXPECT_EQ(page->m_crop.right, 0);
    // A file the host cannot read: no editor, message 1521, the style as it was.
    const int before = BitmapBytes();
    EXPECT_TRUE(Enabled(PageControl(IDC_BM_ADVANCED)));
    gx::ClickDlgItem(page->m_hWnd, IDC_BM_ADVANCED);
    EXPECT_EQ(run.opened, 3);
    EXPECT_EQ(LastBox(), Str(IDS_BM_BADFILE));
    EXPECT_EQ(BitmapBytes(), before);
    gx::SetDialogResponder({});
}

// tile.png, a red square in the top-left quarter of white, chosen in the tree: the preview is filled
// with it repeated every 24 pixels, the page's size.
TEST_F(BitmapPageTest, ChoosingTilePngFillsThePreviewWithItRepeated) {
    REQUIRE_TOOL("convert");
    std::string out;
    ASSERT_EQ(
        translatortest::RunCommand("convert -size 24x24 xc:white -fill red -draw 'rectangle 0,0 11,11' " +
                                       root_->path + "/tile.png",
                                   out),
        0)
        << out;
    OpenOnPicture();
    SetWindowPos(pane_->m_hWnd, nullptr, 0, 0, 300, 720, SWP_NOZORDER | SWP_NOMOVE);
    Tree().SelectItem(Child(nullptr, "tile.png"));
    gx::PumpMessages();
    pane_->m_preview.Redraw();
    HBITMAP shot = gx::WindowSnapshot(pane_->m_preview.m_hWnd);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    auto at = [&](int x, int y) {
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    // Inside the outline, every pixel is red or white and equals the pixels 24 to its right and below.
    const int margin = 8, right = ds.dsBm.bmWidth - margin - 24, bottom = ds.dsBm.bmHeight - margin - 24;
    ASSERT_GT(right, margin + 48);
    ASSERT_GT(bottom, margin + 24);
    int red = 0, white = 0, other = 0, unlike = 0;
    for (int y = margin; y < bottom; ++y)
        for (int x = margin; x < right; ++x) {
            const COLORREF c = at(x, y);
            c == RGB(255, 0, 0) ? ++red : c == RGB(255, 255, 255) ? ++white : ++other;
            if (c != at(x + 24, y) || c != at(x, y + 24)) ++unlike;
        }
    DeleteObject(shot);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(unlike, 0);
    // A quarter of each tile is red.
    EXPECT_NEAR(double(red) / (red + white), 0.25, 0.05);
    SavePicture(pane_->m_hWnd, "bitmap.png");
}

} // namespace bitmappagetest
