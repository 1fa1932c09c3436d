// The palette windows around a table change heard by the manager: property editing ends before the
// change (and, for the layer-set table, the property list is cleared), and the layer-set list is
// refilled after it, by the phase the notification's flags mark.
#include "nobjmanager.h"
#include "notifysinks.h"
#include "palettetable.h"

#include <hostfixture.h>

#include <memory>
#include <string>
#include <vector>

namespace tablephasestest {

// A shown palette that writes down what the manager asks of it.
class RecordingPalette : public CPaletteWindowBase {
public:
    RecordingPalette() { GetPaletteTable().Add(this); }
    ~RecordingPalette() override { GetPaletteTable().Remove(this); }
    void EndPropertyEditing() override { log += "end "; }
    void SetCollection(CNObjDwg* c) override { collection = c; }
    CNObjDwg* GetCollection() const override { return collection; }
    BOOL IsPaletteVisible() const override { return TRUE; }
    void RefreshFromSelection() override {}
    void ClearPropertyList() override { log += "clear "; }
    void RefillList() override { log += "refill "; }

    std::string log;
    CNObjDwg* collection = nullptr;
};

class TablePhases : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        manager_ = std::make_unique<CNamedObjectsManager>();
        manager_->SetDisconnectHandler([] {});
        manager_->HookDrawing(drawing_);
    }
    void TearDown() override {
        AdviseDrawingTablesNotify(drawing_, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        AdviseDrawingNotify(drawing_, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        manager_.reset();
        DrawingTest::TearDown();
    }
    std::unique_ptr<CNamedObjectsManager> manager_;
};

TEST_F(TablePhases, PaletteWindowsBeforeAndAfterTheChange) {
    RecordingPalette palette;
    TableStruct* layerSets = LSTableGetHandle(drawing_);
    TableStruct* layers = LayerGetHandle(drawing_);
    struct Case {
        TableStruct* table;
        int code;
        int flags;
        const char* log;
    };
    const Case cases[] = {
        {layerSets, 1, 0x2, "end clear "}, {layerSets, 1, 0x4, "refill "}, {layerSets, 1, 0x6, ""},
        {layerSets, 3, 0x2, "end clear "}, {layerSets, 3, 0x4, "refill "}, {layerSets, 5, 0x2, "end clear "},
        {layerSets, 5, 0x4, "refill "},    {layerSets, 5, 0x6, "end clear refill "},
        {layers, 1, 0x2, "end "},          {layers, 1, 0x4, ""},
        {layers, 5, 0x6, "end "},
    };
    for (const Case& c : cases) {
        VARIANT object, id;
        VariantInit(&object);
        object.vt = VT_UI4;
        object.ulVal = ULONG(HostHandleToI4(c.table));
        VariantInit(&id);
        id.vt = VT_UI4;
        id.ulVal = 0x7FFF; // no entry of the table
        VARIANT* args[] = {&object, &id};
        DbNotifyRecord record{c.table, 2, args, __FILE__, __LINE__};
        palette.log.clear();
        CNamedObjectsManager::DbNotifyCallback(c.code, const_cast<SNotifySink*>(FindNotifySink(c.table)), 2, &record,
                                               c.flags);
        EXPECT_EQ(palette.log, c.log) << "code " << c.code << ", flags " << c.flags
                                      << (c.table == layers ? ", layers" : ", layer sets");
    }
}

} // namespace tablephasestest
