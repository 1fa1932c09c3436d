// The host's loader of external references: the referenced file read through its translator into a
// drawing of its own, whose model space fills the reference's block.
#include "hostloader.h"

#include "coredb/blocks.h"
#include "hostapp.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <string>

namespace {

struct TranslatorXRefLoader {
    std::string folder;
    std::optional<TranslatorScan> scan;
    // The files being read now.
    std::set<std::string> reading;
};

TranslatorXRefLoader& Loader() {
    static TranslatorXRefLoader loader;
    return loader;
}

void Say(const std::string& text, char* message, int size) {
    if (!message || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

// Frees the drawing and takes the file off the list of those being read, however the read ends.
class Reading {
public:
    Reading(TranslatorXRefLoader& loader, std::string file, AppStruct* app)
        : loader_(loader), file_(std::move(file)), drawing_(HostDrawingNew(app)) {
        loader_.reading.insert(file_);
    }
    ~Reading() {
        if (drawing_) HostDrawingClose(&drawing_);
        loader_.reading.erase(file_);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    DrawingStruct* Drawing() const { return drawing_; }

private:
    TranslatorXRefLoader& loader_;
    std::string file_;
    DrawingStruct* drawing_;
};

int LoadThroughTranslator(void*, DrawingStruct* drawing, const char* file, GraphicStruct* root, char* message,
                          int size) {
    TranslatorXRefLoader& loader = Loader();
    if (loader.reading.count(file)) {
        Say(std::string(file) + " refers back to itself", message, size);
        return 0;
    }
    if (!loader.scan) loader.scan = ScanTranslators(loader.folder);
    const HostTranslator* translator = nullptr;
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
    const Reading reading(loader, file, app);
    if (!reading.Drawing()) {
        Say("the host made no drawing", message, size);
        return 0;
    }
    int result = 0;
    try {
        result = translator->Read(file, 0, 0, reading.Drawing(), app, nullptr, 0);
    } catch (const std::exception& e) {
        Say(std::string(file) + ": the translator failed: " + e.what(), message, size);
        return 0;
    } catch (...) {
        Say(std::string(file) + ": the translator failed with an exception", message, size);
        return 0;
    }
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

void InstallTranslatorXRefLoader(const std::string& folder) {
    TranslatorXRefLoader& loader = Loader();
    if (loader.folder != folder) loader.scan.reset();
    loader.folder = folder;
    XRefSetLoader(LoadThroughTranslator, nullptr);
}
