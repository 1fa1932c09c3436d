// The palette builder's registrar: a palette library whose answers can be read becomes an entry of
// the palette table; anything else is freed with a trace line.
#include "pltserver.h"

#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <tracelib.h>

namespace palettebuilder {

// The reference lets callers assign the table as well as read it: Register, ScanPalettes and
// DisposePaletteTable all set the one static pointer that RecordOf and the exports read.
TableStruct*& PaletteTable() {
    static TableStruct* table = nullptr;
    return table;
}

PaletteRecord* RecordOf(TableEntry entry) {
    TableStruct* table = PaletteTable();
    if (!table || !entry) return nullptr;
    return static_cast<PaletteRecord*>(TableEntryGetData(table, entry));
}

// Overwrites the module's table pointer without disposing of an earlier table, so
// DisposePaletteTable has to run before a repeated scan.
TableStruct* ScanPalettes() {
    char folder[MAX_PATH + 16] = {};
    // The buffer is zeroed and 16 bytes longer than the size passed on, so the text stays
    // terminated even if all MAX_PATH bytes are filled.
    GetPlugInDir(0, folder, MAX_PATH);
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '\\';
    path += "Palettes\\";
    TableStruct* table = CPltServer::Scan(kTableName, path.c_str());
    PaletteTable() = table;
    return table;
}

void DisposePaletteTable() {
    TableStruct* table = PaletteTable();
    if (!table) return;
    HostPosition pos = 0;
    // The walk only clears each entry's data and removes no entry, so the position stays valid
    // until the table itself goes.
    for (TableEntry entry = TableEntryFirst(table, &pos); entry; entry = TableEntryNext(table, &pos)) {
        auto* record = static_cast<PaletteRecord*>(TableEntryGetData(table, entry));
        if (!record) continue;
        // The palette is told first, because deleting the server also deletes the function table
        // through which Terminate is called.
        if (record->server) record->server->Terminate();
        SysFreeString(record->name);
        SysFreeString(record->description);
        SysFreeString(record->help);
        delete record->server;
        DBAPIDisposeEx(record);
        TableEntrySetData(table, entry, nullptr);
    }
    // Only the local pointer is handed over here, so the module's own pointer needs its separate
    // reset below.
    TableDispose(&table);
    PaletteTable() = nullptr;
}

std::string Ansi(BSTR text) {
    return text ? gx::WideToAnsi(text) : std::string();
}

std::string DisplayName(BSTR name) {
    std::string text = Ansi(name);
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    return text;
}

std::string FileNameOf(const char* path) {
    const std::string text = path ? path : "";
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void TraceNotTaken(const char* path, const std::string& reason) {
    const std::string text = "not taken: " + FileNameOf(path) + ": " + reason;
    KVDebugLine(kTraceSource, __LINE__, text.c_str());
}

} // namespace palettebuilder

using namespace palettebuilder;

// Table() is null unless Register set the kind to 1, so deleting a server that was refused frees
// no function table here.
CPltServer::~CPltServer() {
    delete Table();
}

void CPltServer::NotLoaded(const char* path, const std::string& why) {
    TraceNotTaken(path, why.empty() ? "cannot be loaded" : "cannot be loaded (" + why + ")");
}

// The object decides its own lifetime: on success the record owns it, otherwise it deletes itself,
// so a caller must not touch it after a refusal. The result does not tell these apart, since a
// refused name returns 1 just like success.
int CPltServer::Register(TableStruct* table, const char* path) {
    // Publishes the table during the scan, before ScanPalettes gets it back from Scan.
    if (!PaletteTable()) PaletteTable() = table;
    auto* functions = new CPltSrvFTBL(path);
    BSTR description = nullptr, help = nullptr, name = nullptr;
    const char* missing = nullptr;
    // The chain stops at the first failure, so texts not yet fetched are still null when the
    // refusal path frees them.
    if (FAILED(functions->GetDescription(&description)))
        missing = "PltGetDescription";
    else if (FAILED(functions->GetHelpID(&help)))
        missing = "PltGetHelpID";
    else if (FAILED(functions->GetName(&name)))
        missing = "PltGetName";
    if (missing) {
        TraceNotTaken(path, !functions->Refusal().empty() ? functions->Refusal()
                                                          : std::string("exports no ") + missing);
        SysFreeString(description);
        SysFreeString(help);
        delete functions;
        delete this;
        return 0;
    }
    const std::string entryName = Ansi(name);
    auto* record = static_cast<PaletteRecord*>(DBAPINewEx(sizeof(PaletteRecord)));
    TableEntry entry = 0;
    // The key is the whole name with its "#CMD_..." part, so two palettes may share a display name
    // if their command names differ.
    if (record && !entryName.empty()) entry = TableEntryNew(table, entryName.c_str(), record, 0);
    if (!entry) {
        TraceNotTaken(path, entryName.empty() ? "its name is empty" : "the name \"" + entryName + "\" is taken");
        DBAPIDisposeEx(record);
        SysFreeString(description);
        SysFreeString(help);
        SysFreeString(name);
        delete functions;
        delete this;
        return 1;
    }
    // From here the record owns the three texts and this server; DisposePaletteTable frees them.
    record->kind = 1;
    record->server = this;
    record->name = name;
    record->description = description;
    record->help = help;
    m_nKind = 1;
    m_pObject = functions;
    SetPath(path);
    return 1;
}

// Keeps nothing of a COM class and answers 0; the object remains the scan's to free.
int CPltServer::RegisterInterfaceClass(TableStruct* table, REFCLSID) {
    if (!PaletteTable()) PaletteTable() = table;
    return 0;
}

int CPltServer::RegisterDispatchClass(TableStruct* table, REFCLSID) {
    if (!PaletteTable()) PaletteTable() = table;
    return 0;
}

HRESULT CPltServer::GetDescription(BSTR* out) {
    return Table() ? Table()->GetDescription(out) : E_FAIL;
}
HRESULT CPltServer::GetHelpID(BSTR* out) {
    return Table() ? Table()->GetHelpID(out) : E_FAIL;
}
HRESULT CPltServer::GetName(BSTR* out) {
    return Table() ? Table()->GetName(out) : E_FAIL;
}
HRESULT CPltServer::GetPicture(VARIANT_BOOL large, VARIANT_BOOL monochrome, IDispatch** out) {
    return Table() ? Table()->GetPicture(large, monochrome, out) : E_FAIL;
}
HRESULT CPltServer::CreateWindow(HWND parent, LONG id, HWND* out) {
    return Table() ? Table()->CreateWindow(parent, id, out) : E_FAIL;
}
HRESULT CPltServer::Query(VARIANT question, VARIANT* out) {
    return Table() ? Table()->Query(question, out) : E_FAIL;
}
HRESULT CPltServer::Initialize(IDispatch* tool, HWND mainWindow) {
    return Table() ? Table()->Initialize(tool, mainWindow) : E_FAIL;
}
HRESULT CPltServer::Terminate() {
    return Table() ? Table()->Terminate() : E_FAIL;
}
