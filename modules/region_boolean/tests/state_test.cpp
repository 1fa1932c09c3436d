// The tool's state: ending a run releases the host's objects of the run and keeps the application and
// the prompt service.
#include "planefigure_state.h"
#include "zemogx_recorder.h"

#include <gtest/gtest.h>

namespace {

using namespace regionbool;

// Each recorder starts with one reference of its own, so its count shows whether a state member
// still holds it.
TEST(RegionToolState, ReleaseAllKeepsOnlyTheApplicationAndThePromptService) {
    IApplicationRecorder app;
    IGraphicRecorder first, second, scratch;
    DrawingsRecorder drawings;
    IDrawingRecorder drawing;
    GraphicsRecorder graphics;
    ViewsRecorder views;
    ViewRecorder view;
    VerticesRecorder vertices;
    PickResultRecorder hits;
    PickEntryRecorder hit;
    IGraphicRecorder prompts;
    {
        // The states live in an inner block so that they are destroyed before the recorders they
        // point to, and the counts can still be read afterwards.
        PlaneFigureState figure;
        ToolState tool;
        // These defaults must be read before anything is assigned.
        EXPECT_EQ(figure.ConnectionId, -1);
        EXPECT_EQ(figure.ToolMode, -1);
        EXPECT_EQ(tool.PickState, 0);
        tool.HostApp = &app;
        figure.ToolEvents = static_cast<IGraphic*>(&prompts);
        figure.FirstGraphic = &first;
        figure.SecondGraphic = &second;
        tool.CurGraphic = &scratch;
        tool.HostDrawings = &drawings;
        tool.ActiveDrawing = &drawing;
        tool.DrawingGraphics = &graphics;
        tool.DrawingViews = &views;
        tool.ActiveView = &view;
        tool.CurVertices = &vertices;
        tool.PickHits = &hits;
        tool.PickHit = &hit;
        ReleaseAll(figure, tool);
        // A count of 2 here would mean a member kept its reference, and 0 that it was released
        // twice.
        for (gx::ole::RecorderBase* r : std::initializer_list<gx::ole::RecorderBase*>{
                 &first, &second, &scratch, &drawings, &drawing, &graphics, &views, &view, &vertices, &hits, &hit})
            EXPECT_EQ(r->m_refs, 1u); // back to the one reference it was made with
        // Two is the recorder's own reference plus the one its member still holds after
        // ReleaseAll.
        EXPECT_EQ(app.m_refs, 2u);
        EXPECT_EQ(prompts.m_refs, 2u);
    }
    // Destroying the states gives back the last held reference, taking each count from 2 to 1.
    EXPECT_EQ(app.m_refs, 1u);
    EXPECT_EQ(prompts.m_refs, 1u);
}

} // namespace
