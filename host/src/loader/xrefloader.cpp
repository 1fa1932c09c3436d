// The host's loader of external references: the referenced file read through its translator into a
// drawing of its own, whose model space fills the reference's block.
#include "hostloader.h"

#include "coredb/blocks.h"
#include "coredb/drawingfile.h"
#include "coredb/drawings.h"
#include "hostapp.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

// The scan stays empty until a file first needs a translator, and is then reused until the folder
// changes.
struct TranslatorXRefLoader {
    std::string folder;
    std::optional<TranslatorScan> scan;
};

TranslatorXRefLoader& Loader() {
    static TranslatorXRefLoader loader;
    return loader;
}

// The files being read now, each as many times as it is, by the one name every path to it has.
std::multiset<std::string>& Reading() {
    static std::multiset<std::string> reading;
    return reading;
}

// Makes different spellings of one path compare equal, also for a file that does not exist; if the
// path cannot be resolved, the text as given serves as the name.
std::string Identity(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    return ec ? file : canonical.string();
}

// Cuts the text to fit and always ends it with a zero: with a size of 8, ten characters become
// seven and the terminator.
void Say(const std::string& text, char* message, int size) {
    if (!message || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

// The drawing a referenced file is read into, freed however the read ends, while the file counts as
// being read.
class ReferenceRead {
public:
    // The members are set up in the order of their declaration, so the file is marked before the
    // drawing is made, and unmarked only after the destructor has closed the drawing. The drawing
    // may be null, which callers must test.
    ReferenceRead(const std::string& file, AppStruct* app) : reading_(file), drawing_(HostDrawingNew(app)) {}
    ~ReferenceRead() {
        if (drawing_) HostDrawingClose(&drawing_);
    }
    ReferenceRead(const ReferenceRead&) = delete;
    ReferenceRead& operator=(const ReferenceRead&) = delete;
    DrawingStruct* Drawing() const { return drawing_; }

private:
    XRefReadingScope reading_;
    DrawingStruct* drawing_;
};

// The host's own file, read as the host opens it.
int LoadOwnFile(DrawingStruct* drawing, const char* file, GraphicStruct* root, char* message, int size) {
    const ReferenceRead reading(file, DrawingGetApp(drawing));
    if (!reading.Drawing()) {
        Say("the host made no drawing", message, size);
        return 0;
    }
    if (!GraphicFileOpenEx(nullptr, reading.Drawing(), DrawingGetApp(drawing), file, 0, message, size, 35))
        return 0;
    // The copy has to happen here, while the drawing is open; it closes when reading goes out of
    // scope.
    XRefCopyModelSpace(reading.Drawing(), root, drawing);
    return 1;
}

// Returns 1 once the root is filled, or 0 with a reason in message; the failures found here leave
// the root untouched.
int LoadThroughTranslator(void*, DrawingStruct* drawing, const char* file, GraphicStruct* root, char* message,
                          int size) {
    TranslatorXRefLoader& loader = Loader();
    // Must come before the ReferenceRead below, which marks this same file and would make the test
    // succeed each time. If a refers to b and b back to a, the inner request for a ends here.
    if (Reading().count(Identity(file))) {
        Say(std::string(file) + " is being read already: a reference that leads back to it is left out", message,
            size);
        return 0;
    }
    if (HostIsOwnDrawingFile(file)) return LoadOwnFile(drawing, file, root, message, size);
    if (!loader.scan) loader.scan = ScanTranslators(loader.folder);
    const HostTranslator* translator = nullptr;
    // The first translator in scan order that can import and whose Check gives 0 is taken. The
    // pointer is borrowed from loader.scan, so the scan must not be reset while the read runs.
    for (const auto& t : loader.scan->translators)
        if (t->CanImport() && t->Check(file, 0) == 0) {
            translator = t.get();
            break;
        }
    if (!translator) {
        Say(std::string("no translator reads ") + file, message, size);
        return 0;
    }
    AppStruct* app = DrawingGetApp(drawing);
    const ReferenceRead reading(file, app);
    if (!reading.Drawing()) {
        Say("the host made no drawing", message, size);
        return 0;
    }
    int result = 0;
    // An exception becomes a message and a 0, so it does not pass into the code that called the
    // loader; the drawing is still closed by reading.
    try {
        result = translator->Read(file, 0, 0, reading.Drawing(), app, nullptr, 0);
    } catch (const std::exception& e) {
        Say(std::string(file) + ": the translator failed: " + e.what(), message, size);
        return 0;
    } catch (...) {
        Say(std::string(file) + ": the translator failed with an exception", message, size);
        return 0;
    }
    // Only negative results are failures. A result of -3 without an explanation ends in
    // "translator error (-3)".
    if (result < 0) {
        std::string text = translator->Explain(result);
        if (text.empty()) text = "translator error";
        Say(std::string(file) + ": " + text + " (" + std::to_string(result) + ")", message, size);
        return 0;
    }
    XRefCopyModelSpace(reading.Drawing(), root, drawing);
    return 1;
}

} // namespace

// The name is kept, not worked out again at the end, so the destructor looks for exactly what was
// inserted even if the path has come to resolve differently.
XRefReadingScope::XRefReadingScope(const std::string& file) : identity_(Identity(file)) {
    Reading().insert(identity_);
}

XRefReadingScope::~XRefReadingScope() {
    auto& reading = Reading();
    // Erasing by iterator removes one entry; erasing by value would remove them all and unmark a
    // file that an outer scope is still reading.
    if (const auto it = reading.find(identity_); it != reading.end()) reading.erase(it);
}

void InstallTranslatorXRefLoader(const std::string& folder) {
    TranslatorXRefLoader& loader = Loader();
    // Compared before the folder is overwritten. Installing the same folder again keeps the
    // existing scan, so translators added to it since then are not picked up.
    if (loader.folder != folder) loader.scan.reset();
    loader.folder = folder;
    XRefSetLoader(LoadThroughTranslator, nullptr);
}
