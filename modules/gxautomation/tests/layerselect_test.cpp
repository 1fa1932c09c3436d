// A layer's Select and Unselect through GxAutomation.so, as a client drives it: the host application
// hears once per call that the selection changed.
#include "tablestest.h"

#include <hostapp.h>

#include <algorithm>

namespace layerselect_test {

class LayerSelect : public ClientAppTest {};

TEST_F(LayerSelect, TheHostHearsOnceACall) {
    IDrawing* drawing = nullptr;
    DrawingStruct* host = nullptr;
    tablestest::AddDrawing(app_object_, &drawing, &host);
    ASSERT_NE(drawing, nullptr);
    const TableEntry walls = LayerNew(host, "Walls", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
    GraphicStruct* root = DrawingRecCurrentRoot(host);
    std::vector<GraphicStruct*> graphics;
    // Graphics 0 and 2 go on Walls and graphic 1 on layer 1, so the middle one shows whether a
    // call reaches past its own layer; it must stay at 0 in both passes.
    for (int i = 0; i < 3; ++i) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        GraphicSetLayer(g, i == 1 ? 1 : walls);
        GraphicAdd(root, g);
        graphics.push_back(g);
    }
    VARIANT name = tablestest::BstrArg("Walls");
    IDispatch* layer = Obj(Obj(drawing, u"Layers"), u"Item", {name});
    VariantClear(&name);
    ASSERT_NE(layer, nullptr);
    // Select runs before Unselect, so that the second pass starts from selected graphics and a
    // result of 0 means something was cleared.
    for (auto [member, selected] : {std::pair{u"Select", 1}, std::pair{u"Unselect", 0}}) {
        HostClearSlotCalls();
        EXPECT_EQ(ScriptCode(Get(layer, member)), S_OK);
        const auto calls = HostSlotCalls();
        // Two graphics change state in a pass, yet slot 46 must be called once: the count is per
        // call, not per graphic. Calls to other slots are left out.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const HostSlotCall& c) { return c.slot == 46; }), 1);
        EXPECT_EQ(GraphicGetSelected(graphics[0]), selected);
        EXPECT_EQ(GraphicGetSelected(graphics[1]), 0);
        EXPECT_EQ(GraphicGetSelected(graphics[2]), selected);
    }
    drawing->Release();
}

} // namespace layerselect_test
