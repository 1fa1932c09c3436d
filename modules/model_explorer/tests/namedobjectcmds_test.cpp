// The palette's commands on a drawing's named objects: their states, new layers named from the
// application's pattern and the name dialog, template files written and read back (also by Python's
// configparser), deletion, the host's property dialogs, Select By, rename and the list's views.
#include "auxnames.h"
#include "metest.h"
#include "namedobjectdlg.h"
#include "notifysinks.h"
#include "nobjmanager.h"
#include "registration.h"
#include "resource.h"
#include "templatefiles.h"

#include <hostfixture.h>
#include <uictrls/narray.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nobjcmdstest {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PaletteCommands : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        kinds_.emplace();
        AppRecSetActiveDrawing(app_, drawing_);
        for (const char* name : {"Walls", "Doors", "Roof"})
            layers_.push_back(LayerNew(drawing_, name, 1, 0, 0, 0, 1, 0, 0.0, 0, -1));
        manager_.HookDrawing(drawing_);
        area_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 280, 520, nullptr, nullptr, nullptr,
                                nullptr);
        palette_ = CNamedObjectDlg::CreateGeneralPalette(CWnd::FromHandle(area_));
        ASSERT_NE(palette_, nullptr);
        palette_->MoveWindow(0, 0, 280, 520, TRUE);
        ShowWindow(palette_->m_hWnd, SW_SHOW);
        manager_.UpdateDeferred();
        palette_->SetCollection(Collection());
        GetNObjModuleOptions().nameConfirmation = 0;
        dir_ = std::filesystem::path(metest::Picture("commands"));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        AppGetWindow(app_);
        HostTakeMainWindowLog();
        gx::ClearFileDialogLog();
        gx::ClearBeepLog();
    }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        gx::SetFileDialogResponder(nullptr);
        DestroyPaletteWindows();
        DestroyWindow(area_);
        metest::Unhook(manager_, drawing_);
        kinds_.reset();
        DrawingTest::TearDown();
    }
    CNObjDwg* Collection() { return manager_.GetCollection(drawing_); }
    CNamedObject* Object(int kind, const char* name) { return Collection()->FindByName(kind, name); }
    void SelectKind(int kind) { palette_->m_pTree->SelectItem(palette_->m_pTree->FindTreeItem(DWORD_PTR(kind) << 16)); }
    void SelectObject(CNamedObject* object) {
        palette_->m_pTree->SelectItem(palette_->m_pTree->FindNObjectItem(object));
    }
    // The objects as list rows, the ones named selected.
    void ListRows(const std::vector<CNamedObject*>& rows, const std::vector<CNamedObject*>& selected) {
        CNObjListCtrl* list = palette_->m_pList;
        list->ClearAll();
        int first = 1;
        for (CNamedObject* object : rows)
            first = list->AddNObject(object, first, 0);
        for (CNamedObject* object : selected)
            list->SetItemState(list->FindListItem(object), LVIS_SELECTED, LVIS_SELECTED);
    }
    bool Enabled(UINT id) {
        int enabled = 0;
        palette_->GetCommandState(id, nullptr, &enabled);
        return enabled != 0;
    }
    void Command(UINT id) { palette_->SendMessage(WM_COMMAND, id); }
    // File dialogs answered with the path (empty: cancelled).
    void AnswerFiles(const std::string& path) {
        gx::SetFileDialogResponder([path](const gx::FileDialogRequest&) -> std::optional<std::string> {
            if (path.empty()) return std::nullopt;
            return path;
        });
    }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    std::string LayerTemplateName() { return static_cast<LPCSTR>(GetNamedObjectTypeTemplate(1)->GetName()); }

    std::optional<metest::RegisteredKinds> kinds_;
    CNamedObjectsManager manager_;
    std::vector<TableEntry> layers_;
    HWND area_ = nullptr;
    CNamedObjectDlg* palette_ = nullptr;
    std::filesystem::path dir_;
};

TEST_F(PaletteCommands, StatesFollowTheTargetThePaperSpaceAndTheListRows) {
    CNamedObject* walls = Object(1, "Walls");
    ASSERT_NE(walls, nullptr);
    struct Row {
        const char* what;
        int kind;             // kind node selected (0: the object Walls)
        bool paper;           // the drawing in paper space
        bool rows;            // Walls is a selected list row
        UINT id;
        bool enabled;
    } rows[] = {
        {"new layer on the kind node", 1, false, false, ID_NOBJ_CREATE_NEW, true},
        {"no deletion of a kind node", 1, false, false, ID_NOBJ_DELETE, false},
        {"the host's layer dialog", 1, false, false, ID_NOBJ_PROPERTIES, true},
        {"no saving a kind node", 1, false, false, ID_NOBJ_SAVE_TO_FILE, false},
        {"loading into a kind node", 1, false, false, ID_NOBJ_LOAD_FROM_FILE, true},
        {"no host dialog of named graphics", 11, false, false, ID_NOBJ_PROPERTIES, false},
        {"delete an object", 0, false, false, ID_NOBJ_DELETE, true},
        {"save an object", 0, false, false, ID_NOBJ_SAVE_TO_FILE, true},
        {"create template needs selected rows", 0, false, false, ID_NOBJ_CREATE_TEMPLATE, false},
        {"create template from selected rows", 0, false, true, ID_NOBJ_CREATE_TEMPLATE, true},
        {"select by needs selected rows", 0, false, false, ID_NOBJ_SELECT_BY, false},
        {"select by on selected rows", 0, false, true, ID_NOBJ_SELECT_BY, true},
        {"work planes off in paper space", 3, true, false, ID_NOBJ_CREATE_NEW, false},
        {"lights off in paper space", 9, true, false, ID_NOBJ_LOAD_FROM_FILE, false},
        {"layers stay in paper space", 1, true, false, ID_NOBJ_CREATE_NEW, true},
        {"refresh always", 11, true, false, ID_NOBJ_REFRESH, true},
        {"rename always", 3, true, false, ID_NOBJ_RENAME, true},
        {"the views of the list", 1, false, false, ID_NOBJ_VIEW_LIST, true},
        {"a kind button whose node exists", 1, false, false, ID_NOBJ_VIEW_LIGHTS, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DrawingSetSpaceMode(drawing_, row.paper ? 0 : 1);
        if (row.kind)
            SelectKind(row.kind);
        else
            SelectObject(walls);
        ListRows(row.rows ? std::vector<CNamedObject*>{walls} : std::vector<CNamedObject*>{},
                 row.rows ? std::vector<CNamedObject*>{walls} : std::vector<CNamedObject*>{});
        EXPECT_EQ(Enabled(row.id), row.enabled);
    }
    DrawingSetSpaceMode(drawing_, 1);
    // No tree item: only the options.
    palette_->m_pTree->SelectItem(nullptr);
    EXPECT_TRUE(Enabled(ID_NOBJ_OPTIONS));
    EXPECT_FALSE(Enabled(ID_NOBJ_REFRESH));
    EXPECT_FALSE(Enabled(ID_NOBJ_CREATE_NEW));
}

TEST_F(PaletteCommands, TheListViewsAndTheKindButtons) {
    SelectKind(1);
    const struct {
        UINT id;
        DWORD style;
    } views[] = {{ID_NOBJ_VIEW_THUMBNAILS, LVS_ICON}, {ID_NOBJ_VIEW_ICONS, LVS_SMALLICON},
                 {ID_NOBJ_VIEW_LIST, LVS_LIST}, {ID_NOBJ_VIEW_DETAILS, LVS_REPORT}};
    for (const auto& view : views) {
        Command(view.id);
        EXPECT_EQ(palette_->m_pList->GetStyle() & LVS_TYPEMASK, view.style);
        for (const auto& other : views) {
            int checked = -1;
            palette_->GetCommandState(other.id, &checked, nullptr);
            EXPECT_EQ(checked, other.id == view.id ? 1 : 0) << other.id;
        }
    }
    Command(ID_NOBJ_VIEW_LIGHTS);
    EXPECT_EQ(palette_->m_pTree->GetItemData(palette_->m_pTree->GetSelectedItem()), DWORD_PTR(9) << 16);
    int checked = 0;
    palette_->GetCommandState(ID_NOBJ_VIEW_LIGHTS, &checked, nullptr);
    EXPECT_EQ(checked, 1);
}

// Create New on the layers' node names the layer template from the application's pattern; the new
// layer takes the template's name numbered.
TEST_F(PaletteCommands, ANewLayerTakesItsNameFromThePattern) {
    const struct {
        const char* pattern;
        const char* templateName;
        const char* layer; // the new layer's name
    } rows[] = {
        {" @", "_#", "_[0-9]+"},
        {" @", "_#", "_[0-9]+"}, // the proposal collides with the row before's: the next number
        {"Floor @ 2", "Floor_#_2", "Floor_[0-9]+_2"},
        {"A@B@", "A_#B_#", "A_[0-9]+B_#"},
        {"Storey 1", "Storey_1", "Storey_1"},
    };
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        ASSERT_TRUE(TableSetStringVar(vars, APP_VAR_LAYER_NAME_PATTERN, row.pattern));
        SelectKind(1);
        std::vector<std::string> before;
        for (int i = Collection()->StartIndex(1); i < Collection()->EndIndex(1); ++i)
            before.push_back(static_cast<LPCSTR>(Collection()->GetAt(i)->GetName()));
        Command(ID_NOBJ_CREATE_NEW);
        EXPECT_EQ(LayerTemplateName(), row.templateName);
        std::vector<std::string> made;
        for (int i = Collection()->StartIndex(1); i < Collection()->EndIndex(1); ++i) {
            const std::string name = static_cast<LPCSTR>(Collection()->GetAt(i)->GetName());
            if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(std::regex_match(made[0], std::regex(row.layer))) << made[0];
        EXPECT_NE(LayerGetID(drawing_, made[0].c_str()), 0);
    }
}

// A template name without a number cannot be advanced: without confirmation nothing is made (and the
// command ends), with it the user gives another name.
TEST_F(PaletteCommands, APatternWithoutNumberStopsAtTheTakenName) {
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    ASSERT_TRUE(TableSetStringVar(vars, APP_VAR_LAYER_NAME_PATTERN, "Walls"));
    SelectKind(1);
    const int before = Collection()->GetSize();
    Command(ID_NOBJ_CREATE_NEW);
    EXPECT_EQ(Collection()->GetSize(), before);
    GetNObjModuleOptions().nameConfirmation = 1;
    std::vector<std::string> shown;
    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        char text[64] = "";
        GetWindowTextA(GetDlgItem(dialog, IDC_NAME_EDIT), text, sizeof text);
        shown.push_back(text);
        SetWindowTextA(GetDlgItem(dialog, IDC_NAME_EDIT), "Stairs");
        gx::ClickDlgItem(dialog, IDOK);
    });
    Command(ID_NOBJ_CREATE_NEW);
    EXPECT_EQ(shown, std::vector<std::string>{"Walls"});
    EXPECT_NE(LayerGetID(drawing_, "Stairs"), 0);
}

// The name dialog: its prompt, a taken name typed (a beep, the dialog again), then Cancel.
TEST_F(PaletteCommands, TheNameDialogInsistsOnAUniqueName) {
    GetNObjModuleOptions().nameConfirmation = 1;
    SelectKind(1);
    const struct {
        std::vector<const char*> typed; // nullptr: Cancel
        const char* made;               // nullptr: none
        size_t beeps;
    } rows[] = {
        {{"walls", "Stairs"}, "Stairs", 1},
        {{"Roof", "Doors", nullptr}, nullptr, 2},
        {{"Doors", "Doors", "Porch"}, "Porch", 2}, // the same taken name typed twice
    };
    for (const auto& row : rows) {
        gx::ClearBeepLog();
        size_t step = 0;
        std::string caption;
        gx::SetDialogResponder([&](HWND dialog, const std::string&) {
            char text[64] = "";
            GetWindowTextA(dialog, text, sizeof text);
            caption = text;
            const char* typed = step < row.typed.size() ? row.typed[step++] : nullptr;
            if (!typed) {
                gx::ClickDlgItem(dialog, IDCANCEL);
                return;
            }
            SetWindowTextA(GetDlgItem(dialog, IDC_NAME_EDIT), typed);
            gx::ClickDlgItem(dialog, IDOK);
        });
        const int before = Collection()->GetSize();
        Command(ID_NOBJ_CREATE_NEW);
        EXPECT_EQ(caption, "Layer :");
        EXPECT_EQ(step, row.typed.size());
        EXPECT_EQ(gx::BeepLog().size(), row.beeps);
        EXPECT_EQ(Collection()->GetSize(), before + (row.made ? 1 : 0));
        if (row.made) {
            EXPECT_NE(LayerGetID(drawing_, row.made), 0);
        }
    }
}

// Saving one layer offers its name with the layer extension; its file reads back into a new layer
// with its values under a name of its own.
TEST_F(PaletteCommands, ALayerTemplateFileRoundTrip) {
    CNamedObject* walls = Object(1, "Walls");
    ASSERT_NE(walls, nullptr);
    ASSERT_TRUE(walls->SetPropValue(NOBJ_PROP_COLOR, metest::I4(3)));
    ASSERT_TRUE(walls->SetPropValue(NOBJ_PROP_VISIBLE, metest::I4(0)));
    SelectObject(walls);
    const std::string path = File("walls.lr");
    AnswerFiles(path);
    Command(ID_NOBJ_SAVE_TO_FILE);
    std::vector<gx::FileDialogRecord> log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].request.save);
    EXPECT_EQ(log[0].request.title, "Save To File");
    EXPECT_EQ(log[0].request.initialName, "Walls.lr");
    EXPECT_EQ(log[0].request.flags, 0x8042Eu);
    ASSERT_EQ(log[0].request.filters.size(), 2u);
    EXPECT_EQ(log[0].request.filters[0], (std::pair<std::string, std::string>{"Layer files(*.lr)", "*.lr"}));
    EXPECT_EQ(GetNObjModuleOptions().galleryPath, path);
    ASSERT_TRUE(std::filesystem::exists(path));

    // Python's configparser reads what was written.
    const std::string script = "import configparser,sys; c=configparser.ConfigParser(); c.read(sys.argv[1]); "
                               "print(c['Layers']['Name'])";
    const std::string out = File("py.txt");
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\" " + path + " > " + out).c_str()), 0);
    EXPECT_EQ(ReadFile(out), "Walls\n");

    // Load on the layers' node: the file's title is taken, so the template's next name is used.
    gx::ClearFileDialogLog();
    SelectKind(1);
    const int before = Collection()->GetSize();
    Command(ID_NOBJ_LOAD_FROM_FILE);
    log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].request.title, "Create New From File");
    EXPECT_EQ(log[0].request.flags, 0x81C2Eu);
    EXPECT_EQ(log[0].request.initialName, "*.lr");
    ASSERT_EQ(log[0].request.filters.size(), 3u); // layers, layer sets, all files
    EXPECT_EQ(log[0].request.filters[1].second, "*.lrs");
    ASSERT_EQ(Collection()->GetSize(), before + 1);
    EXPECT_EQ(LayerGetID(drawing_, "Walls"), layers_[0]); // one "Walls" only
    CNamedLayer* made = nullptr;
    for (int i = Collection()->StartIndex(1); i < Collection()->EndIndex(1); ++i) {
        auto* layer = dynamic_cast<CNamedLayer*>(Collection()->GetAt(i));
        if (layer && layer->GetLayerId() != layers_[0] && layer->GetLayerId() != layers_[1] &&
            layer->GetLayerId() != layers_[2] && layer->GetLayerId() != 1)
            made = layer;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(LayerGetColor(drawing_, made->GetLayerId()), 3);
    EXPECT_EQ(LayerGetVisible(drawing_, made->GetLayerId()), 0);

    // A fresh name from the file's title, and a cancelled dialog that changes nothing.
    std::filesystem::copy_file(path, File("Stairs.lr"));
    AnswerFiles(File("Stairs.lr"));
    Command(ID_NOBJ_LOAD_FROM_FILE);
    EXPECT_NE(LayerGetID(drawing_, "Stairs"), 0);
    const int count = Collection()->GetSize();
    for (const char* other : {"Stairs.vw", "Stairs.txt"}) {
        std::filesystem::copy_file(path, File(other));
        AnswerFiles(File(other));
        Command(ID_NOBJ_LOAD_FROM_FILE); // another kind's file, a file of no kind: refused
        EXPECT_EQ(Collection()->GetSize(), count) << other;
    }
    AnswerFiles("");
    Command(ID_NOBJ_LOAD_FROM_FILE);
    EXPECT_EQ(Collection()->GetSize(), count);
    EXPECT_EQ(GetNObjModuleOptions().galleryPath, File("Stairs.txt"));

    // Loaded into the object itself: the file's values reach its host layer.
    ASSERT_TRUE(walls->SetPropValue(NOBJ_PROP_COLOR, metest::I4(5)));
    SelectObject(walls);
    AnswerFiles(path);
    gx::ClearFileDialogLog();
    Command(ID_NOBJ_LOAD_FROM_FILE);
    log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].request.title, "Load From File");
    ASSERT_EQ(log[0].request.filters.size(), 2u); // layers, all files
    EXPECT_EQ(LayerGetColor(drawing_, layers_[0]), 3);
    EXPECT_EQ(Collection()->GetSize(), count);
}

// Three selected layers are saved as one set file; the layers deleted through the command (each
// layer's deletion outlives the collection's removal of it) come back from that file on the node.
TEST_F(PaletteCommands, ThreeLayersSavedDeletedAndLoadedAsASet) {
    std::vector<CNamedObject*> three{Object(1, "Walls"), Object(1, "Doors"), Object(1, "Roof")};
    ASSERT_NE(three[2], nullptr);
    SelectKind(1);
    ListRows(three, three);
    const std::string path = File("set.lrs");
    AnswerFiles(path);
    Command(ID_NOBJ_SAVE_TO_FILE);
    std::vector<gx::FileDialogRecord> log = gx::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].request.initialName, "LayerSet-3.lrs");
    EXPECT_EQ(log[0].request.filters[0].second, "*.lrs");
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("Count=3"), std::string::npos) << text;

    Command(ID_NOBJ_DELETE);
    for (const char* name : {"Walls", "Doors", "Roof"}) {
        EXPECT_EQ(LayerGetID(drawing_, name), 0) << name;
        EXPECT_EQ(Object(1, name), nullptr) << name;
    }
    // Every palette has its collection back.
    EXPECT_EQ(palette_->GetCollection(), Collection());
    EXPECT_EQ(palette_->m_pSavedCollection, nullptr);

    palette_->m_pList->ClearAll();
    SelectKind(1);
    Command(ID_NOBJ_LOAD_FROM_FILE);
    for (const char* name : {"Walls", "Doors", "Roof"}) {
        EXPECT_NE(LayerGetID(drawing_, name), 0) << name;
        EXPECT_NE(Object(1, name), nullptr) << name;
    }
}

// A layer set and a named view through their template files: the set made from the file holds its
// member under the member's own name with its values, and the view made from its file keeps the
// camera (its vectors and extents are arrays of texts).
TEST_F(PaletteCommands, ASetAndAViewThroughTheirTemplateFiles) {
    CNamedObject* walls = Object(1, "Walls");
    ASSERT_NE(walls, nullptr);
    ASSERT_TRUE(walls->SetPropValue(NOBJ_PROP_COLOR, metest::I4(3)));
    auto* plan = new CNamedLayersSet("Plan", 0, NOBJ_KIND_LAYERSET);
    plan->GetMembers()->Add(walls->CreateCopy(0x105));
    Collection()->Add(plan);
    SelectObject(plan);
    const std::string setPath = File("plan.lrs");
    AnswerFiles(setPath);
    Command(ID_NOBJ_SAVE_TO_FILE);
    ASSERT_TRUE(std::filesystem::exists(setPath));
    SelectKind(NOBJ_KIND_LAYERSET);
    Command(ID_NOBJ_LOAD_FROM_FILE);
    CNamedObject* made = nullptr;
    for (int i = Collection()->StartIndex(NOBJ_KIND_LAYERSET); i < Collection()->EndIndex(NOBJ_KIND_LAYERSET); ++i)
        if (Collection()->GetAt(i) != plan) made = Collection()->GetAt(i);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetMembers()->GetSize(), 1);
    CNamedObject* member = made->GetMembers()->GetAt(0);
    EXPECT_EQ(std::string(member->GetName()), "Walls");
    VARIANT colour;
    VariantInit(&colour);
    ASSERT_TRUE(member->GetPropValue(NOBJ_PROP_COLOR, &colour));
    EXPECT_EQ(colour.lVal, 3);

    NamedViewNew(drawing_, "North");
    CNamedObject* north = Object(NOBJ_KIND_VIEW, "North");
    ASSERT_NE(north, nullptr);
    VARIANT position;
    VariantInit(&position);
    position.vt = VT_ARRAY | VT_BSTR;
    position.parray = CreateNArray(3);
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(position.parray, i, i == 0 ? "x" : i == 1 ? "y" : "z", i == 0 ? "12.5" : i == 1 ? "-4" : "30");
    ASSERT_TRUE(north->SetPropValue(NOBJ_PROP_POSITION, position));
    VariantClear(&position);
    const std::string saved = metest::ArrayText(north, NOBJ_PROP_POSITION);
    const std::string extents = metest::ArrayText(north, NOBJ_PROP_EXTENTS);
    ASSERT_NE(saved.find("12.5"), std::string::npos) << saved;
    SelectObject(north);
    const std::string viewPath = File("north.vw");
    AnswerFiles(viewPath);
    Command(ID_NOBJ_SAVE_TO_FILE);
    const std::string text = ReadFile(viewPath);
    EXPECT_NE(text.find("10107=ARRAY:BSTR:3x2"), std::string::npos) << text;
    EXPECT_NE(text.find("10113=ARRAY:BSTR:4x2"), std::string::npos) << text;
    SelectKind(NOBJ_KIND_VIEW);
    Command(ID_NOBJ_LOAD_FROM_FILE);
    CNamedObject* copy = nullptr; // "north" is taken: named from the view template
    for (int i = Collection()->StartIndex(NOBJ_KIND_VIEW); i < Collection()->EndIndex(NOBJ_KIND_VIEW); ++i)
        if (Collection()->GetAt(i) != north && Collection()->GetAt(i)->GetName() != "Full View")
            copy = Collection()->GetAt(i);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(metest::ArrayText(copy, NOBJ_PROP_POSITION), saved);
    EXPECT_EQ(metest::ArrayText(copy, NOBJ_PROP_EXTENTS), extents);
}

// Deleting a layer and a layer set (two kinds) leaves neither behind, and nothing leaks.
TEST_F(PaletteCommands, DeletingTwoKinds) {
    CNamedObject* walls = Object(1, "Walls");
    ASSERT_NE(walls, nullptr);
    SelectObject(walls);
    ListRows({walls}, {});
    Command(ID_NOBJ_CREATE_TEMPLATE);
    EXPECT_EQ(Collection()->EndIndex(2) - Collection()->StartIndex(2), 0) << "no row selected: no set";
    ListRows({walls}, {walls});
    Command(ID_NOBJ_CREATE_TEMPLATE);
    CNamedObject* set = nullptr;
    for (int i = Collection()->StartIndex(2); i < Collection()->EndIndex(2); ++i)
        set = Collection()->GetAt(i);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->GetMembers(), nullptr);
    ASSERT_EQ(set->GetMembers()->GetSize(), 1);
    EXPECT_EQ(set->GetMembers()->GetAt(0)->GetName(), CString("Walls"));
    // The common kind of what is collected: none, one kind, two kinds.
    const struct {
        std::vector<CNamedObject*> selected;
        int count;
        int common;
    } rows[] = {{{}, 0, 0xFFFF}, {{set}, 1, 2}, {{walls, set}, 2, 0}};
    SelectKind(1);
    for (const auto& row : rows) {
        ListRows({walls, set}, row.selected);
        int common = -1;
        EXPECT_EQ(palette_->CollectSelectedObjects(&common), row.count);
        EXPECT_EQ(common, row.common);
    }
    Command(ID_NOBJ_DELETE);
    EXPECT_EQ(LayerGetID(drawing_, "Walls"), 0);
    EXPECT_EQ(Collection()->EndIndex(2) - Collection()->StartIndex(2), 0);
}

// The host's own dialog per kind node; on objects the request 7 between making and clearing the
// selection of their graphics.
TEST_F(PaletteCommands, EditPropertiesAsksTheHost) {
    const struct {
        int kind;
        UINT command;
    } rows[] = {{1, 39257}, {2, 39257}, {3, 40030}, {5, 38060}, {7, 38049}, {8, 38049}, {9, 40033}, {10, 40033}};
    for (const auto& row : rows) {
        SelectKind(row.kind);
        if (!palette_->m_pTree->FindTreeItem(DWORD_PTR(row.kind) << 16)) continue;
        HostTakeMainWindowLog();
        Command(ID_NOBJ_PROPERTIES);
        const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
        ASSERT_EQ(log.size(), 1u) << row.kind;
        EXPECT_EQ(log[0].wParam, WPARAM(row.command)) << row.kind;
        EXPECT_EQ(log[0].lParam, 0);
    }
    CNamedObject* walls = Object(1, "Walls");
    GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    GraphicSetLayer(g, layers_[0]);
    SelectObject(walls);
    ListRows({walls}, {walls});
    bool selectedAtRequest = false;
    HostTakeMainWindowLog();
    Command(ID_NOBJ_PROPERTIES);
    for (const HostWindowMessage& m : HostTakeMainWindowLog())
        if (m.wParam == HOST_CMD_REQUEST) {
            EXPECT_EQ(m.fields, (std::vector<INT32>{0, 0, 7}));
            selectedAtRequest = true;
        }
    EXPECT_TRUE(selectedAtRequest);
    EXPECT_EQ(GraphicGetSelected(g), 0); // cleared again afterwards
}

// Select By: the graphics of the selected rows' objects become the selection; without a row
// nothing changes.
TEST_F(PaletteCommands, SelectByTheRowsObjects) {
    std::vector<GraphicStruct*> graphics;
    for (TableEntry layer : {layers_[0], layers_[1], layers_[0], layers_[2]}) {
        GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetLayer(g, layer);
        graphics.push_back(g);
    }
    GraphicSetSelected(graphics[3], 1);
    CNamedObject* walls = Object(1, "Walls");
    SelectObject(walls);
    ListRows({walls}, {});
    palette_->SelectGraphicsByObjects(0, 0);
    EXPECT_EQ(GraphicGetSelected(graphics[0]), 0); // no row selected or focused: unchanged
    EXPECT_EQ(GraphicGetSelected(graphics[3]), 1);
    ListRows({walls}, {walls});
    HostAdviseTestListener(drawing_, {NOTIFY_CODE_SELECTION_CHANGED});
    HostClearTestNotifications();
    Command(ID_NOBJ_SELECT_BY);
    const int expected[] = {1, 0, 1, 0};
    for (size_t i = 0; i < graphics.size(); ++i)
        EXPECT_EQ(GraphicGetSelected(graphics[i]) != 0, expected[i] != 0) << i;
    EXPECT_EQ(HostTestNotifications().size(), 3u); // two selected, one unselected
}

// Select By gives each graphic the answer of asking the selected rows' objects one by one, for
// each object alone and for all together: layers, work planes (a graphic without a matrix lies on
// the identity plane) and categories (a name only as a whole piece of the list).
TEST_F(PaletteCommands, SelectByAnswersAsTheObjectsKinds) {
    GraphicStruct* root = DrawingGetModelRoot(drawing_);
    MatrixStruct* turned = MatrixRotateZEx(nullptr, 0.25);
    MatrixStruct* ground = MatrixNewEx();
    for (const char* name : {"World", "Ground"}) // the first entry is the world's, never listed
        UcsNew(drawing_, name, ground);
    UcsNew(drawing_, "Turned", turned);
    MatrixDispose(&ground);
    const struct {
        int layer;
        bool turned;
        std::vector<const char*> categories;
    } made[] = {{0, false, {}},
                {1, true, {"doors"}},
                {2, false, {"windoors", "stairs"}},
                {0, true, {"stairs", "doors"}},
                {1, false, {"doors2"}}};
    std::vector<GraphicStruct*> graphics;
    for (const auto& m : made) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetLayer(g, layers_[size_t(m.layer)]);
        if (m.turned) GraphicSetMatrix(g, turned);
        for (const char* category : m.categories)
            AddGraphicCategory(g, category);
        graphics.push_back(g);
    }
    MatrixDispose(&turned);
    Command(ID_NOBJ_REFRESH); // every kind rebuilt, the new plane and categories with them
    for (const auto& [kind, name] :
         {std::pair{1, "Walls"}, {3, "Turned"}, {3, "Ground"}, {12, "doors"}, {12, "windoors"}})
        ASSERT_NE(Object(kind, name), nullptr) << name;
    std::vector<CNamedObject*> all;
    for (int i = 0; i < Collection()->GetSize(); ++i)
        all.push_back(Collection()->GetAt(i));
    std::vector<std::vector<CNamedObject*>> choices{all};
    for (CNamedObject* object : all)
        choices.push_back({object});
    for (const auto& chosen : choices) {
        SCOPED_TRACE(chosen.size() == 1 ? static_cast<LPCSTR>(chosen[0]->GetName()) : "all");
        ListRows(all, chosen);
        palette_->SelectGraphicsByObjects(0, 0);
        for (size_t i = 0; i < graphics.size(); ++i) {
            bool expected = false;
            for (CNamedObject* object : chosen)
                expected = expected || ObjectIsKind(object, drawing_, graphics[i]);
            EXPECT_EQ(GraphicGetSelected(graphics[i]) != 0, expected) << i;
        }
    }
}

TEST_F(PaletteCommands, RenameOpensTheNameCell) {
    CNamedObject* walls = Object(1, "Walls");
    SelectObject(walls);
    ListRows({walls}, {walls});
    Command(ID_NOBJ_RENAME);
    EXPECT_EQ(palette_->m_pList->GetEditRow(), 0);
    EXPECT_EQ(palette_->m_pList->GetEditColumn(), 0);
    EXPECT_EQ(palette_->m_pList->m_nPendingEditRow, -1);
    palette_->m_pList->DeleteItemControl(FALSE);
}

// A new layer and the deletion of three layers are each one undo step, which undo takes back whole.
TEST_F(PaletteCommands, EachCommandIsOneUndoStep) {
    SelectKind(1);
    const size_t before = HostGetUndoLists(drawing_).undo.size();
    Command(ID_NOBJ_CREATE_NEW);
    HostUndoLists lists = HostGetUndoLists(drawing_);
    ASSERT_EQ(lists.undo.size(), before + 1);
    EXPECT_EQ(lists.undo.front(), "Modify Layer(s)");
    const std::string made = static_cast<LPCSTR>(Collection()->GetAt(Collection()->EndIndex(1) - 1)->GetName());
    ASSERT_NE(LayerGetID(drawing_, made.c_str()), 0) << made;
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(LayerGetID(drawing_, made.c_str()), 0) << made;

    std::vector<CNamedObject*> three{Object(1, "Walls"), Object(1, "Doors"), Object(1, "Roof")};
    ListRows(three, three);
    const size_t steps = HostGetUndoLists(drawing_).undo.size();
    Command(ID_NOBJ_DELETE);
    EXPECT_EQ(LayerGetID(drawing_, "Doors"), 0);
    lists = HostGetUndoLists(drawing_);
    ASSERT_EQ(lists.undo.size(), steps + 1) << "one bracket around the three deletions";
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    for (const char* name : {"Walls", "Doors", "Roof"})
        EXPECT_NE(LayerGetID(drawing_, name), 0) << name;
}

} // namespace nobjcmdstest
