// The per-drawing manager: one named-object collection for every open drawing, kept in step through
// the drawing database's notifications and the host's application events, with the palette's data
// written into each drawing file on save (stream "ModelExplorerInfo", storage "ModelExplorerExtra")
// and read back on load.
#pragma once

#include "eventclient.h"
#include "nobjdwg.h"

#include <coredb.h>
#include <objidl.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Names inside a drawing file.
#define NOBJ_INFO_STREAM u"ModelExplorerInfo"
#define NOBJ_EXTRA_STORAGE u"ModelExplorerExtra"

class CNamedObjectsManager : public CEventClient {
public:
    CNamedObjectsManager();
    ~CNamedObjectsManager() override;

    // The one manager of the process (the last one made), or null.
    static CNamedObjectsManager* Get();

    // The database notifications of the application, the drawings and their tables (advised through
    // the palette's notify sinks). Answers 0.
    static int DbNotifyCallback(int code, void* sinkRecord, int argc, DbNotifyRecord* record, int flags);

    // Advises a drawing and its five tables and enters it (code 9 without the regen-method lookup).
    void HookDrawing(DrawingStruct* drawing);
    // What the disconnection from the host does (the module sets it; by default the event sink is
    // disconnected).
    void SetDisconnectHandler(std::function<void()> handler) { m_disconnect = std::move(handler); }
    void DisconnectFromHost();

    BOOL IsDeferred() const { return m_deferred; }
    void SetDeferred(BOOL deferred) { m_deferred = deferred; }
    // Deferred exactly when no palette window is visible.
    void UpdateDeferred();
    CNObjDwg* GetCollection(DrawingStruct* drawing) const;
    int GetDrawingCount() const { return int(m_drawings.size()); }

    void AddDrawing(DrawingStruct* drawing);
    void RebuildDrawing(DrawingStruct* drawing, DWORD flags);
    void RemoveDrawing(DrawingStruct* drawing);
    // A palette window that becomes visible: leaves deferred mode and brings the drawing's collection
    // up to date.
    void ShowDrawing(DrawingStruct* drawing);
    void OnGraphicAdded(DrawingStruct* drawing, GraphicStruct* graphic);
    void OnGraphicChanged(DrawingStruct* drawing, GraphicStruct* graphic);
    void OnGraphicRemoved(DrawingStruct* drawing, GraphicStruct* graphic);
    void OnTableEntryAdded(TableStruct* table, TableEntry id, int flags);
    void OnTableEntryDeleted(TableStruct* table, TableEntry id, int flags);
    void OnTableEntryChanged(TableStruct* table, TableEntry id, int flags);
    void DetachWindows(DrawingStruct* drawing);
    void AttachWindows(CNObjDwg* collection);
    // The general palette window as a child of the parent (its tree holding the templates, the layers'
    // node selected), then given the active drawing's collection; its handle, or null.
    HWND CreatePaletteWindow(HWND parent);
    // The separate palette of a kind (1 to 19), else (none could be made) the general one.
    HWND CreateSeparatePaletteWindow(HWND parent, int kind);

    // Save (code 21) and load (code 23) of the palette's data in the drawing file's root storage.
    void SaveToStorage(DrawingStruct* drawing, IStorage* root, DWORD flags, DWORD skip);
    void LoadFromStorage(DrawingStruct* drawing, IStorage* root, DWORD flags, DWORD skip);
    // The info stream: 0 when written with dirty mask 0, -1 without a collection or on failure.
    int SaveInfo(DrawingStruct* drawing, IStorage* root);
    int SaveExtras(DrawingStruct* drawing, IStorage* root);
    // The stored mask after use (non-zero asks for a rebuild), -1 without a stream or a collection, or
    // for a stream that ends early or disagrees with itself (nothing of it used).
    int LoadInfo(DrawingStruct* drawing, IStorage* root);
    int LoadExtras(DrawingStruct* drawing, IStorage* root);

    // Exit state.
    BOOL IsExitPending() const { return m_exitPending; }
    const std::vector<DrawingStruct*>& GetCloseRequests() const { return m_closeRequests; }

    // Host events the palette follows.
    void OnBeforeExit(IDispatch* application, BOOL* cancel) override;
    void OnDrawingActivate(IDispatch* drawing) override;
    void OnDrawingBeforeClose(IDispatch* drawing, BOOL* cancel) override;
    void OnWindowActivate(IDispatch* drawing, IDispatch* view, IDispatch* window) override;
    void OnWindowDeactivate(IDispatch* drawing, IDispatch* view, IDispatch* window) override;
    void OnSelectionChange(IDispatch* drawing, IDispatch* view, IDispatch* window, IDispatch* selection) override;
    void OnRunTool(IDispatch* tool) override;
    void OnViewBeforeRedraw(IDispatch* drawing, IDispatch* view) override;

private:
    int OnNotify(int code, int argc, DbNotifyRecord* record, int flags);
    void ActivateDrawing(DrawingStruct* drawing);

    std::map<DrawingStruct*, std::unique_ptr<CNObjDwg>> m_drawings;
    BOOL m_deferred = TRUE;
    BOOL m_exitPending = FALSE;
    std::vector<DrawingStruct*> m_closeRequests;
    std::function<void()> m_disconnect;
};
