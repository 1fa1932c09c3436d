// The host's DWG translator as DgnTranslator uses it (CODKV, loaded and freed per call), and the two
// small filters that move drawings through it: the load driver (a DWG or DXF drawing under a .dgn
// name, the import's fallback) and the V8 save driver, which fills a toolkit database from the drawing
// and then refuses the save, since the toolkit's own format under a .dgn name is a file no DGN reader
// opens.
#pragma once

#include "comfilter.h"

#include <afx.h>

#include <functional>

struct TkDatabase;

class CODKV {
public:
    CODKV() = default;
    virtual ~CODKV();
    CODKV(const CODKV&) = delete;
    CODKV& operator=(const CODKV&) = delete;

    // "ODREAD"(path, database, drawing, application, mode): its result, or FILTER_ERR_API when the
    // translator or its entry is missing.
    int Read(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int mode);
    // "ODWRITE"(path, database, drawing, application, argument, 0), the same way.
    int Write(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int argument,
              int reserved);

private:
    void* Entry(const char* name);
    void Free();
    HMODULE m_module = nullptr;
};

// Makes `name` the drawing's unit: a unit the host knows under its own name (any case), with its kind
// (metric or imperial); another keeps its name, and the drawing the size the host gives a unit it does
// not know.
void DgnKeepDrawingUnit(AppStruct* app, DrawingStruct* drawing, const CString& name);

class CAcImportDGN8 : public CComFilter {
public:
    // `merge`: the drawing is read into one that has its own unit, which stays.
    CAcImportDGN8(const char* path, AppStruct* app, DrawingStruct* drawing, int merge = 0);
    ~CAcImportDGN8() override;
    // Loads the file with the toolkit and hands the database to "ODREAD": its result, or the toolkit's
    // error less 31755 when the file does not load.
    int Import();
    // Why the file did not load: the toolkit's error and, for a DXF syntax error, its line; 0 when it
    // loaded.
    int GetToolkitError() const { return m_toolkitError; }
    long GetErrorLine() const { return m_errorLine; }

private:
    // The drawing's unit from the file's header ($INSUNITS), unless the import merges.
    void KeepDrawingUnit(TkDatabase* database);

    CString m_path;
    int m_merge = 0;
    int m_toolkitError = 0;
    long m_errorLine = 0;
};

class CAcExportDGN8 : public CComFilter {
public:
    CAcExportDGN8(const char* path, AppStruct* app, DrawingStruct* drawing, int writeArgument);
    ~CAcExportDGN8() override;
    // Takes the toolkit, fills a new database through "ODWRITE" and answers FILTER_ERR_VERSION without
    // writing a file; a failure before answers its code. The database is closed on every path.
    int Export();
    int GetWriteArgument() const { return m_writeArgument; }

private:
    CString m_path;
    int m_writeArgument;
};

// Test seam: called with the database "ODWRITE" filled, before the save driver closes it.
void SetV8SaveInspector(std::function<void(TkDatabase*)> inspector);
