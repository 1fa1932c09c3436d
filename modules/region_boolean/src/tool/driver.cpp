#include "driver.h"

#include "boolean.h"
#include "localtext.h"
#include "resultgraphic.h"

#include "windows.h"

#include <span>
#include <vector>

namespace regionbool {

namespace {

// The failure endings' texts (the drawing stays as it was).
constexpr const char16_t* kTraceFailedText =
    u"The outline of the result could not be traced along these contours. The operation is discarded.";
constexpr const char16_t* kEmptyResultText =
    u"The result of the operation would hold no area. The operation is discarded.";
constexpr const char16_t* kDrawingRefusedText =
    u"The drawing did not take the result graphics. The operation is discarded.";

class Run {
public:
    Run(PlaneFigureState& figure, ToolState& tool) : m_figure(figure), m_tool(tool) {}

    bool Operate();

private:
    void Refuse(int32_t textId) { Tell(LoadLocalText(textId)); }
    void Tell(const std::u16string& text) {
        MessageBeep(MB_OK);
        const std::u16string caption = LoadLocalText(kTextCaption);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
    }
    HRESULT MakeGraphics(const std::vector<ResultGroup>& groups);
    HRESULT RecordUndo();
    // Names the results and deletes the sources in the open record; `named` tells whether any call
    // put something into it.
    HRESULT FillRecord(UndoRecord* record, bool& named);
    bool Succeed();
    bool Fail();

    PlaneFigureState& m_figure;
    ToolState& m_tool;
    std::vector<CComPtr<IGraphic>> m_made; // the graphics this run made, removed again on failure
};

HRESULT Run::MakeGraphics(const std::vector<ResultGroup>& groups) {
    for (const ResultGroup& g : groups) {
        CComPtr<IGraphic> made;
        const HRESULT hr = g.Island ? BuildIslandGraphic(m_figure, m_tool, g.Loops.front(), made)
                                    : BuildResultGraphic(m_figure, m_tool, g.Loops, made);
        if (made) m_made.push_back(made);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT Run::RecordUndo() {
    const std::u16string name = LoadLocalText(m_figure.ToolMode == 0   ? kTextUndoAdd
                                              : m_figure.ToolMode == 1 ? kTextUndoSubtract
                                                                       : kTextUndoIntersect);
    CComBSTR menuText(name.c_str());
    CComPtr<UndoRecord> record;
    HRESULT hr = m_tool.ActiveDrawing->AddUndoRecord(menuText, &record);
    if (FAILED(hr)) return hr;
    bool named = false;
    hr = FillRecord(record, named);
    const HRESULT closed = record->Close();
    if (SUCCEEDED(hr)) return closed;
    // A record that could not be filled is taken back whole once it named a graphic (its step is
    // then the last one): its undo brings back a source it deleted already. The failure ending's
    // changes that follow forget the undone step.
    if (SUCCEEDED(closed) && named) {
        CComVariant once(LONG(1));
        ZEMO_BOOL undone = VARIANT_FALSE;
        m_tool.ActiveDrawing->Undo(&once, &undone);
    }
    return hr;
}

HRESULT Run::FillRecord(UndoRecord* record, bool& named) {
    // The results go on the first graphic's layer; a graphic the host drew on no layer (its own line
    // and circle tools do) leaves them on the layer they were made on.
    CComPtr<Layer> layer;
    if (FAILED(m_figure.FirstGraphic->get_Layer(&layer))) layer.Release();
    HRESULT hr = S_OK;
    for (const int32_t id : m_figure.CreatedIds) {
        CComPtr<IGraphic> created;
        if (SUCCEEDED(hr)) hr = m_tool.DrawingGraphics->GraphicFromID(id, &created);
        CComVariant onLayer(static_cast<IDispatch*>(layer.p));
        if (SUCCEEDED(hr) && layer) hr = created->put_Layer(&onLayer);
        if (SUCCEEDED(hr)) hr = record->AddGraphic(created);
        named = named || SUCCEEDED(hr);
    }
    // Every operation deletes its sources inside its record, so that the record's one step takes the
    // results out and brings the sources back in place. Naming them as added and deleting them after
    // the record would leave the deletions steps of their own, and undoing the record would then take
    // the sources out as added graphics.
    if (SUCCEEDED(hr)) hr = record->DeleteGraphic(m_figure.FirstGraphic);
    named = named || SUCCEEDED(hr);
    if (SUCCEEDED(hr)) hr = record->DeleteGraphic(m_figure.SecondGraphic);
    return hr;
}

bool Run::Succeed() {
    if (m_tool.ActiveView) m_tool.ActiveView->Refresh();
    ReleaseAll(m_figure, m_tool);
    return true;
}

// The failure ending: the graphics made so far go again, the sources stay as they were, with the
// first one's colours restored and the second one unselected.
bool Run::Fail() {
    for (CComPtr<IGraphic>& made : m_made) {
        CComVariant which(static_cast<IDispatch*>(made.p));
        CComPtr<IGraphic> removed;
        if (!m_tool.DrawingGraphics || FAILED(m_tool.DrawingGraphics->Remove(&which, &removed)))
            made->put_Deleted(VARIANT_TRUE);
    }
    m_made.clear();
    m_figure.CreatedIds.clear();
    m_figure.CreatedCount = 0;
    if (m_figure.FirstGraphic) {
        SetGraphicProperty(m_figure.FirstGraphic, u"PenColor", CComVariant(LONG(m_figure.SavedPenColor)));
        SetGraphicProperty(m_figure.FirstGraphic, u"BrushColor", CComVariant(LONG(m_figure.SavedBrushColor)));
    }
    if (m_figure.SecondGraphic) SetGraphicProperty(m_figure.SecondGraphic, u"Selected", CComVariant(false));
    if (m_tool.ActiveView) m_tool.ActiveView->Refresh();
    ReleaseAll(m_figure, m_tool);
    return false;
}

bool Run::Operate() {
    m_figure.Tables.Reset();
    m_figure.CreatedIds.clear();
    m_figure.CreatedCount = 0;
    static const char16_t* const kNames[] = {u"Add", u"Subtract", u"Intersect"};
    if (m_figure.ToolMode < 0 || m_figure.ToolMode > 2) return Fail();
    m_tool.OperationName = kNames[m_figure.ToolMode];
    if (m_figure.PlanesDiffer) {
        Refuse(kTextPlanesDiffer);
        return Fail();
    }
    if (!m_figure.FirstGraphic || !m_figure.SecondGraphic || !m_tool.ActiveDrawing || !m_tool.DrawingGraphics)
        return Fail();
    m_figure.FirstHoles.resize(size_t(std::max(0, m_figure.FirstHoleCount)));
    m_figure.SecondHoles.resize(size_t(std::max(0, m_figure.SecondHoleCount)));
    const BooleanResult result =
        BooleanGeometry(BooleanOp(m_figure.ToolMode), {m_figure.FirstOuter, m_figure.FirstHoles},
                        {m_figure.SecondOuter, m_figure.SecondHoles}, m_tool.Epsilon, m_figure.Tables);
    if (result.End == BooleanEnd::Refused) {
        Refuse(kTextNoOverlap);
        return Fail();
    }
    // A run that changes nothing says why.
    if (result.End == BooleanEnd::Empty) {
        Tell(kEmptyResultText);
        return Fail();
    }
    if (result.End != BooleanEnd::Done) {
        Tell(kTraceFailedText);
        return Fail();
    }
    if (FAILED(MakeGraphics(result.Groups)) || FAILED(RecordUndo())) {
        Tell(kDrawingRefusedText);
        return Fail();
    }
    return Succeed();
}

} // namespace

bool RunBoolean(PlaneFigureState& figure, ToolState& tool) { return Run(figure, tool).Operate(); }

} // namespace regionbool
