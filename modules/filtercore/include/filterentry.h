// The protocol entries every translator module repeats, written once: the descriptor of FilterInit,
// CHECK's extension test, EXPLAIN's texts, SETUP's "nothing to set up" box or options dialog, WRITE's
// guarded walk and DllMain. A translator exports thin functions under its own stem that call these.
#pragma once

#include "geometry/matrix.h"

#include <afx.h>
#include <coredb.h>
#include <oleauto.h>
#include <windows.h>

#include <functional>

// Ids every translator's string table holds.
#define IDS_FILTER_DESCRIPTOR 100        // "identifier,description,flag,100,stem,extension"
#define IDS_FILTER_IMPORT_CAPTION 20500  // "File Import" (after the extension)
#define IDS_FILTER_EXPORT_CAPTION 20501  // "File Export"
#define IDS_FILTER_IMPORT_NO_SETUP 20502 // "Loading is fully automatic ..."
#define IDS_FILTER_EXPORT_NO_SETUP 20503 // "Writing is fully automatic ..."

// A code a translator raises beside the framework's, with the string that explains it.
struct FilterCodeText {
    int code;
    UINT stringId;
};

// String `id` into a 256-character buffer: from the language resource module, else (when the
// language module lacks it) from the module's own table. Empty when neither has it.
CString LoadFilterString(UINT id);
// The text after the last ',' of the descriptor: the extension the translator claims ("STL").
CString GetFilterExtension();

// FilterInit: a one-element BSTR array holding the descriptor (the array then belongs to the
// caller); answers 1.
int FilterInitDescriptor(SAFEARRAY** descriptor);
// CHECK: 0 when mode is 0 and the text after the last '.' of the path equals the descriptor's
// extension ignoring case; -1 otherwise (a path without '.' too).
int FilterCheckPath(const char* path, int mode);
// EXPLAIN: the failure words kept for the code when there are any, else the framework's error codes
// map to their texts, then the translator's own codes (`own`, `count` entries), anything else to
// "Unknown Error". Copies at most length - 1 characters and a
// NUL into the buffer and answers the number of characters copied.
int FilterExplainCode(int code, char* buffer, int length, const FilterCodeText* own = nullptr, size_t count = 0);
// Words that tell why an entry failed, kept for the code it answers: EXPLAIN of that code gives them
// in place of the code's own text until other words are kept or they are cleared (each translator
// module keeps its own). An empty text clears them.
void FilterSetFailureWords(int code, const CString& words);
// Raises a failure of the file itself (FILTER_ERR_WRITE, FILTER_ERR_NOT_OPEN ...) right after the
// system call that failed, with the file and the system's reason kept as its words: "Write Error:
// /d/part.igs: File too large".
[[noreturn]] void FilterRaiseFileError(int code, const char* path);
// SETUP of a direction without options: a message box on the active window, caption "<extension>
// File Import" (or Export), the matching "nothing to set up" text, an OK button; answers 0.
int FilterSetupNothing(int import);
// Runs a writer entry's work and answers its result; nothing is thrown out of it: a filter error
// answers its code, memory exhaustion FILTER_ERR_MEMORY and anything else FILTER_ERR_FORMAT.
int FilterRunGuarded(const std::function<int()>& work);
// DllMain: attach (the module's instance and its language resource module) and detach.
BOOL FilterDllMain(HINSTANCE instance, DWORD reason);

// SETUP of a direction with options: `Dialog` made from the host's INI file name (and `extra`, as the
// dialog's constructor wants them), shown modal; answers 1 when it closed with OK, else 0.
template <class Dialog, class... Extra>
int FilterSetupDialog(AppStruct* app, Extra... extra) {
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    Dialog dialog(ini, extra...);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

// WRITE through the translator's generator: `Generator` over the space `root` (no transform) with the
// selection mask and path the host handed over, its walk run under FilterRunGuarded. The walk answers
// 0 when it completed, which becomes `done`, the protocol's success value of the translator; a
// failure answers its code.
template <class Generator>
int FilterExportGuarded(const char* path, GraphicStruct* root, DrawingStruct* drawing, AppStruct* app, int selection,
                        int done) {
    return FilterRunGuarded([&] {
        Generator generator(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path);
        const int result = generator.ExportDrawing();
        return result == 0 ? done : result;
    });
}

// DllMain and FilterInit, the same in every translator module: its entries file says this once.
#define GX_FILTER_MODULE_MAIN()                                                                                     \
    GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) { return FilterDllMain(instance, reason); } \
    GX_EXPORT int FilterInit(SAFEARRAY** descriptor) { return FilterInitDescriptor(descriptor); }
