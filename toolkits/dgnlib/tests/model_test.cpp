// Designs in memory opened, loaded and walked: the file factories and the registry, design files and
// their models, the file object's tables, shared-cell lists and element lists. Every test runs in
// poison mode and ends with no live object of the library.
#include <dgnlib/design.h>
#include <dgnlib/ledger.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Dgn8;

// The kind under which the ledger counts the test elements, read back by name when the shared-cell
// test asks how many are left.
detail::LedgerKind g_elementKind("TestElement");

// An element with an id, a type and a model; complex when it has components, a shared-cell
// definition when it has a name.
class Element final : public detail::Object<IDPElement, IDPComplexElement, IDPSharedCellDefinition> {
public:
    // Takes over one reference to each component and to the name, so callers pass freshly created
    // objects and do not release them. The model is just remembered, without a reference.
    Element(uint64_t id, IDPModel* model, std::vector<Element*> components = {}, IDPString* name = nullptr)
        : Object(g_elementKind), m_id(id), m_model(model), m_name(name) {
        // The cast picks the IDPElement base, the type in which the references are held.
        for (Element* component : components) m_components.emplace_back(static_cast<IDPElement*>(component));
    }

    Error GetOwner(IDPElement** owner) override {
        *owner = nullptr;
        return DGN_ERROR(1168);
    }
    // 12 stands for an element with components and 3 for one without, so the tests can tell from
    // the type which of the two an id led to.
    int GetType() override { return m_components.empty() ? 3 : 12; }
    int Is3D() override { return 0; }
    int GetClass() override { return 0; }
    uint64_t GetId() override { return m_id; }
    Error GetRange(BoundingBox&) override { return DGN_ERROR(13); }
    // The model handed out gets a reference of its own, which the caller releases. The shared-cell
    // definitions are built without a model and answer 1168 with a null pointer.
    Error GetModel(IDPModel** model) override {
        *model = m_model;
        if (m_model == nullptr) return DGN_ERROR(1168);
        m_model->AddRef();
        return Error();
    }
    // Defined further down, because it creates a Components, whose class must be complete there.
    Error GetComponents(IDPElementList** components) override;
    // The caller gets a counted reference of its own while the element keeps the one it holds.
    Error GetName(IDPString** name) override {
        *name = m_name.Share();
        return Error();
    }

protected:
    // The facets depend on what the element holds: in the sample, 10 offers neither special facet,
    // 20 offers its components, and 100 answers as a shared-cell definition through its name.
    bool Offers(const Iid& iid) const override {
        if (iid == IDPComplexElement::m_iid) return !m_components.empty();
        if (iid == IDPSharedCellDefinition::m_iid) return static_cast<bool>(m_name);
        return true;
    }

private:
    uint64_t m_id;
    // Held without a reference on purpose of lifetime: the model's lists hold the elements, and a
    // counted pointer back would form a cycle in which neither count reaches zero.
    IDPModel* m_model;
    std::vector<Ref<IDPElement>> m_components;
    Ref<IDPString> m_name;
    friend class Components;
};

// The components of a test element, walked as the library's lists are.
detail::LedgerKind g_componentsKind("TestComponents");
class Components final : public detail::Object<IDPElementList> {
public:
    // The query adds a reference, so the element and its components stay alive as long as this
    // list, even after the caller has let the element go. m_of is the same object under its own
    // type, used to read the private components.
    explicit Components(Element* owner) : Object(g_componentsKind), m_owner(Query<IDPElement>(owner)), m_of(owner) {}
    Error GoFirst(int) override {
        m_at = 0;
        return Error();
    }
    // The position may run past the end here; GetCurrent and IsAtEnd both compare it with the
    // size, so it is not used as an index then.
    Error GoNext(int) override {
        ++m_at;
        return Error();
    }
    // Hands out a new reference to the component, or null with 1168 when the position is past the
    // last one.
    Error GetCurrent(IDPElement** element) override {
        *element = m_at < m_of->m_components.size() ? m_of->m_components[m_at].Share() : nullptr;
        return *element ? Error() : DGN_ERROR(1168);
    }
    int IsAtEnd() override { return m_at >= m_of->m_components.size() ? 1 : 0; }

private:
    Ref<IDPElement> m_owner;
    Element* m_of;
    size_t m_at = 0;
};

Error Element::GetComponents(IDPElementList** components) {
    *components = new Components(this);
    return Error();
}

// Missing parent directories are created as well, and a directory that already exists is no error,
// so each test can call this without preparing anything.
std::string BigDir() {
    const std::string dir = "/work/big/dgnlib2";
    std::filesystem::create_directories(dir);
    return dir;
}

// The tests reach the library through raw interface pointers and release each reference
// themselves, so a forgotten Release shows up in the live report. The sample design, the way of
// opening it and the final check are shared by all of them.
class DgnDesign : public ::testing::Test {
protected:
    void SetUp() override { Ledger::SetPoison(true); }
    void TearDown() override {
        // The order matters: clearing the registry drops the designs it holds, and FreeReleased
        // then frees the dead objects that poison mode keeps. Just after that does an empty report
        // mean that nothing was leaked.
        Registry::Clear();
        Ledger::FreeReleased();
        EXPECT_EQ(Ledger::LiveReport(), "");
        Ledger::SetPoison(false);
    }

    // A design of one model: list 0 holds 10, complex 20 (components 21, and 22 holding 23 and a
    // second 30) and 30; list 1 holds 40. Colours, levels, line styles and two shared cells.
    static std::shared_ptr<Design> Sample() {
        FileTables tables;
        tables.colors = {{255, 0, 0, 0}, {0, 255, 0, 1}, {1, 2, 3, 4}};
        IDPString* wide = IDPString::CreateW(u"Wänd", 4);
        // The arguments are the number, the name, the colour and the weight: level 1 has no name,
        // colour 5 and weight 2. A list position and a level number differ on purpose, since 7 is
        // at index 1.
        tables.levels.emplace_back(MakeLevel(1, nullptr, 5, 2));
        tables.levels.emplace_back(MakeLevel(7, wide, 3, 1));
        IDPString* dashed = IDPString::CreateA("Dashed");
        // The Ref takes over the reference from CreateA, so dashed is not released below; wide is,
        // because the level keeps a reference of its own.
        tables.lineStyles.push_back({0x2A, Ref<IDPString>(dashed)});
        tables.lineStyles.push_back({9, Ref<IDPString>()});
        // The element takes over the name's reference and the table takes over the element's. One
        // name is narrow and the other wide, which the search by name has to cope with.
        tables.sharedCells.emplace_back(new Element(100, nullptr, {}, IDPString::CreateA("DOOR")));
        tables.sharedCells.emplace_back(new Element(101, nullptr, {}, IDPString::CreateW(u"WIN", 3)));
        wide->Release();
        auto design = Design::Create(std::move(tables));
        // A borrowed pointer: Model(0) adds no reference, so there is nothing to release here.
        IDPModel* model = design->Model(0);
        design->Append(0, 0, new Element(10, model));
        // Two elements have id 30, the one inside 22 and the one appended next. This is
        // deliberate, as the search by id is tested for which of them it finds.
        design->Append(0, 0, new Element(20, model, {new Element(21, model), new Element(22, model, {new Element(23, model), new Element(30, model)})}));
        design->Append(0, 0, new Element(30, model));
        design->Append(0, 1, new Element(40, model));
        design->SetBackground(0, 0x00102030);
        return design;
    }

    // Opens `path` through the V8 factory, falling back to the V7 one, as the import does, and loads
    // it; the design file, or null with the error.
    static IDPDesignFile* Open(const std::string& path, Error& error) {
        IDPDesignFile* design = nullptr;
        EXPECT_EQ(IDPDesignFile::Create(&design), 0u);
        IDPString* name = IDPString::CreateA(path.c_str());
        IDPFile* v8 = nullptr;
        IDPFile7* v7 = nullptr;
        // The V8 factory is asked first, and a null v8 is what sends the path on to the V7
        // factory.
        error = IDPFile::CreateFromFile(name, &v8);
        if (v8) {
            error = design->LoadV8(v8);
        } else {
            // The V8 code is overwritten here, so when both refuse, the caller sees the V7 answer:
            // a path that gives 50 from the first factory and 13 from the second is reported as
            // 13.
            error = IDPFile7::CreateFromFile(name, &v7);
            if (v7) error = design->LoadV7(v7);
        }
        // The name and the file objects are needed just for loading; the design file keeps what it
        // loaded, so they are released on success and on failure alike.
        name->Release();
        if (v8) v8->Release();
        if (v7) v7->Release();
        // After a failure the design file is given back here and the caller has nothing to
        // release; otherwise the caller owns the one reference returned.
        if (error != 0) {
            design->Release();
            return nullptr;
        }
        return design;
    }
};

TEST_F(DgnDesign, EachFactoryOpensItsOwnVersionAndNamesWhyItRefusesAPath) {
    const std::string text = BigDir() + "/notes.txt";
    {
        std::FILE* f = std::fopen(text.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a design", f);
        // Closing writes the text out before the factories look at the file.
        std::fclose(f);
    }
    const std::string container = std::string(GX_SAMPLES_DIR) + "/dgn/test_dgnv8.dgn";
    Registry::Register("/built/a.dgn", Sample(), DesignVersion::V8);
    Registry::Register("/built/b.dgn", Sample(), DesignVersion::V7);
    // A built design hides a file of the same path.
    Registry::Register(text + ".v7", Sample(), DesignVersion::V7);

    struct Case {
        std::string path;
        uint32_t v8, v7; // codes of IDPFile and IDPFile7
    } cases[] = {
        {"/built/a.dgn", 0, 13},
        {"/built/b.dgn", 13, 0},
        {text + ".v7", 13, 0},
        {BigDir() + "/missing.dgn", 2, 2},
        {"/built/missing/too.dgn", 2, 2},
        {text, 13, 13},
        {container, 50, 13},
    };
    for (const Case& c : cases) {
        IDPString* name = IDPString::CreateA(c.path.c_str());
        // Both pointers start with a made-up non-null address, so the null checks below show that
        // a factory clears its out pointer even when it refuses.
        IDPFile* v8 = reinterpret_cast<IDPFile*>(0x1);
        IDPFile7* v7 = reinterpret_cast<IDPFile7*>(0x1);
        EXPECT_EQ(IDPFile::CreateFromFile(name, &v8), c.v8) << c.path;
        EXPECT_EQ(IDPFile7::CreateFromFile(name, &v7), c.v7) << c.path;
        // A pointer must come back exactly when the code is 0, so an error with an object, or
        // success without one, fails as well.
        EXPECT_EQ(v8 != nullptr, c.v8 == 0) << c.path;
        EXPECT_EQ(v7 != nullptr, c.v7 == 0) << c.path;
        if (v8) v8->Release();
        if (v7) v7->Release();
        name->Release();
    }
    IDPFile* none = nullptr;
    EXPECT_EQ(IDPFile::CreateFromFile(nullptr, &none), 87u);
    EXPECT_EQ(none, nullptr);

    // An unregistered design opens no more.
    Registry::Unregister("/built/a.dgn");
    Error error;
    // Open tries both factories, and with the entry gone and no such file on disk the code is 2,
    // not the 13 of a wrong version.
    EXPECT_EQ(Open("/built/a.dgn", error), nullptr);
    EXPECT_EQ(error, 2u);
}

// A V7 file on disk goes to the reader the program installed, which sees its path; a registered design
// never does. Installing answers the reader before, and without one the file is refused again.
TEST_F(DgnDesign, V7FilesOnDiskGoToTheInstalledReader) {
    // Static, so that the lambda can use it without a capture; a lambda with captures could not
    // become the plain function pointer that is compared below. It is cleared because it outlives
    // a single run of the test.
    static std::vector<std::string> asked;
    asked.clear();
    const V7FileReader reader = [](const std::string& path, std::shared_ptr<Design>& design) -> Error {
        asked.push_back(path);
        // A reader that refuses leaves the design unset, and its code is the one Open is expected
        // to return.
        if (path.ends_with("bad.dgn")) return DGN_ERROR(13);
        design = Sample();
        return Error();
    };
    const std::string good = BigDir() + "/good.dgn", bad = BigDir() + "/bad.dgn";
    // The files are left empty: they just have to exist, since this reader decides by the path and
    // does not look inside.
    for (const std::string& path : {good, bad}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    Registry::Register("/built/b.dgn", Sample(), DesignVersion::V7);
    // The installed reader is state shared by the whole program. Null here means that no earlier
    // test left one behind, and the test takes its own out again before it ends.
    EXPECT_EQ(SetV7FileReader(reader), nullptr);
    Error error;
    // The V8 factory refuses the path first and then the V7 factory asks the reader. As the path
    // is recorded once, the first attempt did not ask it.
    IDPDesignFile* design = Open(good, error);
    ASSERT_NE(design, nullptr);
    auto* models = Query<IDPModels>(design);
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->GetCount(), 1u);
    models->Release();
    design->Release();
    EXPECT_EQ(Open(bad, error), nullptr);
    EXPECT_EQ(error, 13u);
    design = Open("/built/b.dgn", error);
    ASSERT_NE(design, nullptr);
    design->Release();
    // The registered path is missing from the record, so the registry answered without the reader.
    // Both disk paths appear once, in the order in which they were opened.
    EXPECT_EQ(asked, (std::vector<std::string>{good, bad}));

    // With the reader removed the same file gives 13, and the record below stays at two entries,
    // so the old reader is not called any more.
    EXPECT_EQ(SetV7FileReader(nullptr), reader);
    EXPECT_EQ(Open(good, error), nullptr);
    EXPECT_EQ(error, 13u);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(DgnDesign, ADesignFileLoadsOnceAndListsItsModelsWhichOutliveTheRegistry) {
    Registry::Register("/built/a.dgn", Sample(), DesignVersion::V8);
    Registry::Register("/built/b.dgn", Sample(), DesignVersion::V7);

    IDPDesignFile* empty = nullptr;
    // A design file that has loaded nothing still offers its models facet, with a count of 0, so
    // index 0 is already past the end.
    ASSERT_EQ(IDPDesignFile::Create(&empty), 0u);
    auto* emptyModels = Query<IDPModels>(empty);
    ASSERT_NE(emptyModels, nullptr);
    EXPECT_EQ(emptyModels->GetCount(), 0u);
    IDPModel* model = reinterpret_cast<IDPModel*>(0x1);
    EXPECT_EQ(emptyModels->GetModel(0, &model), 87u);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(empty->LoadV8(nullptr), 87u);
    EXPECT_EQ(empty->LoadV7(nullptr), 87u);
    emptyModels->Release();
    empty->Release();

    for (const char* path : {"/built/a.dgn", "/built/b.dgn"}) {
        Error error;
        IDPDesignFile* design = Open(path, error);
        ASSERT_NE(design, nullptr) << path;
        EXPECT_EQ(error, 0u);
        IDPString* name = IDPString::CreateA(path);
        IDPFile* again = nullptr;
        IDPFile7* again7 = nullptr;
        // Both factories are tried and the version decides which one answers: again for a.dgn,
        // again7 for b.dgn. The other pointer stays null and picks the matching load call below.
        IDPFile::CreateFromFile(name, &again);
        IDPFile7::CreateFromFile(name, &again7);
        ASSERT_TRUE(again || again7);
        // Already loaded.
        EXPECT_EQ(again ? design->LoadV8(again) : design->LoadV7(again7), 183u) << path;
        if (again) again->Release();
        if (again7) again7->Release();
        name->Release();

        Registry::Unregister(path); // the design file holds what it loaded
        auto* models = Query<IDPModels>(design);
        ASSERT_NE(models, nullptr);
        EXPECT_EQ(models->GetCount(), 1u);
        ASSERT_EQ(models->GetModel(0, &model), 0u);
        auto* model2 = Query<IDPModel2>(model);
        ASSERT_NE(model2, nullptr);
        EXPECT_EQ(model2->GetBackgroundColor(), 0x00102030u);
        model2->Release();
        model->Release();
        // The design has one model, so index 1 is refused, and model, which still holds the
        // released address, must be set to null.
        EXPECT_EQ(models->GetModel(1, &model), 87u);
        EXPECT_EQ(model, nullptr);
        models->Release();
        design->Release();
    }
}

TEST_F(DgnDesign, AModelGivesItsListsModeBackgroundAndElementsById) {
    auto design = Sample();
    // Unlike the plain pointer from Model(0), the result of the query carries a reference, which
    // is released at the end of the test.
    auto* model = Query<IDPModel>(design->Model(0));

    // The walk: each list from the start, current element until the end, then none.
    const std::vector<uint64_t> expected[2] = {{10, 20, 30}, {40}};
    for (int which : {0, 1}) {
        IDPElementList* list = nullptr;
        ASSERT_EQ(model->GetElementList(which, &list), 0u);
        std::vector<uint64_t> ids;
        // The first pass leaves the list at its end, so the second one works just if GoFirst
        // really resets the position. ids is cleared to keep the passes apart.
        for (int pass = 0; pass < 2; ++pass) { // a second walk starts over
            ids.clear();
            EXPECT_EQ(list->GoFirst(0), 0u);
            // The walk stays at the top level: list 0 gives 10, 20 and 30, and the components of
            // 20 do not appear in it.
            for (; !list->IsAtEnd(); list->GoNext(0)) {
                IDPElement* element = nullptr;
                ASSERT_EQ(list->GetCurrent(&element), 0u);
                ids.push_back(element->GetId());
                element->Release();
            }
            EXPECT_EQ(ids, expected[which]);
        }
        IDPElement* none = reinterpret_cast<IDPElement*>(0x1);
        // At the end GetCurrent answers 1168 and clears its pointer, and a further GoNext is
        // refused with 1168 too.
        EXPECT_EQ(list->GetCurrent(&none), 1168u);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(list->GoNext(0), 1168u);
        list->Release();
    }
    IDPElementList* list = reinterpret_cast<IDPElementList*>(0x1);
    EXPECT_EQ(model->GetElementList(2, &list), 87u);
    EXPECT_EQ(list, nullptr);

    EXPECT_EQ(model->GetMode(), 0);
    model->SetMode(2);
    EXPECT_EQ(model->GetMode(), 2);

    // By id: top level, components depth first, list 1; the first in that order wins.
    struct Case {
        uint64_t id;
        uint32_t code;
        int type;
    } cases[] = {{10, 0, 3}, {20, 0, 12}, {22, 0, 12}, {23, 0, 3}, {30, 0, 3}, {40, 0, 3}, {31, 1168, 0}, {0, 1168, 0}};
    // Ids 20 and 22 must come back as type 12, 23 is found two levels down inside 22, and 31 and 0
    // belong to no element. Both elements with id 30 have type 3, so this loop cannot tell which
    // was found; the pointers are compared below.
    for (const Case& c : cases) {
        IDPElement* element = reinterpret_cast<IDPElement*>(0x1);
        EXPECT_EQ(model->GetElementById(c.id, &element), c.code) << c.id;
        if (c.code != 0) {
            EXPECT_EQ(element, nullptr);
            continue;
        }
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetId(), c.id);
        EXPECT_EQ(element->GetType(), c.type);
        IDPModel* owner = nullptr;
        EXPECT_EQ(element->GetModel(&owner), 0u);
        // The element answers the very model it was built with, and the reference it added for the
        // caller is released here.
        EXPECT_EQ(owner, model);
        owner->Release();
        element->Release();
    }
    IDPElement* thirty = nullptr;
    model->GetElementById(30, &thirty);
    IDPElement* component = nullptr;
    ASSERT_EQ(model->GetElementById(23, &component), 0u);
    EXPECT_EQ(thirty->GetType(), 3);
    // Id 30 is the component inside 22 (found first), not the top-level element after 20.
    IDPElementList* top = nullptr;
    model->GetElementList(0, &top);
    top->GoFirst(0);
    // Two steps from 10 pass over 20 and reach the top-level 30.
    top->GoNext(0);
    top->GoNext(0);
    IDPElement* topThirty = nullptr;
    top->GetCurrent(&topThirty);
    // Id and type are equal for the two, so just their addresses show that the search went into
    // the components of 20 before it came to the next top-level element.
    EXPECT_NE(thirty, topThirty);
    topThirty->Release();
    top->Release();
    thirty->Release();
    component->Release();

    // Background through IDPModel2; a model without it still answers IDPModel.
    auto* model2 = Query<IDPModel2>(model);
    ASSERT_NE(model2, nullptr);
    EXPECT_EQ(model2->GetBackgroundColor(), 0x00102030u);
    model2->Release();
    // This takes effect on a model already handed out: the pointer obtained earlier now refuses
    // IDPModel2, while IDPModel still leads back to the same object.
    design->WithholdModel2(0);
    EXPECT_EQ(Query<IDPModel2>(model), nullptr);
    auto* plain = Query<IDPModel>(model);
    EXPECT_EQ(plain, model);
    plain->Release();
    model->Release();
}

TEST_F(DgnDesign, TheFileObjectGivesItsTables) {
    auto design = Sample();
    IDPFileObject* file = nullptr;
    ASSERT_EQ(design->Model(0)->GetFileObject(&file), 0u);
    ASSERT_NE(file, nullptr);

    IDPColorTable* colors = nullptr;
    ASSERT_EQ(file->GetColorTable(&colors), 0u);
    ASSERT_EQ(colors->GetCount(), 3u);
    uint8_t entries[16];
    // Three entries of four bytes fill 12 of the 16, so the mark 0xEE shows whether a refused call
    // writes anything and whether a successful one writes past byte 11.
    std::fill(std::begin(entries), std::end(entries), uint8_t{0xEE});
    // Asking for four of three entries is refused as a whole, not answered with the three there
    // are.
    EXPECT_EQ(colors->GetEntries(4, entries), 87u);
    EXPECT_EQ(entries[0], 0xEE); // nothing copied
    ASSERT_EQ(colors->GetEntries(3, entries), 0u);
    const uint8_t want[] = {255, 0, 0, 0, 0, 255, 0, 1, 1, 2, 3, 4};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), entries));
    EXPECT_EQ(entries[12], 0xEE);
    uint8_t one[4];
    EXPECT_EQ(colors->GetEntry(2, one), 0u);
    // Entry 2 is {1, 2, 3, 4}, so its fourth byte is 4.
    EXPECT_EQ(one[3], 4);
    EXPECT_EQ(colors->GetEntry(3, one), 87u);
    colors->Release();

    auto* levels = Query<IDPLevelTable>(file);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->GetLevelCount(), 2u);
    IDPLevel* level = nullptr;
    // FindLevel goes by the level's number and GetLevel by its position: number 7 is at index 1,
    // and index 0 below is number 1.
    ASSERT_EQ(levels->FindLevel(7, &level), 0u);
    IDPString* name = nullptr;
    EXPECT_EQ(level->GetName(&name), 0u);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->IsUnicode());
    EXPECT_EQ(std::u16string(name->GetW()), u"Wänd");
    EXPECT_EQ(level->GetColor(), 3);
    name->Release();
    level->Release();
    ASSERT_EQ(levels->GetLevel(0, &level), 0u);
    EXPECT_EQ(level->GetNumber(), 1);
    EXPECT_EQ(level->GetWeight(), 2);
    // A level without a name is no error: the call succeeds and sets the pointer to null, so
    // callers have to check the pointer and not just the code.
    EXPECT_EQ(level->GetName(&name), 0u);
    EXPECT_EQ(name, nullptr);
    level->Release();
    EXPECT_EQ(levels->GetLevel(2, &level), 87u);
    // No level has number 8, so the search answers 1168, where a position past the end answers 87.
    // Either way the caller must not be left with the level released above.
    EXPECT_EQ(levels->FindLevel(8, &level), 1168u);
    EXPECT_EQ(level, nullptr);
    levels->Release();

    auto* styles = Query<IDPLineStyleTable>(file);
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->GetStyleCount(), 2u);
    int32_t number = 0;
    ASSERT_EQ(styles->GetStyle(0, number, &name), 0u);
    EXPECT_EQ(number, 0x2A);
    EXPECT_STREQ(name->GetA(), "Dashed");
    name->Release();
    ASSERT_EQ(styles->GetStyle(1, number, &name), 0u);
    EXPECT_EQ(number, 9);
    // The second style was built with an empty Ref, and like an unnamed level it succeeds with a
    // null name.
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(styles->GetStyle(2, number, &name), 87u);
    styles->Release();

    auto* fonts = Query<IDPFontsTable>(file);
    auto* dims = Query<IDPDimStyleTable>(file);
    auto* texts = Query<IDPTextStyleTable>(file);
    ASSERT_TRUE(fonts && dims && texts);
    // The counts are unsigned, so a sum of 0 covers all three empty tables in one check.
    EXPECT_EQ(fonts->GetFontCount() + dims->GetDimStyleCount() + texts->GetTextStyleCount(), 0u);
    fonts->Release();
    dims->Release();
    texts->Release();
    file->Release();

    // A design without a colour table.
    FileTables bare;
    bare.hasColorTable = false;
    auto plain = Design::Create(std::move(bare));
    colors = reinterpret_cast<IDPColorTable*>(0x1);
    // A table left out of the design is told apart from an empty one: the call answers 1168 and
    // gives no object.
    EXPECT_EQ(plain->FileObject()->GetColorTable(&colors), 1168u);
    EXPECT_EQ(colors, nullptr);
}

TEST_F(DgnDesign, TheSharedCellListFindsWalksAndBindsToAModel) {
    auto design = Sample();
    auto* cells = Query<IDPSharedCellList>(design->FileObject());
    ASSERT_NE(cells, nullptr);

    // The names are created in the table and owned by it; each is released at the end of its
    // round, after the failure messages have used it.
    struct Case {
        IDPString* name;
        uint32_t code;
        uint64_t id;
    } cases[] = {
        {IDPString::CreateA("DOOR"), 0, 100},
        {IDPString::CreateW(u"DOOR", 4), 0, 100}, // wide and narrow compare by character
        {IDPString::CreateA("WIN"), 0, 101},
        {IDPString::CreateA("door"), 1168, 0},
        {IDPString::CreateA(""), 1168, 0},
    };
    // The comparison is case-sensitive, so "door" does not find "DOOR", and an empty name finds
    // nothing.
    for (const Case& c : cases) {
        IDPElement* definition = reinterpret_cast<IDPElement*>(0x1);
        EXPECT_EQ(cells->FindDefinition(c.name, &definition), c.code) << c.name->GetA();
        EXPECT_EQ(definition ? definition->GetId() : 0, c.id) << c.name->GetA();
        if (definition) definition->Release();
        c.name->Release();
    }

    IDPElementList* list = nullptr;
    ASSERT_EQ(cells->GetList(&list), 0u);
    std::vector<uint64_t> ids;
    for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0)) {
        IDPElement* element = nullptr;
        list->GetCurrent(&element);
        ids.push_back(element->GetId());
        element->Release();
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{100, 101}));

    // Bound, the list holds a reference to the model until unbound.
    IDPModel* model = design->Model(0);
    IDPModel* bound = reinterpret_cast<IDPModel*>(0x1);
    EXPECT_EQ(cells->GetBoundModel(&bound), 1168u);
    EXPECT_EQ(bound, nullptr);
    // A null model is refused with 87; Unbind is the way to end a binding.
    EXPECT_EQ(cells->Bind(nullptr), 87u);
    ASSERT_EQ(cells->Bind(model), 0u);
    EXPECT_EQ(cells->Bind(model), 0u); // a second bind replaces the first
    // AddRef returns the new count. It would be 4 here if the second bind had kept the reference
    // of the first.
    EXPECT_EQ(model->AddRef(), 3);     // the design's, the bind's, this one
    model->Release();
    ASSERT_EQ(cells->GetBoundModel(&bound), 0u);
    EXPECT_EQ(bound, model);
    bound->Release();
    EXPECT_EQ(cells->Unbind(), 0u);
    // Back to the design's reference and this one, so Unbind gave its own back.
    EXPECT_EQ(model->AddRef(), 2);
    model->Release();
    // With nothing bound any more, Unbind still answers 0, so callers need not know whether a
    // model is bound.
    EXPECT_EQ(cells->Unbind(), 0u);

    // The list walked keeps its definitions after the design goes.
    cells->Release();
    // The cells facet was released just before, so after this the list is the last holder of
    // anything from the design.
    design.reset();
    Ledger::FreeReleased();
    // The eight elements of the model are gone, and the definitions 100 and 101 remain because the
    // list holds them. FreeReleased has to run first, since in poison mode released objects wait
    // for it.
    EXPECT_EQ(Ledger::Live("TestElement"), 2);
    list->GoFirst(0);
    IDPElement* first = nullptr;
    EXPECT_EQ(list->GetCurrent(&first), 0u);
    EXPECT_EQ(first->GetId(), 100u);
    first->Release();
    list->Release();
}

} // namespace

namespace {

TEST_F(DgnDesign, FreeingTheDeadFreesWhatTheyHeldDownTheWholeChain) {
    // A design file holding a design holding models, elements and levels holding names: in poison
    // mode each release leaves the holder dead with its references, until freed.
    Registry::Register("/built/a.dgn", Sample(), DesignVersion::V8);
    Error error;
    IDPDesignFile* design = Open("/built/a.dgn", error);
    ASSERT_NE(design, nullptr);
    // Now the design file is the last holder of the design, so its release below starts the whole
    // chain.
    Registry::Clear();
    // Taken before the release as the number to compare with. The check that it is above 0 keeps
    // the comparison from passing with no strings at all.
    const long strings = Ledger::Live("IDPString");
    EXPECT_GT(strings, 0);
    design->Release();
    EXPECT_EQ(Ledger::Live("IDPString"), strings); // held by the dead
    // Freeing a dead holder drops its references, which can make further objects dead in turn. One
    // call must go on until none are left, from the design file down to the names, or the report
    // below would not be empty.
    Ledger::FreeReleased();
    EXPECT_EQ(Ledger::LiveReport(), "");
}

} // namespace
