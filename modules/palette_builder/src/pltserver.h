// The palette builder's registrar and its palette table: one CPltServer per palette library found by
// the folder scan, kept in a PaletteRecord of the module-wide coredb table "_ExternalPalettes_".
#pragma once

#include <extserver.h>
#include <pltapi.h>

#include <string>

class CPltServer;

// The data of one entry of the palette table (a DBAPINewEx block). It owns the three texts and the
// server, which owns the library.
struct PaletteRecord {
    LONG kind; // 1: a palette library
    CPltServer* server;
    BSTR name;        // PltGetName: display name followed by "#CMD_..."
    BSTR description; // PltGetDescription
    BSTR help;        // PltGetHelpID as decimal text
};

class CPltServer : public CExtServer<CPltServer> {
public:
    // No COM class is ever the palette builder's own.
    static constexpr GUID kRegistrarIID = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

    CPltServer() = default;
    ~CPltServer() override;

    // Traces the file as not taken, with the loader's reason.
    static void NotLoaded(const char* path, const std::string& why);

    int Register(TableStruct* table, const char* path) override;
    int RegisterInterfaceClass(TableStruct* table, REFCLSID clsid) override;
    int RegisterDispatchClass(TableStruct* table, REFCLSID clsid) override;

    // Each forwards to the library's function table; E_FAIL without one.
    virtual HRESULT GetDescription(BSTR* out);
    virtual HRESULT GetHelpID(BSTR* out);
    virtual HRESULT GetName(BSTR* out);
    virtual HRESULT GetPicture(VARIANT_BOOL large, VARIANT_BOOL monochrome, IDispatch** out);
    virtual HRESULT CreateWindow(HWND parent, LONG id, HWND* out);
    virtual HRESULT Query(VARIANT question, VARIANT* out);
    virtual HRESULT Initialize(IDispatch* tool, HWND mainWindow);
    virtual HRESULT Terminate();

private:
    CPltSrvFTBL* Table() const { return m_nKind == 1 ? static_cast<CPltSrvFTBL*>(m_pObject) : nullptr; }
};

namespace palettebuilder {

inline constexpr const char* kTableName = "_ExternalPalettes_";
inline constexpr const char* kTraceSource = "palettebuilder";

// The module-wide palette table (null when there is none).
TableStruct*& PaletteTable();
// The record of an entry of the palette table, null for no table, no entry or no record.
PaletteRecord* RecordOf(TableEntry entry);
// Scans "<plug-in folder>Palettes/" into a new palette table, which becomes the module's.
TableStruct* ScanPalettes();
// Calls each palette's Terminate, frees every record with its server and library, and disposes of
// the table. Nothing without a table.
void DisposePaletteTable();
// A narrow copy of a BSTR through the ANSI page ("" for null).
std::string Ansi(BSTR text);
// The name up to its first "#" (all of it without one).
std::string DisplayName(BSTR name);
// A file name's last part, for trace lines.
std::string FileNameOf(const char* path);
// Traces that a file was not taken, and why: "not taken: <file>: <reason>".
void TraceNotTaken(const char* path, const std::string& reason);

} // namespace palettebuilder
