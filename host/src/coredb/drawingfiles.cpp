// Reading a file into a drawing and writing a drawing to a file through the translators of the
// application's file filters: the filter is chosen by the file (the loader's rule), its READ or WRITE
// runs, and a failure leaves the translator's own text in the caller's error buffer.
#include "records.h"

#include <gxwin.h>

#include "drawingfileio.h"
#include "hostloader.h"
#include "hostapp.h"
#include "hostoutput.h"

#include <coredb/drawings.h>

#include <cstring>
#include <exception>

namespace {

// The translators behind the filters of the application that read (import) or write.
std::vector<const HostTranslator*> FilterTranslators(AppStruct* app, bool import, const char* description) {
    std::vector<const HostTranslator*> found;
    TableStruct* filters = AppGetTableEx(app, APP_TABLE_FILTERS);
    if (!filters) return found;
    char folder[4096];
    GetPlugInDir(0, folder, sizeof folder);
    const TranslatorScan& scan = HostTranslatorsOf(folder);
    const LONG need = import ? FILTER_FLAG_READ : FILTER_FLAG_WRITE;
    HostPosition pos = 0;
    for (TableEntry e = TableEntryFirst(filters, &pos); e; e = TableEntryNext(filters, &pos)) {
        const auto* r = static_cast<const HostFilterRecord*>(TableEntryGetData(filters, e));
        if (!r || !(r->flags & need)) continue;
        if (description && !hostdb::EqualNoCase(description, std::string(r->description, strnlen(r->description, sizeof r->description))))
            continue;
        char name[512];
        TableEntryGetName(filters, e, name, sizeof name);
        for (const auto& t : scan.translators)
            if (t->Descriptor().identifier == name) {
                found.push_back(t.get());
                break;
            }
    }
    return found;
}

// The translator that takes the file, or null with the reason in `why`.
const HostTranslator* Choose(AppStruct* app, const std::string& path, bool import, const char* description,
                             std::string& why) {
    if (description && *description) {
        // The filter the caller named, when there is one that writes.
        const std::vector<const HostTranslator*> named = FilterTranslators(app, import, description);
        if (!named.empty()) return named.front();
    }
    const TranslatorChoice choice = ChooseTranslator(FilterTranslators(app, import, nullptr), path, import);
    if (!choice.translator) {
        // The extension as the file name writes it.
        const size_t sep = path.find_last_of("/\\");
        const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
        const size_t dot = name.rfind('.');
        why = std::string(import ? "cannot open " : "cannot save ") + path + ": no filter for " +
              (dot == std::string::npos ? std::string("files without an extension") : name.substr(dot));
    }
    return choice.translator;
}

// Runs a READ or WRITE of `t`; false with the reason in `why` when it failed: the translator's own
// text for its code, or the text of an exception that passed out of it.
template <typename Call>
bool Run(const HostTranslator& t, const std::string& path, Call call, std::string& why) {
    int result = 0;
    try {
        result = call();
    } catch (const std::exception& e) {
        why = std::string("the translator failed: ") + e.what();
        return false;
    } catch (...) {
        why = "the translator failed with an exception";
        return false;
    }
    if (result >= 0) return true;
    why = t.Explain(result);
    if (why.empty()) why = path + ": translator error " + std::to_string(result);
    return false;
}

// Leaves the reason in the caller's buffer; answers 0.
int Failed(const std::string& why, char* error, int errorSize) {
    hostdb::CopyText(why, error, errorSize);
    return 0;
}

// The model space's extents in the drawing's extents variables (nothing for an empty drawing).
void StoreExtents(DrawingStruct* d) {
    ExtentsStruct* e = ExtentsNewEx();
    if (!e) return;
    if (GraphicGetExactExtents(d->modelRoot, e) && ExtentsValid(e)) {
        VertexStruct lo{}, hi{};
        lo.x = ExtentsGetX1(e);
        lo.y = ExtentsGetY1(e);
        lo.z = ExtentsGetZ1(e);
        hi.x = ExtentsGetX2(e);
        hi.y = ExtentsGetY2(e);
        hi.z = ExtentsGetZ2(e);
        TableSetVertexVar(d->variables, DRAWING_VAR_EXT_MIN, &lo);
        TableSetVertexVar(d->variables, DRAWING_VAR_EXT_MAX, &hi);
    }
    ExtentsDispose(&e);
}

int OpenInto(DrawingStruct* d, AppStruct* app, const char* path, char* error, int errorSize) {
    hostdb::CopyText("", error, errorSize);
    if (!d || !path) return Failed("cannot open: no drawing or no file", error, errorSize);
    if (!app) app = d->app;
    std::string why;
    const std::string file = path;
    // The host's own file before the translators.
    if (HostIsOwnDrawingFile(path)) {
        // Its variables, extents among them, come back as they were saved.
        if (!hostdb::OpenOwnDrawingFile(d, file, why)) return Failed(why, error, errorSize);
        d->flags &= ~DWORD(DRAWING_FLAG_MODIFIED);
        return 1;
    }
    const HostTranslator* t = Choose(app, file, true, nullptr, why);
    if (!t) return Failed(why, error, errorSize);
    // A file that cannot be read says why in the system's words, as gxhost's commands say it.
    if (const std::string problem = HostReadProblem(file); !problem.empty())
        return Failed("cannot open " + file + ": " + problem, error, errorSize);
    // What the reader tells on the way (what it left out, references it could not read) is this read's:
    // notices left untaken before it stay for whoever takes them.
    const std::vector<std::string> earlier = HostTakeNotices();
    bool read = false;
    {
        // A reference of the file back to itself is refused.
        const XRefReadingScope reading(file);
        read = Run(*t, file, [&] { return t->Read(path, 0, 0, d, app, nullptr, 0); }, why);
    }
    const std::vector<std::string> notices = HostTakeNotices();
    for (const std::string& notice : earlier)
        HostNotice(notice);
    if (!read) return Failed(why, error, errorSize);
    StoreExtents(d);
    d->flags &= ~DWORD(DRAWING_FLAG_MODIFIED);
    // A read that succeeded leaves its notices, one a line, in the caller's buffer (empty when the
    // reader told nothing), as a save does.
    std::string told;
    for (const std::string& notice : notices)
        told += (told.empty() ? "" : "\n") + notice;
    hostdb::CopyText(told, error, errorSize);
    return 1;
}

// A free plain root holding copies of the selected children of `root` (selected too), for a
// selection-only write; the caller disposes of it.
GraphicStruct* SelectionCopy(GraphicStruct* root, DrawingStruct* d) {
    GraphicStruct* holder = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    if (!holder) return nullptr;
    holder->spaceMode = root->spaceMode;
    hostdb::SetAttached(holder, d);
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos)) {
        if (!GraphicGetSelected(g)) continue;
        if (GraphicStruct* copy = GraphicCopyEx(g)) {
            GraphicSetSelected(copy, 1);
            if (!GraphicAdd(holder, copy)) GraphicDispose(&copy);
        }
    }
    return holder;
}

// The other drawing of the application that has `file` open (its file, however the path is spelled,
// through links too), or null.
const DrawingStruct* FileHolder(AppStruct* app, const DrawingStruct* d, const std::string& file) {
    if (!app) return nullptr;
    HostPosition cookie = 0;
    for (DrawingStruct* other = AppDrawingFirst(app, &cookie); other; other = AppDrawingNext(app, &cookie))
        if (other != d && !other->pathName.empty() && gx::SameFile(file, other->pathName)) return other;
    return nullptr;
}

} // namespace

extern "C" {

int GraphicFileOpenEx(GraphicStruct*, DrawingStruct* d, AppStruct* app, const char* path, int, char* error,
                      int errorSize, int, int, int) {
    return OpenInto(d, app, path, error, errorSize);
}

int GraphicStgOpenEx(GraphicStruct*, DrawingStruct* d, AppStruct* app, const char* path, int, int, char* error,
                     int errorSize, int, int, int) {
    return OpenInto(d, app, path, error, errorSize);
}

int GraphicFileSaveEx(GraphicStruct* root, DrawingStruct* d, AppStruct* app, const char* path, int, char* error,
                      int errorSize, int flags, int, const char* filterDescription) {
    hostdb::CopyText("", error, errorSize);
    if (!d || !path) return Failed("cannot save: no drawing or no file", error, errorSize);
    if (!app) app = d->app;
    if (!root) root = d->currentRoot ? d->currentRoot : d->modelRoot;
    std::string why;
    const std::string file = path;
    if ((d->flags & DRAWING_FLAG_READ_ONLY) && gx::SameFile(file, d->pathName))
        return Failed("cannot save " + file + ": the drawing was opened read-only; save it under another name",
                      error, errorSize);
    // Two drawings never own one file: the other's next save would undo this one in silence.
    if (const DrawingStruct* holder = FileHolder(app, d, file))
        return Failed("cannot save " + file + ": the drawing " + holder->pathName +
                          " has the file open; close it or save under another name",
                      error, errorSize);
    // The host's own file before the translators: the whole drawing, or the root's selection.
    if (HostIsOwnDrawingFile(path) && !(filterDescription && *filterDescription))
        return hostdb::SaveOwnDrawingFile(d, file, why, flags & GRAPHIC_FILE_SELECTION ? root : nullptr)
                   ? 1
                   : Failed(why, error, errorSize);
    const HostTranslator* t = Choose(app, file, false, filterDescription, why);
    if (!t) return Failed(why, error, errorSize);
    // A file that cannot be written says why in the system's words, as gxhost's commands say it.
    if (const std::string problem = HostWriteProblem(file); !problem.empty())
        return Failed("cannot save " + file + ": " + problem, error, errorSize);
    GraphicStruct* selection = nullptr;
    if (flags & GRAPHIC_FILE_SELECTION) {
        selection = SelectionCopy(root, d);
        if (!selection) return Failed("cannot save " + file + ": out of memory", error, errorSize);
    }
    // A translator walks the root handed over or the drawing's own space, with the mask: for a
    // selection-only write both meet the selected graphics alone.
    GraphicStruct* written = selection ? selection : root;
    const DWORD mask = selection ? GRAPHIC_CHILD_SELECTED : GRAPHIC_CHILD_NORMAL;
    // The translator writes beside an existing file, which it replaces only once it succeeded.
    HostOutputGuard guard(file);
    if (const int refused = guard.Begin()) {
        GraphicDispose(&selection);
        return Failed("cannot save " + file + ": " + std::strerror(refused), error, errorSize);
    }
    const std::string& beside = guard.Path();
    HostTakeNotices(); // what earlier work left untaken is no notice of this save
    const bool ok = Run(*t, file, [&] { return t->Write(beside.c_str(), 0, written, d, app, mask); }, why);
    GraphicDispose(&selection);
    const std::vector<std::string> notices = HostTakeNotices();
    if (!ok) {
        why = guard.Told(why); // the translator's reason names the file as the caller gave it
        if (const std::string left = guard.Rollback(); !left.empty()) why += "; " + left;
        return Failed(why, error, errorSize);
    }
    if (!guard.Commit(why)) return Failed(why, error, errorSize);
    std::string told;
    for (const std::string& notice : notices)
        told += (told.empty() ? "" : "\n") + guard.Told(notice);
    hostdb::CopyText(told, error, errorSize);
    return 1;
}

} // extern "C"
