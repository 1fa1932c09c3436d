// The choice of a translator for a file, shared by the command-line host and the host's file calls,
// and the translators of a folder kept loaded for the process.
#include "hostloader.h"

#include <gxwin.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Extensions in common use for formats whose translators go by a shorter one: a file of the long
// extension goes to the translator of the short one when no translator claims it.
const std::pair<std::string_view, std::string_view> kLongExtensions[] = {{"IGES", "IGS"}, {"MTS", "MTX"}};

} // namespace

std::string TranslatorFileExtension(const std::string& path) {
    const size_t sep = gx::LastSeparator(path);
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

TranslatorChoice ChooseTranslator(const std::vector<const HostTranslator*>& translators, const std::string& file,
                                  bool import) {
    auto usable = [import](const HostTranslator& t) { return import ? t.CanImport() : t.CanExport(); };
    TranslatorChoice choice;
    for (const HostTranslator* t : translators) {
        if (t->Check(file.c_str(), 0) != 0) continue;
        if (usable(*t)) {
            choice.translator = t;
            return choice;
        }
        if (!choice.claimant) choice.claimant = t;
    }
    if (choice.claimant) return choice;
    const std::string ext = TranslatorFileExtension(file);
    for (const auto& [longForm, shortForm] : kLongExtensions) {
        if (ext != longForm) continue;
        for (const HostTranslator* t : translators) {
            if (!SameNoCase(t->Descriptor().extension, shortForm)) continue;
            if (usable(*t)) {
                choice.translator = t;
                choice.claimant = nullptr;
                return choice;
            }
            if (!choice.claimant) choice.claimant = t;
        }
    }
    return choice;
}

TranslatorChoice ChooseTranslator(const TranslatorScan& scan, const std::string& file, bool import) {
    std::vector<const HostTranslator*> translators;
    translators.reserve(scan.translators.size());
    for (const auto& t : scan.translators)
        translators.push_back(t.get());
    return ChooseTranslator(translators, file, import);
}

const TranslatorScan& HostTranslatorsOf(const std::string& folder) {
    // Kept for the process: the modules stay loaded while drawings may still call into them.
    static auto* mutex = new std::mutex;
    static auto* scans = new std::map<std::string, std::unique_ptr<TranslatorScan>>;
    std::lock_guard lock(*mutex);
    std::unique_ptr<TranslatorScan>& scan = (*scans)[folder];
    if (!scan) {
        gx::AddModuleSearchDir(folder);
        scan = std::make_unique<TranslatorScan>(ScanTranslators(folder));
    }
    return *scan;
}
