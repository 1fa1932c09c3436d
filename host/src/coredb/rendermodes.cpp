// The stand-in's render engines with their modes and quality levels, and the camera's centred flag
// and render modes.
#include "records.h"

#include <cstring>

namespace rendermodes {

// Answers which render engine offers which mode, at which quality levels and under what name, and
// reads and writes the render settings kept on a camera. The engine table is fixed, and the
// support, name and default-engine queries go through one lookup over it, while quality depends on
// the mode alone. An application's table of engines is filled from the same data on first request.
// The two camera forms, render modes and render types, are views of one stored field, so a write
// through either shows in the other.
struct EngineMode {
    LONG mode;
    const char* name;
};
struct Engine {
    LONG id;
    const char* name;
    std::vector<EngineMode> modes;
};

// The stand-in's engines: two named as the renderers whose names the palette shortens, and its own
// (whose one mode has the engine's name).
const std::vector<Engine>& Engines() {
    // Built once, on the first call. The order matters: the default engine for a mode is the first
    // one here that lists it.
    static const std::vector<Engine> engines = {
        {1, "OpenGL", {{0, "Wireframe"}, {1, "Hidden Line"}, {2, "Flat"}, {3, "Smooth"}}},
        {2, "LightWorks", {{1, "Hidden Line"}, {3, "Smooth"}, {4, "Photo"}, {5, "Raytrace"}}},
        {3, "Renderer", {{4, "Renderer"}}},
    };
    return engines;
}

const EngineMode* FindMode(LONG engine, LONG mode) {
    for (const Engine& e : Engines())
        if (e.id == engine)
            for (const EngineMode& m : e.modes)
                if (m.mode == mode) return &m;
    return nullptr;
}

// The quality levels at which each mode may be chosen.
LONG QualityOfMode(LONG mode) {
    switch (mode) {
    case 0: return RENDER_QUALITY_DRAFT;
    case 1: return RENDER_QUALITY_DRAFT | RENDER_QUALITY_PREVIEW;
    case 2: return RENDER_QUALITY_PREVIEW;
    case 3: return RENDER_QUALITY_PREVIEW | RENDER_QUALITY_PRODUCTION;
    case 4: return RENDER_QUALITY_PRODUCTION | RENDER_QUALITY_PHOTO;
    case 5: return RENDER_QUALITY_PHOTO;
    default: return 0;
    }
}

} // namespace rendermodes


TableStruct* hostdb::AppRenderEngines(AppStruct* app) {
    if (!app) return nullptr;
    // Filled on the first request only; later calls return the same table. Entries take the
    // engine's own id, which is what the mode queries expect.
    if (!app->renderEngines) {
        app->renderEngines = NewTable(TableKind::RenderEngines, app, nullptr);
        for (const rendermodes::Engine& e : rendermodes::Engines())
            AddEntry(app->renderEngines, e.name, nullptr, e.id);
    }
    return app->renderEngines;
}

extern "C" {

// The engine a mode takes by default: the first that has it (the stand-in's own for another mode).
LONG RenderQualityGetDefaultTypeByMode(LONG mode) {
    // Table order decides ties: mode 3 is in engines 1 and 2 and gives 1, while mode 4 is in 2 and
    // 3 and gives 2.
    for (const rendermodes::Engine& e : rendermodes::Engines())
        if (rendermodes::FindMode(e.id, mode)) return e.id;
    return 3;
}

BOOL RenderSupportMode(LONG engine, LONG mode) {
    return rendermodes::FindMode(engine, mode) ? TRUE : FALSE;
}

BOOL RenderQualityIsModeEnable(LONG mode, LONG quality) {
    // One shared bit is enough, so a mask of several levels passes if the mode suits one of them.
    // An unknown mode has mask 0 and is refused at every level.
    return (rendermodes::QualityOfMode(mode) & quality) ? TRUE : FALSE;
}

int GetRenderModeNameFromID(LONG engine, LONG mode, char* buf, int size) {
    const rendermodes::EngineMode* m = rendermodes::FindMode(engine, mode);
    return hostdb::CopyText(m ? m->name : "", buf, size);
}

double CameraGetUpX(const CameraStruct* camera) {
    return camera ? camera->up[0] : 0.0;
}
double CameraGetUpY(const CameraStruct* camera) {
    return camera ? camera->up[1] : 0.0;
}
double CameraGetUpZ(const CameraStruct* camera) {
    return camera ? camera->up[2] : 0.0;
}

int CameraIsCentered(const CameraStruct* camera) {
    return camera ? camera->centered : 0;
}

void CameraSetCentered(CameraStruct* camera, int centered) {
    if (camera) camera->centered = centered ? 1 : 0;
}

void CameraGetRenderModes(const CameraStruct* camera, CameraRenderModes* modes) {
    // A null camera still writes the caller's struct, with zeroed modes.
    if (modes) *modes = camera ? camera->renderModes : CameraRenderModes{};
}

void CameraSetRenderModes(CameraStruct* camera, const CameraRenderModes* modes) {
    if (camera && modes) camera->renderModes = *modes;
}

} // extern "C"

void CameraGetRenderTypes(const CameraStruct* camera, CameraRenderTypes* types) {
    if (!types) return;
    *types = CameraRenderTypes{};
    if (!camera) return;
    const CameraRenderModes& m = camera->renderModes;
    // Each word packs two settings, draft in the low byte and quality in the high byte: engines
    // 0x0201 reads as draft type 1 and quality type 2.
    types->draftType = m.engines & 0xFF;
    types->qualityType = (m.engines >> 8) & 0xFF;
    types->draftMode = m.modes & 0xFF;
    types->qualityMode = (m.modes >> 8) & 0xFF;
    types->hiddenLineType = m.hiddenLineEngine;
    types->hiddenLineMode = m.hiddenLineMode;
}

void CameraSetRenderTypes(CameraStruct* camera, const CameraRenderTypes* types) {
    if (!camera || !types) return;
    CameraRenderModes& m = camera->renderModes;
    // Masking before the shift keeps an oversized value out of the other half. Draft 1 and quality
    // 2 give 0x0201; a draft of 0x102 is stored as 0x02.
    m.engines = static_cast<WORD>((types->draftType & 0xFF) | ((types->qualityType & 0xFF) << 8));
    m.modes = static_cast<WORD>((types->draftMode & 0xFF) | ((types->qualityMode & 0xFF) << 8));
    m.hiddenLineEngine = types->hiddenLineType;
    m.hiddenLineMode = types->hiddenLineMode;
}
