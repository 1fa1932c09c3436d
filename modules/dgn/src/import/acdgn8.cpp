#include "import/acdgn8.h"

#include "import/dgntoolkit.h"
#include "import/toolkitreadstream.h"

#include "filtererror.h"
#include "filterentry.h"

#include "dwgdb/dwgdb.h"

#include <dwgtranslator.h>
#include <windows.h>

namespace {

std::function<void(TkDatabase*)>& Inspector() {
    static std::function<void(TkDatabase*)> inspector;
    return inspector;
}

// Closes a database on every path out of a driver.
struct DatabaseCloser {
    TkDatabase* db = nullptr;
    ~DatabaseCloser() {
        if (db) TkCloseDatabase(db);
    }
};

} // namespace

void SetV8SaveInspector(std::function<void(TkDatabase*)> inspector) {
    Inspector() = std::move(inspector);
}

CODKV::~CODKV() {
    Free();
}

void CODKV::Free() {
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
}

void* CODKV::Entry(const char* name) {
    m_module = LoadLibraryA("dwgtranslator.dll");
    if (!m_module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(m_module, name));
}

int CODKV::Read(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int mode) {
    auto read = reinterpret_cast<OdReadEntry>(Entry("ODREAD"));
    const int result = read ? read(path, database, drawing, app, mode) : FILTER_ERR_API;
    Free();
    return result;
}

int CODKV::Write(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int argument,
                 int reserved) {
    auto write = reinterpret_cast<OdWriteEntry>(Entry("ODWRITE"));
    const int result = write ? write(path, database, drawing, app, argument, reserved) : FILTER_ERR_API;
    Free();
    return result;
}

CAcImportDGN8::CAcImportDGN8(const char* path, AppStruct* app, DrawingStruct* drawing)
    : CComFilter(app, drawing, path), m_path(path) {}

CAcImportDGN8::~CAcImportDGN8() = default;

int CAcImportDGN8::Import() {
    DatabaseCloser database;
    CToolkitMeterScope meter(GetMeter());
    return FilterRunGuarded([&] {
        TkAcceptAllVersions(1);
        GetMeter()->Start(100, DgnMeterText(1105, "Loading ", GetMeter()->GetTitle()));
        TkSetLoadProgressCallback(&ToolkitProgressCallback);
        TkInstallStandardLoadCallbacks();
        database.db = TkLoadFile(m_path, 1, 0);
        if (!database.db) {
            m_toolkitError = TkLastError();
            m_errorLine = TkErrorLine();
            throw new CExceptionKvw(m_toolkitError - TOOLKIT_ERROR_BASE);
        }
        CODKV translator;
        return translator.Read(m_path, database.db, GetDrawing(), GetApp(), 10);
    });
}

CAcExportDGN8::CAcExportDGN8(const char* path, AppStruct* app, DrawingStruct* drawing, int writeArgument)
    : CComFilter(app, drawing, path), m_path(path), m_writeArgument(writeArgument) {}

CAcExportDGN8::~CAcExportDGN8() = default;

int CAcExportDGN8::Export() {
    DatabaseCloser database;
    CToolkitMeterScope meter(GetMeter());
    return FilterRunGuarded([&] {
        if (const int error = DgnToolkitHoldForSaves()) throw new CExceptionKvw(error);
        const CString text = DgnMeterText(1104, "Saving ", GetMeter()->GetTitle());
        TkSetOptionWord(0);
        database.db = TkNewDatabase(nullptr, nullptr, 0, 7);
        if (!database.db) throw new CExceptionKvw(TkLastError() - TOOLKIT_ERROR_BASE);
        CODKV translator;
        const int filled = translator.Write(m_path, database.db, GetDrawing(), GetApp(), m_writeArgument, 0);
        if (filled < 0) return filled;
        GetMeter()->Start(100, text);
        if (Inspector()) Inspector()(database.db);
        // The toolkit writes its own drawing format only, which no DGN reader opens: no file.
        return FILTER_ERR_VERSION;
    });
}
