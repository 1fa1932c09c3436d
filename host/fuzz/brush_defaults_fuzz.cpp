// Reads arbitrary bytes as the default brush styles' section of the INI file into a drawing's brush
// styles, writes what it read back as entries and reads those into a second drawing: the same styles
// with the same data, and the same entries again.
#include <coredb.h>
#include <hostapp.h>

#include <cstdint>
#include <string>

namespace {

void Clear(TableStruct* t) {
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(t, &pos); id; id = TableEntryNext(t, &pos))
        if (id > 1) BrushStyleDispose(t, id);
}

std::string Save(TableStruct* t) {
    std::string saved;
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(t, &pos); id; id = TableEntryNext(t, &pos)) {
        if (id == 1) continue;
        const std::string entry = HostBrushStyleIniEntry(t, id);
        if (entry.empty()) __builtin_trap(); // every style read can be written
        saved += entry + '\n';
    }
    return saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static DrawingStruct* const first = HostDrawingNew(AppGetCurrentApp());
    static DrawingStruct* const second = HostDrawingNew(AppGetCurrentApp());
    TableStruct* a = BrushStyleGetHandle(first);
    TableStruct* b = BrushStyleGetHandle(second);
    Clear(a);
    Clear(b);
    HostReadBrushDefaults(a, reinterpret_cast<const char*>(data), size);
    const std::string saved = Save(a);
    HostReadBrushDefaults(b, saved.data(), saved.size());
    if (TableCount(a) != TableCount(b) || Save(b) != saved) __builtin_trap();
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(a, &pos); id; id = TableEntryNext(a, &pos)) {
        char name[1024];
        TableEntryGetName(a, id, name, sizeof name);
        const LONG other = BrushStyleGetID(b, name);
        if (!other || !BrushStyleCheck(b, other, TableEntryGetData(a, id))) __builtin_trap();
    }
    return 0;
}
