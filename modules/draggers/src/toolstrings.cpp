/*
 * Finds the module that holds the tools' resource strings and cuts names, menu texts, prompts and
 * tips out of them. Attach records the module's own instance and the resource module, which the
 * loaders reach through DraggersResourceInstance; detach lets the resource module go.
 * LoadToolString reads a whole string, and ExtractTextLine or a cut at a newline picks the wanted
 * part. The text loaders empty the destination first or on failure, so a missing string shows as
 * empty text. Command names come from the tool table instead, which is copied once into a map.
 */
#include "draggers/toolstrings.h"

#include "draggers/tooltable.h"

#include <gxwin.h>
#include <langpack.h>

#include <algorithm>
#include <cstring>

namespace {

HINSTANCE g_ownInstance = nullptr;
HINSTANCE g_resourceInstance = nullptr;
GlyphDCAccessProc g_glyphDC = nullptr;

// Resource strings are read with a 255-byte buffer; line copies are clamped to it.
constexpr int kStringBuffer = 255;

int Clamp(int size) {
    return std::min(size, kStringBuffer);
}

// Copies at most size - 1 bytes of text and terminates (nothing for size 0).
void CopyText(char* destination, const char* text, int size) {
    if (!destination || size <= 0) return;
    const size_t n = std::min(std::strlen(text), size_t(size - 1));
    std::memcpy(destination, text, n);
    destination[n] = '\0';
}

void Empty(char* destination, int size) {
    if (destination && size > 0) destination[0] = '\0';
}

} // namespace

int ExtractTextLine(char* destination, const char* source, int size, int line, int fromEnd) {
    if (!destination || !source) return 0;
    const char* start = source;
    if (!fromEnd) {
        for (int i = 0; i < line; ++i) {
            const char* newline = std::strchr(start, '\n');
            if (!newline) return 0;
            start = newline + 1;
        }
    } else {
        // Search n + 1 newlines backwards from the end; line 0 follows the last one.
        const char* pos = source + std::strlen(source);
        int found = 0;
        for (int search = 0; search <= line; ++search) {
            const char* newline = nullptr;
            for (const char* p = pos; p > source;) {
                --p;
                if (*p == '\n') {
                    newline = p;
                    break;
                }
            }
            if (!newline) {
                // No newline is left: the first line of the text is the answer if exactly line
                // newlines were passed, otherwise there are too few lines.
                if (found < line) return 0;
                start = source;
                break;
            }
            ++found;
            pos = newline;
            start = newline + 1;
        }
    }
    if (size <= 0) return 1;
    int n = 0;
    while (n < size - 1 && start[n] != '\0' && start[n] != '\n')
        ++n;
    // memmove lets the destination overlap the source, as when a line is cut out of its own
    // buffer.
    std::memmove(destination, start, size_t(n));
    destination[n] = '\0';
    return 1;
}

HINSTANCE DraggersOwnInstance() {
    if (!g_ownInstance) g_ownInstance = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DraggersOwnInstance));
    return g_ownInstance;
}

HINSTANCE DraggersResourceInstance() {
    return g_resourceInstance ? g_resourceInstance : DraggersOwnInstance();
}

HINSTANCE DraggersSetResourceInstance(HINSTANCE module) {
    HINSTANCE old = DraggersResourceInstance();
    // A null module changes nothing and merely asks for the current one. A module set here is the
    // one DraggersDetach frees, unless it is the module's own instance.
    if (module) g_resourceInstance = module;
    return old;
}

HINSTANCE LoadToolResourceModule(HINSTANCE module, int argument) {
    return LanguageResourceModule(module, argument);
}

void DraggersAttach(HINSTANCE instance) {
    g_ownInstance = instance;
    HINSTANCE resources = LoadToolResourceModule(instance, 0);
    g_resourceInstance = resources ? resources : instance;
}

void DraggersDetach() {
    if (g_resourceInstance && g_resourceInstance != g_ownInstance) FreeLibrary(g_resourceInstance);
    g_resourceInstance = nullptr;
}

GlyphDCAccessProc DraggersGlyphDC() {
    return g_glyphDC;
}

void DraggersSetGlyphDC(GlyphDCAccessProc callback) {
    g_glyphDC = callback;
}

bool LoadToolString(int id, char (&buffer)[256]) {
    buffer[0] = '\0';
    // Resource string ids are 16 bits wide, so anything outside is refused before the lookup. An
    // empty string also answers false.
    if (id < 0 || id > 0xFFFF) return false;
    return LoadStringA(DraggersResourceInstance(), UINT(id), buffer, kStringBuffer) > 0;
}

void LoadToolName(int index, char* destination, int size) {
    Empty(destination, size);
    char text[256];
    if (!LoadToolString(kToolNameBase + index, text)) return;
    if (text[0] == '#') {
        CopyText(destination, text + 1, size); // the menu path keeps its newlines
        return;
    }
    // The last line is the menu text, so the name is all before the last newline:
    // "Line\nDraw|Line" gives "Line". Without a newline the name stays empty.
    char* last = std::strrchr(text, '\n');
    if (!last) return;
    *last = '\0';
    CopyText(destination, text, size);
}

const std::map<int, std::string>& ToolCommandTable() {
    static std::map<int, std::string> table;
    static bool filled = false;
    if (!filled) {
        filled = true;
        for (int i = 0; i < g_draggerToolCount; ++i)
            if (const char* name = g_draggerTools[i].commandName) table.emplace(kToolNameBase + i, name);
    }
    return table;
}

void LoadToolCommandName(int index, char* destination, int size) {
    const std::map<int, std::string>& table = ToolCommandTable();
    if (table.empty()) {
        LoadToolName(index, destination, size);
        return;
    }
    Empty(destination, size);
    auto it = table.find(kToolNameBase + index);
    // The first character of the stored command name is left out of the copy, hence the test for
    // an empty string.
    if (it != table.end() && !it->second.empty()) CopyText(destination, it->second.c_str() + 1, size);
}

void LoadToolMenuText(int index, char* destination, int size) {
    Empty(destination, size);
    char text[256];
    if (!LoadToolString(kToolNameBase + index, text)) return;
    if (text[0] == '#') {
        char menu[256];
        if (LoadToolString(kToolMenuBase + index, menu)) CopyText(destination, menu, size);
        return;
    }
    if (!ExtractTextLine(destination, text, Clamp(size), 0, 1)) Empty(destination, size);
}

namespace {
// Takes the string id as given, without adding kToolNameBase as the name loaders do.
void LoadToolLine(int index, int line, char* destination, int size) {
    Empty(destination, size);
    char text[256];
    if (!LoadToolString(index, text)) return;
    if (!ExtractTextLine(destination, text, Clamp(size), line, 0)) Empty(destination, size);
}
} // namespace

void LoadToolPrompt(int index, char* destination, int size) {
    LoadToolLine(index, 0, destination, size);
}

void LoadToolTip(int index, char* destination, int size) {
    LoadToolLine(index, 1, destination, size);
}

int LoadResourceLine(int id, int line, char* destination, int size) {
    char text[256];
    if (!destination || !LoadToolString(id, text) || !ExtractTextLine(destination, text, Clamp(size), line, 0)) {
        Empty(destination, size);
        return 0;
    }
    return 1;
}
