// Reading a file into a drawing: its graphics copied into the drawing's current root, or, linked, an
// external reference to it placed there by an insert. Either way the drawing is changed by one undo
// step, and a failure leaves its reason for kvCustomReadGetMessage.
#include "appapi.h"
#include "coredb/blocks.h"
#include "coredb/drawings.h"
#include "coredb/records.h"
#include "hostapp.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The reason of the thread's last failed read.
thread_local std::string t_reason;

int Fail(std::string why) {
    t_reason = std::move(why);
    return 0;
}

// The file name without folder and extension: the name of the reference's block.
std::string Stem(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? std::string("XRef") : name;
}

// A block name the table does not hold yet: the stem, else "STEM|1", "STEM|2" ...
std::string FreeBlockName(TableStruct* blocks, const std::string& stem) {
    if (!BlocksFindBlock(blocks, stem.c_str())) return stem;
    for (unsigned long n = 1;; ++n) {
        const std::string name = stem + "|" + std::to_string(n);
        if (!BlocksFindBlock(blocks, name.c_str())) return name;
    }
}

// The graphics placed after `before` under `root` (all of them for null) enter the undo as one added
// step; the drawing is marked modified.
void RecordAdded(DrawingStruct* d, GraphicStruct* root, GraphicStruct* before) {
    std::vector<GraphicStruct*> added;
    for (GraphicStruct* g = before ? before->next : root->first; g; g = g->next)
        if (g->childClass == GRAPHIC_CHILD_NORMAL) added.push_back(g);
    if (added.empty()) return;
    char title[] = "Insert File";
    kvNotifyEngineStartNotifyRecord(d, title, 0);
    for (GraphicStruct* g : added)
        kvNotifyEngineAddGraphicAddNotify(d, g, nullptr, 1);
    kvNotifyEngineEndNotifyRecord(d);
    d->flags |= DRAWING_FLAG_MODIFIED;
    d->modTick = GetTickCount();
}

// The file's model space copied into `root`, read through the translator the application's file
// filters choose for it, as a drawing is opened.
int ReadInto(AppStruct* app, DrawingStruct* d, GraphicStruct* root, const char* path) {
    DrawingStruct* scratch = HostDrawingNew(app);
    if (!scratch) return Fail(std::string("cannot read ") + path + ": no drawing to read into");
    char error[512] = {};
    const int read = GraphicFileOpenEx(nullptr, scratch, app, path, 0, error, sizeof error, 35);
    if (read) XRefCopyModelSpace(scratch, root, d);
    HostDrawingClose(&scratch);
    if (read) return 1;
    // The translator's text names no file: the reason says which.
    const std::string why = error;
    if (why.empty()) return Fail(std::string("cannot read ") + path);
    return Fail(why.find(path) == std::string::npos ? std::string(path) + ": " + why : why);
}

// An external reference to the file, as a block of its own, placed by an insert in `root`.
int Refer(AppStruct* app, DrawingStruct* d, GraphicStruct* root, const char* path) {
    TableStruct* blocks = BlocksFromDrawing(d);
    if (!blocks) return Fail("the drawing has no blocks table");
    const std::string name = FreeBlockName(blocks, Stem(path));
    GraphicStruct* block = nullptr;
    if (!CreateXRef(&block, d, path, name.c_str()) || !block)
        return Fail(std::string("cannot refer to ") + path);
    const TableEntry id = BlocksAddBlock(blocks, name.c_str(), block);
    if (!id) {
        GraphicDispose(&block);
        return Fail("cannot add the block " + name);
    }
    // ReadXRef may rewrite the path in place: the buffer has room beyond it.
    std::vector<char> buffer(std::string(path).size() + MAX_PATH + 1, '\0');
    std::copy(path, path + std::string(path).size(), buffer.begin());
    char message[512] = {};
    if (!ReadXRef(name.c_str(), d, app, buffer.data(), 0, 0, message, sizeof message, 37, 0, 0)) {
        BlockDispose(blocks, id);
        return Fail(*message ? message : std::string("cannot read ") + path);
    }
    GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    if (!insert || !InsertSetData(insert, blocks, id, nullptr) || !GraphicAdd(root, insert)) {
        GraphicDispose(&insert);
        BlockDispose(blocks, id);
        return Fail("cannot place the reference " + name);
    }
    return 1;
}

} // namespace

extern "C" {

int kvCustomRead(AppStruct* app, DrawingStruct* drawing, const char* path, int, int, int, int, int link, int) {
    t_reason.clear();
    if (!drawing) return Fail("no drawing");
    if (!path || !*path) return Fail("no file named");
    if (!app) app = drawing->app;
    GraphicStruct* root = DrawingUpdateCurrentRoot(drawing);
    if (!root) root = drawing->modelRoot;
    GraphicStruct* before = root->last;
    const int done = link ? Refer(app, drawing, root, path) : ReadInto(app, drawing, root, path);
    if (done) RecordAdded(drawing, root, before);
    return done;
}

int kvCustomReadGetMessage(char* buf, int size) {
    return hostdb::CopyText(t_reason, buf, size);
}

} // extern "C"
