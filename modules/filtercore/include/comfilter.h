// The filter context: one host application and drawing, with what translators ask for again and again
// (tables, space roots, registered graphic classes, INI file, linear units, progress meter).
#pragma once

#include "progressmeter.h"

#include <afx.h>
#include <afxcoll.h>
#include <coredb.h>

class CLayer3D;

class CComFilter {
public:
    // Number of entries of the regen-method table.
    static constexpr int kRegenMethodCount = 55;

    // `title` is the text the progress meter shows (translators pass the file name).
    CComFilter(AppStruct* app, DrawingStruct* drawing, const char* title);
    virtual ~CComFilter();

    CComFilter(const CComFilter&) = delete;
    CComFilter& operator=(const CComFilter&) = delete;

    virtual AppStruct* GetApp() { return m_app; }
    virtual DrawingStruct* GetDrawing() { return m_drawing; }

    const CString& GetIniFileName() const { return m_iniFileName; }
    COLORREF GetModelBackground();

    // Host regen-method ids of the registered graphic classes, by the index of their name (see
    // comfilter.cpp); entries 3, 24 and 25 are all "KVW30CURVE".
    const int* GetRegenMethods() const { return m_regenMethods; }
    int RegenIdDoubleLine() const { return m_regenMethods[1]; }
    int RegenIdPolyline() const { return m_regenMethods[28]; }
    int RegenIdWall() const { return m_regenMethods[31]; }
    int RegenIdRegion() const { return m_regenMethods[34]; }

    GraphicStruct* GetModelRoot() const { return m_modelRoot; }
    GraphicStruct* GetPaperRoot() const { return m_paperRoot; }
    void SetModelRoot(GraphicStruct* root) { m_modelRoot = root; }
    void SetPaperRoot(GraphicStruct* root) { m_paperRoot = root; }

    TableStruct* GetBlocks() const { return m_blocks; }
    TableStruct* GetLayerTable() const { return m_layers; }
    TableStruct* GetViewTable() const { return m_views; }
    TableStruct* GetLineStyleTable() const { return m_lineStyles; }
    TableStruct* GetBrushStyleTable() const { return m_brushStyles; }

    // The name of the drawing's layer `layerId`.
    void GetLayerName(TableEntry layerId, CString& name);
    // The name of an entry of the view table.
    void GetViewName(TableEntry entry, CString& name) const;
    // Walk the view table on the table's own cursor: each stores the current entry and answers true
    // when there is none (the end).
    bool FirstView(TableEntry& entry);
    bool NextView(TableEntry& entry);
    // Walk the layer table with the cursor kept in `layer`, reading each entry into it (ReadLayer);
    // false when there is no (further) layer.
    bool FirstLayer(CLayer3D& layer);
    bool NextLayer(CLayer3D& layer);
    // Puts the name and visible flag of layer `entry` into `layer`; false for entry 0.
    bool ReadLayer(TableEntry entry, CLayer3D& layer);

    // The drawing's unit name (drawing variable 20531); empty without a variable table.
    CString GetUnitName();
    // Names of the host's linear units, in host table order.
    const CStringArray& GetLinearUnitNames() const { return m_linearUnitNames; }

    CProgressMeter* GetMeter() { return &m_meter; }

protected:
    void InitRegenMethods(AppStruct* app);

private:
    AppStruct* m_app;
    DrawingStruct* m_drawing;
    TableStruct* m_views = nullptr;
    TableStruct* m_blocks = nullptr;
    TableStruct* m_layers = nullptr;
    TableStruct* m_lineStyles = nullptr;
    TableStruct* m_brushStyles = nullptr;
    GraphicStruct* m_modelRoot = nullptr;
    GraphicStruct* m_paperRoot = nullptr;
    int m_regenMethods[kRegenMethodCount] = {};
    CString m_iniFileName;
    CProgressMeter m_meter;
    CStringArray m_linearUnitNames;
};
