#include "commands.h"
#include "dialogplay.h"

#include "chartcmd.h"
#include "publishcmd.h"
#include "dwgobjcmd.h"
#include "palettecmd.h"
#include "toolscmd.h"

#include "files.h"
#include "summary.h"

#include "afx.h"
#include "coredb/blocks.h"
#include "coredb/redraw.h"
#include "dbutil/dbapiadd.h"
#include "dbutil/renderimage.h"
#include "gxpng.h"
#include "gxtypelib.h"
#include "gxwin.h"
#include "objbase.h"
#include "hostapp.h"
#include "hostloader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <string_view>
#include <utility>
#include <system_error>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace gxhost {

namespace fs = std::filesystem;

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string FileName(const std::string& path) {
    size_t sep = gx::LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}


// The translators of the module folder, each loaded when a request first needs it (a conversion
// starts only the translators it asks, not every module of the folder); libraries that fail to load
// are warned of as they are met.
struct Modules {
    std::string dir;
    mutable TranslatorFolder translators;
    std::ostream* err;

    void Warn() const {
        for (const TranslatorScan::Failure& f : translators.TakeNewFailures())
            *err << "gxhost: warning: " << f.path << ": " << f.message << "\n";
    }
    const TranslatorScan& All() const {
        const TranslatorScan& scan = translators.All();
        Warn();
        return scan;
    }
    TranslatorChoice Choose(const std::string& file, bool import) const {
        const TranslatorChoice choice = translators.Choose(file, import);
        Warn();
        return choice;
    }
    bool AnyTranslator() const {
        const bool any = translators.AnyTranslator();
        Warn();
        return any;
    }
};

// Opens the module folder (no module is loaded yet) and lets modules that load siblings by name find
// them there.
Modules OpenModules(const std::string& moduleDir, std::ostream& err) {
    gx::AddModuleSearchDir(moduleDir);
    // External references are read through the same folder's translators.
    InstallTranslatorXRefLoader(moduleDir);
    return Modules{moduleDir, TranslatorFolder(moduleDir), &err};
}

std::string InstalledList(const Modules& modules) {
    const TranslatorScan& scan = modules.All();
    if (scan.translators.empty()) return "none in " + modules.dir;
    std::string list;
    for (const auto& t : scan.translators) {
        if (!list.empty()) list += ", ";
        list += t->Descriptor().extension.empty() ? t->Descriptor().stem : t->Descriptor().extension;
    }
    return list;
}

enum class Direction { Import, Export };

// The translator that takes the file in that direction (the host loader's rule). Says why on err when
// there is none.
const HostTranslator* FindTranslator(const Modules& modules, const std::string& file, Direction direction,
                                     std::ostream& err) {
    const TranslatorChoice choice = modules.Choose(file, direction == Direction::Import);
    if (choice.translator != nullptr) return choice.translator;
    if (choice.claimant != nullptr) {
        err << "gxhost: translator " << choice.claimant->Descriptor().identifier << " claims '" << file
            << "' but cannot " << (direction == Direction::Import ? "import" : "export") << " it\n";
        return nullptr;
    }
    const std::string ext = TranslatorFileExtension(file);
    err << "gxhost: no translator claims '" << file << "' ("
        << (ext.empty() ? std::string("no extension") : "extension " + ext)
        << "); installed: " << InstalledList(modules) << "\n";
    return nullptr;
}

// Runs a READ or WRITE. Translators are allowed to let exceptions other than their own filter
// errors pass out of an entry; the host reports them (and frees a class-library exception, which is
// thrown as a heap pointer) instead of ending the process. Answers false after reporting.
template <typename Call>
bool RunEntry(const std::string& file, Call call, int& result, std::ostream& err) {
    std::string what;
    try {
        result = call();
        return true;
    } catch (CException* e) {
        char message[512] = {};
        if (!e->GetErrorMessage(message, sizeof message)) message[0] = '\0';
        what = message[0] != '\0' ? message : "class-library exception";
        e->Delete();
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    err << file << ": the translator failed with an exception: " << what << "\n";
    return false;
}

void ReportFailure(const HostTranslator& t, const std::string& file, int code, std::ostream& err,
                   const OutputGuard* guard = nullptr) {
    std::string text = guard ? guard->Told(t.Explain(code)) : t.Explain(code);
    if (text.empty()) text = "translator error";
    err << file << ": " << text << " (" << code << ")\n";
}

// A new drawing of the current application, closed when it goes out of scope.
class Drawing {
public:
    Drawing() : app_(AppGetCurrentApp()), drawing_(HostDrawingNew(app_)) {}
    ~Drawing() {
        if (drawing_ != nullptr) HostDrawingClose(&drawing_);
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    AppStruct* App() const { return app_; }
    DrawingStruct* Get() const { return drawing_; }

private:
    AppStruct* app_;
    DrawingStruct* drawing_;
};

// Says why the file cannot be read, if it cannot.
bool CanRead(const std::string& file, std::ostream& err) {
    const std::string problem = ReadProblem(file);
    if (!problem.empty()) err << "gxhost: cannot read " << file << ": " << problem << "\n";
    return problem.empty();
}

// Says why the file cannot be written, if it cannot.
bool CanWrite(const std::string& file, std::ostream& err) {
    const std::string problem = WriteProblem(file);
    if (!problem.empty()) err << "gxhost: cannot write " << file << ": " << problem << "\n";
    return problem.empty();
}

// OUT made ready for a writer (which writes guard.Path(), beside an existing OUT); false, with the
// reason, when it cannot be.
bool BeginOutput(OutputGuard& guard, const std::string& output, std::ostream& err) {
    const int error = guard.Begin();
    if (error != 0) err << "gxhost: cannot write " << output << ": " << std::strerror(error) << "\n";
    return error == 0;
}

// What a failed writer made is removed; what cannot be is told.
void EndFailedOutput(OutputGuard& guard, std::ostream& err) {
    if (const std::string left = guard.Rollback(); !left.empty()) err << "gxhost: warning: " << left << "\n";
}

// The new OUT put in place; false, with the reason, when it cannot be.
bool EndOutput(OutputGuard& guard, std::ostream& err) {
    std::string why;
    if (guard.Commit(why)) return true;
    err << "gxhost: " << why << "\n";
    return false;
}

// READ of file into the drawing; false (and a message) on failure. What the host's own readers had
// to tell on the way (what they left out, references they could not read) comes first.
bool Import(const HostTranslator& t, const std::string& file, const Drawing& drawing, std::ostream& err) {
    int result = 0;
    auto read = [&] { return t.Read(file.c_str(), 0, 0, drawing.Get(), drawing.App(), nullptr, 0); };
    bool ran = false;
    {
        // A reference of the file back to itself is refused.
        const XRefReadingScope reading(file);
        ran = RunEntry(file, read, result, err);
    }
    for (const std::string& notice : HostTakeNotices())
        err << "gxhost: warning: " << notice << "\n";
    if (!ran) return false;
    if (result < 0) {
        ReportFailure(t, file, result, err);
        return false;
    }
    return true;
}

// READ of file into a drawing the host made; false (and a message) when it made none or READ failed.
bool ReadInto(const Drawing& drawing, const HostTranslator& t, const std::string& file, std::ostream& err) {
    if (drawing.Get() == nullptr) {
        err << "gxhost: the host made no drawing\n";
        return false;
    }
    return Import(t, file, drawing, err);
}

// The host's own drawing file (".gxd"), which the host reads and writes itself, without a translator;
// false (and a message naming the file and why) when it cannot.
constexpr char kOwnFileKind[] = "host drawing";

bool ReadOwnFile(const Drawing& drawing, const std::string& file, std::ostream& err) {
    char error[1024] = "";
    if (drawing.Get() != nullptr &&
        GraphicFileOpenEx(nullptr, drawing.Get(), drawing.App(), file.c_str(), 0, error, sizeof error, 35))
        return true;
    err << "gxhost: " << (error[0] ? error : "the host made no drawing") << "\n";
    return false;
}

// How a drawing is read from IN and written to OUT: the translators, none for the host's own file.
struct DrawingEnds {
    bool ownInput = false, ownOutput = false;
    const HostTranslator* importer = nullptr;
    const HostTranslator* exporter = nullptr;
    // What IN is read as.
    std::string InputKind() const { return ownInput ? kOwnFileKind : importer->Descriptor().identifier; }
};

// Finds the translators for IN and OUT (a null name is not used) and checks that IN can be read and
// OUT written; kExitOk, else the exit code (and a message).
int FindDrawingEnds(const Modules& modules, const std::string* input, const std::string* output,
                    DrawingEnds& ends, std::ostream& err) {
    ends.ownInput = input && HostIsOwnDrawingFile(input->c_str());
    ends.ownOutput = output && HostIsOwnDrawingFile(output->c_str());
    if (input && !ends.ownInput) {
        ends.importer = FindTranslator(modules, *input, Direction::Import, err);
        if (ends.importer == nullptr) return kExitUsage;
    }
    if (output && !ends.ownOutput) {
        ends.exporter = FindTranslator(modules, *output, Direction::Export, err);
        if (ends.exporter == nullptr) return kExitUsage;
    }
    if (input && !CanRead(*input, err)) return kExitFailed;
    if (output && !CanWrite(*output, err)) return kExitFailed;
    return kExitOk;
}

// IN read into the drawing by the translator FindDrawingEnds found (or as the host's own file).
bool ReadDrawingInput(const Drawing& drawing, const DrawingEnds& ends, const std::string& input,
                      std::ostream& err) {
    return ends.ownInput ? ReadOwnFile(drawing, input, err) : ReadInto(drawing, *ends.importer, input, err);
}

bool WriteOwnFile(const Drawing& drawing, const std::string& file, std::ostream& err) {
    char error[1024] = "";
    if (GraphicFileSaveEx(nullptr, drawing.Get(), drawing.App(), file.c_str(), 0, error, sizeof error, 33, 0, nullptr))
        return true;
    err << "gxhost: " << error << "\n";
    return false;
}

// Why the walks of the host cannot take the drawing's tree under `root` as a whole, in words: blocks
// nested deeper than the walks follow, or (for an export) more graphics spelled out of inserts than an
// export writes. Empty when they can.
std::string WalkProblem(GraphicStruct* root, bool exporting) {
    const HostInsertMeasure m = HostMeasureInserts(root);
    if (m.depth > HOST_MAX_NESTING)
        return "its blocks and groups nest deeper than " + std::to_string(HOST_MAX_NESTING) + " levels";
    if (exporting && m.graphics > HOST_MAX_SPELLED_GRAPHICS)
        return "its inserts spell out " + std::to_string(m.graphics) + " graphics, more than the " +
               std::to_string(HOST_MAX_SPELLED_GRAPHICS) + " an export writes";
    return std::string();
}

// Host INI settings for one run: each is written before the command and put back after it. A key
// that was not there is removed again, so is a section that was not there once it is empty, and so
// is the file itself when the run made it and left nothing in it.
class IniOverrides {
public:
    ~IniOverrides() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            dbWritePrivateProfileString(it->section.c_str(), it->key.c_str(),
                                        it->existed ? it->value.c_str() : nullptr, file_.c_str());
            if (!it->sectionExisted && Keys(it->section).empty())
                dbWritePrivateProfileString(it->section.c_str(), nullptr, nullptr, file_.c_str());
        }
        if (saved_.empty()) return;
        // Taking a section out leaves the blank line the INI engine put before it: where blank lines
        // are all that differ, the file goes back to what it was byte for byte.
        const std::string now = ReadAll(file_);
        std::error_code ec;
        if (!fileExisted_) {
            if (WithoutBlankLines(now).empty()) std::filesystem::remove(file_, ec);
        } else if (now != before_ && WithoutBlankLines(now) == WithoutBlankLines(before_)) {
            gx::WriteWholeFile(file_, before_);
        }
    }
    // Whether an option is "SECTION.KEY=VALUE" as the INI file can hold it and give back: a section
    // and a key without surrounding blanks or line breaks, no ']' in the section (it would end the
    // section's name), a key that does not start as a comment or a section line does, and a value of
    // one line.
    static bool WellFormed(std::string_view option) {
        const size_t eq = option.find('=');
        if (eq == std::string_view::npos) return false;
        const size_t dot = option.rfind('.', eq);
        if (dot == std::string_view::npos) return false;
        const std::string_view section = option.substr(0, dot), key = option.substr(dot + 1, eq - dot - 1),
                               value = option.substr(eq + 1);
        auto name = [](std::string_view n) {
            return !n.empty() && !IsBlank(n.front()) && !IsBlank(n.back()) &&
                   std::none_of(n.begin(), n.end(), [](char c) { return IsControl(c) && c != '\t'; });
        };
        return name(section) && name(key) && section.find(']') == std::string_view::npos && key[0] != ';' &&
               key[0] != '[' && value.find_first_of("\r\n") == std::string_view::npos;
    }
    // A well-formed option (see WellFormed) as its section, key and value.
    struct Option {
        std::string section, key, value;
    };
    static Option Split(const std::string& option) {
        const size_t eq = option.find('=');
        const size_t dot = option.rfind('.', eq);
        return {option.substr(0, dot), option.substr(dot + 1, eq - dot - 1), option.substr(eq + 1)};
    }
    // Sets a well-formed option, to be put back when the object goes.
    void Set(const std::string& option) {
        const Option o = Split(option);
        if (file_.empty()) {
            char path[4096] = "";
            AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
            file_ = path;
            std::error_code ec;
            fileExisted_ = std::filesystem::exists(file_, ec);
            before_ = ReadAll(file_);
        }
        Saved s{o.section, o.key, false, std::string(), false};
        static const char kAbsent[] = "\x01gxhost-absent\x01";
        char value[4096] = "";
        dbGetPrivateProfileString(s.section.c_str(), s.key.c_str(), kAbsent, value, sizeof value, file_.c_str());
        s.existed = std::string(value) != kAbsent;
        s.value = value;
        s.sectionExisted = HasSection(s.section);
        dbWritePrivateProfileString(s.section.c_str(), s.key.c_str(), o.value.c_str(), file_.c_str());
        saved_.push_back(std::move(s));
    }

private:
    struct Saved {
        std::string section;
        std::string key;
        bool existed;
        std::string value;
        bool sectionExisted;
    };

    // The names of a profile list (sections, or the keys of a section): NUL-separated.
    std::vector<std::string> List(const char* section) const {
        std::vector<char> buffer(1 << 16);
        const DWORD n = dbGetPrivateProfileString(section, nullptr, "", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), file_.c_str());
        std::vector<std::string> names;
        for (size_t at = 0; at < n && buffer[at] != '\0';) {
            names.emplace_back(buffer.data() + at);
            at += names.back().size() + 1;
        }
        return names;
    }
    std::vector<std::string> Keys(const std::string& section) const { return List(section.c_str()); }
    bool HasSection(const std::string& section) const {
        for (const std::string& name : List(nullptr))
            if (EqualNoCase(name, section)) return true;
        return false;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string WithoutBlankLines(const std::string& text) {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string_view line(text.data() + at, end - at);
            if (line.find_first_not_of(" \t\r\n") != std::string_view::npos) out.append(line);
            at = end;
        }
        return out;
    }

    std::string file_;
    bool fileExisted_ = false;
    std::string before_; // the file's bytes before the first setting
    std::vector<Saved> saved_;
};

// The settings of a command that only reads (formats, convert, info, render): a copy of the host's
// INI file in a folder of its own, which the translators read and write for this run alone (a DGN
// import keeps its font table there, say), so the home's file stays as it was.
class RunSettings {
public:
    RunSettings() = default;
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;
    ~RunSettings() {
        if (folder_.empty()) return;
        HostSetIniFile("");
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Makes the copy and points the host at it; false, with the reason, when it cannot be made.
    bool Begin(std::string& problem) {
        char path[4096] = "";
        AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "gxhost-settings-XXXXXX").string();
        if (ec || mkdtemp(pattern.data()) == nullptr) {
            problem = ec ? ec.message() : std::strerror(errno);
            return false;
        }
        folder_ = pattern;
        const std::string copy = folder_ + "/gxhost.ini";
        // Only a file holds settings; a folder or nothing under the name gives none.
        if (fs::is_regular_file(path, ec) && !fs::copy_file(path, copy, ec)) {
            problem = std::string(path) + ": " + ec.message();
            return false;
        }
        HostSetIniFile(copy);
        return true;
    }

private:
    std::string folder_;
};

} // namespace

std::string ResolveModuleDir(const std::string& option, const std::string& fallback) {
    if (!option.empty()) return option;
    const char* env = std::getenv("GX_MODULE_DIR");
    if (env != nullptr && *env != '\0') return env;
    return fallback;
}

std::string DefaultModuleDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "modules";
    return (exe.parent_path().parent_path() / "modules").string();
}

namespace {

// The usage of one command: its lines of the whole usage (the line that names it and those indented
// under it), else the first line and where the rest is told.
void PrintCommandUsage(std::ostream& out, const std::string& command) {
    std::ostringstream all;
    PrintUsage(all);
    std::istringstream lines(all.str());
    std::string line, first, found;
    bool inside = false;
    std::getline(lines, first);
    while (std::getline(lines, line)) {
        const bool named = !command.empty() && line.rfind("  " + command, 0) == 0 &&
                           (line.size() == command.size() + 2 || line[command.size() + 2] == ' ');
        if (named) {
            inside = true;
        } else if (inside && line.rfind("    ", 0) != 0) {
            if (!found.empty()) break;
            inside = false;
        }
        if (inside) found += line + "\n";
    }
    out << first << "\n";
    if (!found.empty())
        out << found;
    else
        out << "gxhost --help lists the commands\n";
}

} // namespace

void PrintUsage(std::ostream& out) {
    out << "usage: gxhost [--modules DIR] [--option SECTION.KEY=VALUE]... COMMAND [ARGS]\n"
           "\n"
           "commands:\n"
           "  formats               list the installed translators and their descriptors\n"
           "  convert IN OUT        import IN and export the drawing to OUT, each through the\n"
           "                        translator that claims the file\n"
           "  info [--dump] FILE    import FILE and summarise the drawing; --dump prints all of it\n"
           "  render [--size WxH] [--view top|front|right|iso] [--shaded] IN OUT\n"
           "                        import IN and draw its active space fitted into a WxH image\n"
           "                        (default 1600x1200, at most 32767 a side), written to OUT as PNG\n"
           "                        (.png), BMP (.bmp), JPEG (.jpg, .jpeg) or GIF (.gif);\n"
           "                        --view looks from that side, --shaded fills facets in flat shades\n"
           "  palettes [--plugins DIR] [--open FILE]... [--run NAME]... [--snapshot DIR]\n"
           "                        list the palette libraries of the module folder and its Palettes\n"
           "                        folder: file, name, command, description, help id, version and\n"
           "                        pane hints; then, with the palette builder registered (gxhost\n"
           "                        register PaletteBuilder), create it as the host creates add-in tools\n"
           "                        and print its commands and the files its scan of DIR/Palettes\n"
           "                        (default: the module folder's) did not take; --open reads a drawing\n"
           "                        and makes it the active one, --run runs the command of that palette\n"
           "                        (its name before \"#\", any case), docking its pane in the host's\n"
           "                        frame; --snapshot writes each docked pane as DIR/TITLE.png and the\n"
           "                        button strips as DIR/buttons-16.png and DIR/buttons-24.png\n"
           "  palette NAME [--open FILE]... [--picture large|small FILE.png] [--save-as FILE]\n"
           "          [--size WxH] [--kind K] [--command ID]... [--answer ok|cancel] [--snapshot FILE.png]\n"
           "          [--type LINE]... [--menu PATH]... [--key KEY]...\n"
           "                        load the palette module NAME into the host, open the files (the\n"
           "                        last active), print its answers, write its picture, make its window\n"
           "                        in a WxH palette area (default 280x520; --kind asks for the palette\n"
           "                        of kind K), send it each command (modal dialogs end as --answer\n"
           "                        says, default ok, each printed), write the area once idle, save the\n"
           "                        active drawing, end the application and print the boxes shown;\n"
           "                        the palette is initialized with the main frame (when it exports\n"
           "                        PltInitialize) before its window is made, each --type LINE is typed\n"
           "                        into the host's input field with Enter and each --menu PATH chosen\n"
           "                        from the host's menu, in order, printing the host's events\n"
           "                        (run ID PATH, handled, not handled); each --key KEY (Up, Down,\n"
           "                        Escape ...) is pressed in that field, printing \"key KEY: \" and\n"
           "                        its text; the host's trace lines of the run are printed at its end\n"
           "          [--field NAME=VALUE]...\n"
           "                        types VALUE into the running tool's field NAME as the host's\n"
           "                        inspector bar does, in order with --type; the tool runner's calls\n"
           "                        and notifications are printed; --save-as without --open starts\n"
           "                        with a new drawing\n"
           "          [--input TEXT]... [--press KEY]...\n"
           "                        --input types TEXT and Enter into the palette's own input line (the\n"
           "                        console's), --press presses KEY there, in order with --type\n"
           "          [--select TEXT] [--file PATH]\n"
           "                        --select selects the first tree item showing TEXT first, --file\n"
           "                        answers the file dialogs with PATH (else they are cancelled)\n"
           "  setup STEM import|export [--press ID]... [--ok] [--snapshot FILE.png]\n"
           "                        run the SETUP entry of the translator that formats lists under\n"
           "                        that name, or of that stem (DGN, IGS, STL ...): its options dialog\n"
           "                        gets a click on each control ID in order (one it lacks cancels it),\n"
           "                        then OK with --ok, which saves the settings, else Cancel; --snapshot\n"
           "                        saves the dialog's pixels just before it ends; prints every message\n"
           "                        box and the entry's answer\n"
           "  tools                 list the tool libraries of the module folder and of each --tools\n"
           "                        DIR: per tool its command id, names, texts, values and bitmaps;\n"
           "                        then the add-in tools registered from the module folder with\n"
           "                        their commands, and the modules whose add-in tools are not\n"
           "                        (gxhost register NAME registers them)\n"
           "  tool [IN] MENUPATH|NAME [--point X,Y[,Z]] [--drag X,Y[,Z]] [--option N]\n"
           "       [--field N=TEXT] [--lock N] [--key Enter|Escape] [--snapshot FILE.png]...\n"
           "       [--save OUT]\n"
           "                        run one tool on IN (a new drawing without it, shown in a view\n"
           "                        window of the main frame) with the inputs in order, printing each\n"
           "                        protocol call with its answer and the prompt; --snapshot saves the\n"
           "                        main frame as it shows at that point; an input after the tool's\n"
           "                        end is said not to be taken; OUT is written through its\n"
           "                        translator; exit 1 when the tool cannot start; the host's own\n"
           "                        Draw|Line and Draw|Circle|CenterAndPoint run when no library has\n"
           "                        the tool\n"
           "                        registered add-in tools also take --move X,Y (the pointer moves\n"
           "                        there), --button N (a click of that button at the last point) and\n"
           "                        --page ok|cancel (the answer of the automatic property pages)\n"
           "       [--console]      the command console runs beside the tool (its tracker in front\n"
           "                        of it) and its history is printed at the end\n"
           "  registry [KEY]        print the registry of the host's home, or KEY and what is below it\n"
           "                        (KEY starts with a root: HKEY_LOCAL_MACHINE or HKLM, HKCR ...)\n"
           "  register [--unregister] [MODULE...]\n"
           "                        register the named modules (by default every module of the module\n"
           "                        folder that can register itself) into the registry of the host's\n"
           "                        home, or unregister them\n"
           "  script FILE.py [ARGS] run a Python script with /usr/bin/python3 and the gxcom binding;\n"
           "                        registers the module folder first when the home has no ZEMOGX\n"
           "                        classes; the script's exit status is gxhost's\n"
           "  typelib MODULE[/N]|FILE\n"
           "                        print a type library as IDL: resource TYPELIB 1 (or N) of a module,\n"
           "                        or a type-library file\n"
           "  chart [IN] [--csv FILE] [--title TEXT] [--vertical|--horizontal] [--standard|--tree]\n"
           "        [--thickness thin|medium|thick] [--save-csv FILE] [--no-draw] [--snapshots DIR]\n"
           "        [--render OUT.png [--size WxH]] [--save OUT]\n"
           "                        run the chart wizard (HierarchyChart) on IN (a new drawing\n"
           "                        without it), its pages played as a user: open FILE or create a\n"
           "                        new chart, type the title, choose direction, connectors and\n"
           "                        thickness, save the chart to --save-csv and draw it (not with\n"
           "                        --no-draw); --snapshots writes each page as DIR/ID.png; then\n"
           "                        --render draws the drawing as render does and --save writes it\n"
           "                        as convert does\n"
           "  publish [--folder DIR] [--space NAME[:FORMAT[:custom]]]... [--all-in-one] [--full-sized]\n"
           "          [--no-browser] [--size WxH] [--max WxH] [--colors RRGGBB,RRGGBB] [--title TEXT]\n"
           "          [--text TEXT] [--position above|below|right|left] [--snapshots DIR] DRAWING...\n"
           "                        publish each drawing as web pages through the web publisher\n"
           "                        (Bimerra.WebPublish.1, created through the registry; the module\n"
           "                        folder is registered first when needed), its dialogs played as a\n"
           "                        user: DIR typed into \"Save in\", the --space rows checked (others\n"
           "                        cleared; FORMAT and custom chosen in the row's drop-downs; a name\n"
           "                        holding ':' is given with its FORMAT), the check boxes as the\n"
           "                        options say, --size (picture), --max (full-sized picture) and\n"
           "                        --colors (text, background) through Options, then Publish; each\n"
           "                        custom row's layout gets --title, --text and --position; message\n"
           "                        boxes answer their default button (the viewer warning goes on);\n"
           "                        prints the publish and layout dialogs, each box, \"DoPublish N\" and\n"
           "                        the browser's requests; --snapshots writes each dialog as\n"
           "                        DIR/ID.png; exit 0 when every DoPublish answered 0 after Publish\n";
    PrintDwgObjUsage(out);
    out << "\n"
           "options:\n"
           "  --modules DIR         the folder of the modules\n"
           "  --tools DIR           a further folder of tool libraries (repeatable)\n"
           "  --option SECTION.KEY=VALUE\n"
           "                        set a key of the host's INI file for this run only (repeatable);\n"
           "                        translators read their options there, e.g.\n"
           "                        --option Stl_Export.varBin=0 writes ASCII STL\n"
           "  -h, --help            this text\n"
           "\n"
           "The module folder is --modules DIR when given, else $GX_MODULE_DIR when set (either\n"
           "must hold translators), else the build's module folder (<folder of gxhost>/../modules).\n"
           "Settings are kept in gxhost.ini in the host's home. Only setup writes them (with --ok);\n"
           "formats, convert, info and render give the translators a copy for the run, and leave\n"
           "the file as it was.\n"
           "A file goes to the translator that claims its extension. Files named .iges or .mts,\n"
           "when no translator claims those, go to the translator of IGS or MTX files.\n"
           "convert never writes over IN, and leaves an existing OUT as it was when it fails.\n"
           "Exit status: 0 done, 1 a translator or file failed, 2 usage error or no translator.\n";
}

namespace {

int FormatsOf(const Modules& modules, std::ostream& out) {
    const TranslatorScan& scan = modules.All();
    if (scan.translators.empty()) {
        std::error_code ec;
        out << "no translator is installed in " << modules.dir
            << (fs::is_directory(modules.dir, ec) ? "" : " (the folder does not exist)") << "\n";
        return kExitOk;
    }
    struct Row {
        std::string cells[6];
    };
    std::vector<Row> rows;
    rows.push_back({{"EXT", "DESCRIPTION", "IDENTIFIER", "IMPORT", "EXPORT", "FILE"}});
    for (const auto& t : scan.translators) {
        const TranslatorDescriptor& d = t->Descriptor();
        rows.push_back({{d.extension, d.description, d.identifier, t->CanImport() ? "yes" : "no",
                         t->CanExport() ? "yes" : "no", FileName(t->Path())}});
    }
    size_t width[6] = {};
    for (const Row& r : rows)
        for (int i = 0; i < 6; ++i)
            width[i] = std::max(width[i], r.cells[i].size());
    out << scan.translators.size() << (scan.translators.size() == 1 ? " translator" : " translators")
        << " in " << modules.dir << ":\n";
    for (const Row& r : rows) {
        out << " ";
        for (int i = 0; i < 6; ++i) {
            out << " " << r.cells[i];
            if (i < 5) out << std::string(width[i] - r.cells[i].size() + 1, ' ');
        }
        out << "\n";
    }
    return kExitOk;
}

int WriteWith(const Drawing& drawing, const HostTranslator* exporter, const std::string& from,
              const std::string& output, std::ostream& out, std::ostream& err);

int ConvertWith(const Modules& modules, const std::string& input, const std::string& output,
                std::ostream& out, std::ostream& err) {
    // Writing the file that is being read would destroy it: refused before anything is read.
    if (RefuseSameFile(input, output, err)) return kExitUsage;
    DrawingEnds ends;
    if (const int found = FindDrawingEnds(modules, &input, &output, ends, err); found != kExitOk)
        return found;

    Drawing drawing;
    if (!ReadDrawingInput(drawing, ends, input, err)) return kExitFailed;
    return WriteWith(drawing, ends.exporter, input + " (" + ends.InputKind() + ")", output, out, err);
}

// The drawing's model space written to OUT by the exporter (the host's own file without one); says
// "FROM -> OUT (kind)".
int WriteWith(const Drawing& drawing, const HostTranslator* exporter, const std::string& from,
              const std::string& output, std::ostream& out, std::ostream& err) {
    if (exporter == nullptr) { // written whole through a temporary file: an existing OUT stays unless it succeeds
        if (!WriteOwnFile(drawing, output, err)) return kExitFailed;
        out << from << " -> " << output << " (" << kOwnFileKind << ")\n";
        return kExitOk;
    }
    // An existing OUT stays as it was unless the export succeeds.
    OutputGuard guard(output);
    if (!BeginOutput(guard, output, err)) return kExitFailed;
    int result = 0;
    auto write = [&] {
        // The whole of model space: every graphic of its root.
        return exporter->Write(guard.Path().c_str(), 0, DrawingGetModelRoot(drawing.Get()), drawing.Get(),
                               drawing.App(), GRAPHIC_CHILD_NORMAL);
    };
    HostTakeNotices(); // what earlier work left untaken is no notice of this write
    const bool ran = RunEntry(output, write, result, err);
    // What the writer left out of the file on purpose, told once the file is there.
    const std::vector<std::string> notices = HostTakeNotices();
    if (!ran) {
        EndFailedOutput(guard, err);
        return kExitFailed;
    }
    if (result < 0) {
        EndFailedOutput(guard, err);
        // The reason the drawing is refused, where the walk finds one, in place of the translator's code.
        if (const std::string problem = WalkProblem(DrawingGetModelRoot(drawing.Get()), true); !problem.empty())
            err << output << ": the drawing cannot be exported: " << problem << " (" << result << ")\n";
        else
            ReportFailure(*exporter, output, result, err, &guard);
        return kExitFailed;
    }
    if (!EndOutput(guard, err)) return kExitFailed;
    for (const std::string& notice : notices)
        err << "gxhost: warning: " << guard.Told(notice) << "\n";
    out << from << " -> " << output << " (" << exporter->Descriptor().identifier << ")\n";
    return kExitOk;
}

int SetupWith(const Modules& modules, const SetupRequest& request, std::ostream& out, std::ostream& err) {
    // By its stem, or by the name formats lists it under.
    const HostTranslator* translator = nullptr;
    for (const auto& t : modules.All().translators)
        if (EqualNoCase(t->Descriptor().stem, request.stem) || EqualNoCase(t->Descriptor().extension, request.stem)) {
            translator = t.get();
            break;
        }
    if (translator == nullptr) {
        err << "gxhost: no translator is named '" << request.stem << "'; installed: " << InstalledList(modules)
            << "\n";
        return kExitUsage;
    }
    if (translator->SetupEntry() == nullptr) {
        err << "gxhost: translator " << translator->Descriptor().identifier << " has no SETUP entry\n";
        return kExitUsage;
    }
    if (const int problem = OutputsProblem({{request.snapshot, true}}, err); problem != kExitOk) return problem;
    // The responder acts in the first dialog only: the presses, the snapshot, then OK or Cancel. A dialog
    // that a press opens is cancelled.
    // A control the dialog lacks ends it with Cancel at once: nothing after it is pressed or saved.
    bool snapshotSaved = request.snapshot.empty();
    bool acted = false;
    int missing = 0;
    bool isMissing = false;
    gx::DialogResponder previous = gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        if (acted) {
            gx::ClickDlgItem(dialog, IDCANCEL);
            return;
        }
        acted = true;
        for (int id : request.presses) {
            if (!gx::ClickDlgItem(dialog, id)) {
                missing = id;
                isMissing = true;
                if (IsWindow(dialog)) gx::ClickDlgItem(dialog, IDCANCEL);
                return;
            }
            gx::PumpMessages();
        }
        gx::PumpMessages();
        if (!request.snapshot.empty() && IsWindow(dialog)) {
            std::string error;
            snapshotSaved = SaveWindowPicture(dialog, request.snapshot, error);
            if (!snapshotSaved) err << "gxhost: cannot write " << request.snapshot << ": " << error << "\n";
        }
        if (IsWindow(dialog)) gx::ClickDlgItem(dialog, request.ok ? IDOK : IDCANCEL);
    });
    // Boxes answer their default button; they are reported below.
    gx::MessageBoxResponder previousBoxes = gx::SetMessageBoxResponder(
        [](HWND, const std::string&, const std::string&, UINT type) { return gx::MessageBoxDefaultAnswer(type); });
    gx::ClearMessageBoxLog();
    int result = 0;
    const unsigned failedWrites = HostIniWriteFailures();
    const bool ran = RunEntry(request.stem + "SETUP", [&] { return translator->Setup(AppGetCurrentApp(), request.import); },
                              result, err);
    gx::SetDialogResponder(previous);
    gx::SetMessageBoxResponder(previousBoxes);
    for (const gx::MessageBoxRecord& box : gx::MessageBoxLog())
        out << "message box [" << box.caption << "]: " << box.text << "\n";
    if (!ran) return kExitFailed;
    out << translator->Descriptor().stem << "SETUP " << (request.import ? "import" : "export") << " answered "
        << result << "\n";
    if (isMissing) {
        err << "gxhost: the dialog has no control " << missing << ": it was cancelled\n";
        return kExitUsage;
    }
    if (HostIniWriteFailures() != failedWrites) {
        char ini[4096] = "";
        AppGetINIFileName(AppGetCurrentApp(), ini, sizeof ini);
        const std::string why = WriteProblem(ini);
        err << "gxhost: the settings could not be saved in " << ini << (why.empty() ? "" : ": ") << why << "\n";
        return kExitFailed;
    }
    if (!request.snapshot.empty() && !acted) err << "gxhost: no dialog was shown: no snapshot written\n";
    return snapshotSaved && (acted || request.snapshot.empty()) ? kExitOk : kExitFailed;
}

int InfoWith(const Modules& modules, const std::string& file, bool dump, std::ostream& out,
             std::ostream& err) {
    DrawingEnds ends;
    if (const int found = FindDrawingEnds(modules, &file, nullptr, ends, err); found != kExitOk) return found;
    Drawing drawing;
    if (!ReadDrawingInput(drawing, ends, file, err)) return kExitFailed;
    out << file << " (" << ends.InputKind() << ")\n";
    PrintDrawingSummary(drawing.Get(), out);
    if (dump) out << TerminalText(HostDumpDrawing(drawing.Get()));
    // What lies deeper than the walks follow is not in the extents: said, not passed over.
    if (const std::string problem = WalkProblem(DrawingGetModelRoot(drawing.Get()), false); !problem.empty()) {
        err << "gxhost: " << file << ": the extents leave out part of the drawing: " << problem << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

int WithDrawing(const std::string& moduleDir, const std::string& input, const std::string& save,
                const std::function<int(AppStruct*, DrawingStruct*)>& work, std::ostream& out, std::ostream& err) {
    const Modules modules = OpenModules(moduleDir, err);
    DrawingEnds ends;
    if (const int found = FindDrawingEnds(modules, input.empty() ? nullptr : &input,
                                          save.empty() ? nullptr : &save, ends, err);
        found != kExitOk)
        return found;
    Drawing drawing;
    if (drawing.Get() == nullptr) {
        err << "gxhost: the host made no drawing\n";
        return kExitFailed;
    }
    if (!input.empty() && !ReadDrawingInput(drawing, ends, input, err)) return kExitFailed;
    AppRecSetActiveDrawing(drawing.App(), drawing.Get());
    const int result = work(drawing.App(), drawing.Get());
    if (result != kExitOk || save.empty()) return result;
    const std::string from =
        input.empty() ? std::string("new drawing") : input + " (" + ends.InputKind() + ")";
    return WriteWith(drawing, ends.exporter, from, save, out, err);
}

int SaveProblem(const std::string& moduleDir, const std::string& save, std::ostream& err) {
    const Modules modules = OpenModules(moduleDir, err);
    DrawingEnds ends;
    return FindDrawingEnds(modules, nullptr, &save, ends, err);
}

int OutputsProblem(const std::vector<CommandOutput>& outputs, std::ostream& err) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = outputs[i].path;
        if (path.empty()) continue;
        if (outputs[i].picture && TranslatorFileExtension(path) != "PNG") {
            err << "gxhost: a snapshot is a PNG picture: its name must end in .png, not '" << path << "'\n";
            return kExitUsage;
        }
        for (size_t j = 0; j < i; ++j)
            if (!outputs[j].path.empty() && SameFile(fs::absolute(outputs[j].path).string(), fs::absolute(path).string())) {
                err << "gxhost: " << outputs[j].path << " and " << path
                    << " name one file: one output would be written over the other\n";
                return kExitUsage;
            }
        if (!CanWrite(path, err)) return kExitFailed;
    }
    return kExitOk;
}

// "WxH": two whole numbers from 1 to 100000.
bool ParseSize(const std::string& text, unsigned& width, unsigned& height) {
    unsigned w = 0, h = 0;
    char x = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%6u%c%6u%n", &w, &x, &h, &used) != 3 || (x != 'x' && x != 'X') ||
        used != static_cast<int>(text.size()) || w < 1 || h < 1 || w > 100000 || h > 100000)
        return false;
    width = w;
    height = h;
    return true;
}

namespace {

// Gives the drawing an active viewport with a camera on its view and a render scene, so the render
// fills facets in flat shades.
bool MakeShaded(DrawingStruct* drawing) {
    ViewportStruct* settings = ViewportNewEx();
    if (settings == nullptr) return false;
    ViewportSetSpaceMode(settings, DrawingGetSpaceMode(drawing));
    ViewportSetCamera(settings, CameraNewEx());
    HostDrawingSetActiveViewport(drawing, settings);
    ViewportDispose(&settings);
    ViewportStruct* active = DrawingGetActiveViewport(drawing);
    if (active == nullptr || ViewportGetCamera(active) == nullptr) return false;
    RenderSceneStruct* scene = RenderSceneNew();
    if (scene == nullptr) return false;
    ViewportSetRenderScene(active, scene);
    return true;
}

// The root of the space a render draws: model space, or the paper space when it is the active one or
// where the drawing is.
GraphicStruct* ActiveRoot(DrawingStruct* drawing) {
    return RenderSpaceIsPaper(drawing) ? DrawingGetPaperRoot(drawing) : DrawingGetModelRoot(drawing);
}

constexpr unsigned kMostRenderSide = kMostPictureSide;

// The meter shows the render's progress, band by band, and goes when the render ends.
class RenderMeter {
public:
    RenderMeter(AppStruct* app, const std::string& output) : app_(app) {
        AppStartMeter(app_, 100, ("Rendering " + output).c_str(), 0);
    }
    ~RenderMeter() { AppKillMeter(app_); }
    RenderMeter(const RenderMeter&) = delete;
    RenderMeter& operator=(const RenderMeter&) = delete;
    void Show(int percent) { AppIncMeter(app_, static_cast<unsigned>(std::clamp(percent, 0, 100))); }

private:
    AppStruct* app_;
};

// The image files render writes: PNG, BMP, JPEG and GIF, by the extension in any case.
bool IsRenderImageName(const std::string& output) {
    const std::string extension = TranslatorFileExtension(output);
    return extension == "PNG" || extension == "BMP" || extension == "JPG" || extension == "JPEG" || extension == "GIF";
}

// Only these formats are written: another name would hold bytes it does not promise.
int RenderNameProblem(const RenderRequest& request, std::ostream& err) {
    if (IsRenderImageName(request.output)) return kExitOk;
    err << "gxhost: render writes PNG, BMP, JPEG or GIF images: OUT must end in .png, .bmp, .jpg, .jpeg or "
           ".gif, not '"
        << request.output << "'\n";
    return kExitUsage;
}

int RenderSizeProblem(const RenderRequest& request, std::ostream& err) {
    if (request.width <= kMostRenderSide && request.height <= kMostRenderSide) return kExitOk;
    err << "gxhost: cannot render " << request.input << " into " << request.output << ": a side of "
        << request.width << " x " << request.height << " pixels is more than the " << kMostRenderSide
        << " pixels a picture can have\n";
    return kExitFailed;
}

} // namespace

int RenderOutputProblem(const RenderRequest& request, std::ostream& err) {
    if (const int problem = RenderNameProblem(request, err); problem != kExitOk) return problem;
    return RenderSizeProblem(request, err);
}

int RenderWith(AppStruct* app, DrawingStruct* drawing, const RenderRequest& request, std::ostream& err) {
    const std::string& input = request.input;
    const std::string& output = request.output;
    auto refuse = [&](const std::string& why) {
        err << "gxhost: cannot render " << input << " into " << output << ": " << why << "\n";
        return kExitFailed;
    };
    GraphicStruct* root = ActiveRoot(drawing);
    if (const std::string problem = WalkProblem(root, false); !problem.empty())
        return refuse("the drawing cannot be drawn: " + problem);
    if (!request.view.empty() && !SetView(drawing, request.view)) {
        err << "gxhost: the view cannot be set\n";
        return kExitFailed;
    }
    if (request.shaded && !MakeShaded(drawing)) {
        err << "gxhost: the drawing cannot be given a shaded view\n";
        return kExitFailed;
    }

    // The image writer keeps an existing OUT as it was unless the picture is written whole.
    std::unique_ptr<gx::ImageWriter> writer = gx::MakeImageWriter(output);
    HostTakeRedrawLeftOut();
    RenderMeter meter(app, output);
    RenderImageRequest image;
    image.app = app;
    image.drawing = drawing;
    image.path = output;
    image.width = request.width;
    image.height = request.height;
    image.shaded = request.shaded;
    image.whereTheDrawingIs = true;
    image.progress = [&meter](int percent) { meter.Show(percent); };
    if (const std::string why = RenderDrawingImage(image, *writer); !why.empty()) return refuse(why);
    if (const int64_t leftOut = HostTakeRedrawLeftOut())
        err << "gxhost: warning: " << output << " leaves out " << leftOut
            << " block insertions: the drawing's inserts spell out more than a render draws\n";
    return kExitOk;
}

namespace {

int RenderFileWith(const Modules& modules, const RenderRequest& request, std::ostream& out, std::ostream& err) {
    const std::string& input = request.input;
    const std::string& output = request.output;
    if (RefuseSameFile(input, output, err)) return kExitUsage;
    if (const int problem = RenderNameProblem(request, err); problem != kExitOk) return problem;
    // IN is read as `info` and `convert` read it (the host's own file among them); OUT is a picture.
    DrawingEnds ends;
    if (const int found = FindDrawingEnds(modules, &input, nullptr, ends, err); found != kExitOk) return found;
    if (const int problem = RenderSizeProblem(request, err); problem != kExitOk) return problem;
    if (!CanWrite(output, err)) return kExitFailed;
    Drawing drawing;
    if (!ReadDrawingInput(drawing, ends, input, err)) return kExitFailed;
    if (const int rendered = RenderWith(drawing.App(), drawing.Get(), request, err); rendered != kExitOk)
        return rendered;
    out << input << " (" << ends.InputKind() << ") -> " << output << " (" << request.width << " x "
        << request.height << ")\n";
    return kExitOk;
}

// Why a folder named with --modules cannot serve: it cannot be opened as a folder, or it holds no
// translator. Empty when it serves.
std::string ModuleFolderProblem(const Modules& modules) {
    std::error_code ec;
    const fs::file_status status = fs::status(modules.dir, ec);
    if (ec) return ec.message();
    if (!fs::is_directory(status)) return std::strerror(ENOTDIR);
    if (!modules.AnyTranslator()) return "no translator in this folder";
    return std::string();
}

} // namespace

int Formats(const std::string& moduleDir, std::ostream& out, std::ostream& err) {
    return FormatsOf(OpenModules(moduleDir, err), out);
}

int Convert(const std::string& moduleDir, const std::string& input, const std::string& output,
            std::ostream& out, std::ostream& err) {
    return ConvertWith(OpenModules(moduleDir, err), input, output, out, err);
}

int Render(const std::string& moduleDir, const RenderRequest& request, std::ostream& out, std::ostream& err) {
    return RenderFileWith(OpenModules(moduleDir, err), request, out, err);
}

bool SetView(DrawingStruct* drawing, const std::string& view) {
    static const struct {
        const char* name;
        double position[3];
        double up[3];
    } kViews[] = {{"top", {0, 0, 1}, {0, 1, 0}},
                  {"front", {0, -1, 0}, {0, 0, 1}},
                  {"right", {1, 0, 0}, {0, 0, 1}},
                  {"iso", {1, -1, 1}, {0, 0, 1}}};
    for (const auto& v : kViews) {
        if (view != v.name) continue;
        TableStruct* vars = DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES);
        VertexStruct* position = VertexNewEx(v.position[0], v.position[1], v.position[2]);
        VertexStruct* target = VertexNewEx();
        VertexStruct* up = VertexNewEx(v.up[0], v.up[1], v.up[2]);
        const bool set = TableSetVertexVar(vars, DRAWING_VAR_CAMERA_POSITION, position) &&
                         TableSetVertexVar(vars, DRAWING_VAR_CAMERA_TARGET, target) &&
                         TableSetVertexVar(vars, DRAWING_VAR_CAMERA_UP, up);
        VertexDispose(&up);
        VertexDispose(&target);
        VertexDispose(&position);
        return set;
    }
    return false;
}

int Info(const std::string& moduleDir, const std::string& file, bool dump, std::ostream& out,
         std::ostream& err) {
    return InfoWith(OpenModules(moduleDir, err), file, dump, out, err);
}

int Registry(const std::string& key, std::ostream& out, std::ostream& err) {
    const std::string text = gx::RegistryExport(key);
    if (text.empty()) {
        err << "gxhost: registry: there is no key " << key << "\n";
        return kExitFailed;
    }
    out << text;
    return kExitOk;
}

namespace {

// A module named on the command line: a path, a file of the module folder, or a name the module
// table maps.
std::string FindModule(const std::string& moduleDir, const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(name, ec)) return name;
    for (const std::string& candidate : {moduleDir + "/" + name, moduleDir + "/" + name + ".so"})
        if (fs::is_regular_file(candidate, ec)) return candidate;
    return gx::ResolveModulePath(name);
}

using ServerEntry = HRESULT (*)();

std::string HexCode(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

} // namespace

int RegisterModules(const std::string& moduleDir, const std::vector<std::string>& names, bool unregister,
                    std::ostream& out, std::ostream& err) {
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::vector<std::string> files;
    if (names.empty()) {
        std::error_code ec;
        for (fs::directory_iterator it(moduleDir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".so" && it->is_regular_file(ec)) files.push_back(it->path().string());
        std::sort(files.begin(), files.end());
    } else {
        for (const std::string& name : names) {
            std::string file = FindModule(moduleDir, name);
            if (file.empty()) {
                err << "gxhost: register: there is no module " << name << "\n";
                return kExitUsage;
            }
            files.push_back(file);
        }
    }
    gx::AddModuleSearchDir(moduleDir);
    int done = 0;
    bool failed = false;
    // Each module sets tens of values; the file is written once, after the last.
    gx::RegistrySaveScope saves;
    for (const std::string& file : files) {
        HMODULE module = LoadLibraryA(file.c_str());
        if (!module) {
            err << "gxhost: " << file << ": cannot be loaded\n";
            failed = true;
            continue;
        }
        auto fn = reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
        if (!fn) {
            if (!names.empty()) {
                err << "gxhost: " << FileName(file) << " cannot register itself (no " << entry << ")\n";
                failed = true;
            }
        } else if (const HRESULT hr = fn(); FAILED(hr)) {
            err << "gxhost: " << FileName(file) << ": " << entry << " failed with " << HexCode(hr) << "\n";
            failed = true;
        } else {
            out << (unregister ? "unregistered " : "registered ") << FileName(file) << "\n";
            ++done;
        }
        FreeLibrary(module);
    }
    if (const LONG saved = saves.End(); saved != ERROR_SUCCESS) {
        err << "gxhost: register: cannot write " << gx::RegistryFile() << " (error " << saved << ")\n";
        return kExitFailed;
    }
    if (done == 0 && !failed) out << "no module of " << moduleDir << " registers itself\n";
    out << "registry: " << gx::RegistryFile() << "\n";
    return failed ? kExitFailed : kExitOk;
}

int TypeLib(const std::string& moduleDir, const std::string& name, std::ostream& out, std::ostream& err) {
    // "MODULE/N" or "MODULE\N": resource N of the module.
    std::string base = name, suffix;
    const size_t sep = gx::LastSeparator(name);
    if (sep != std::string::npos && sep + 1 < name.size() &&
        std::all_of(name.begin() + long(sep + 1), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::error_code ec;
        if (!fs::is_regular_file(name, ec)) {
            base = name.substr(0, sep);
            suffix = "\\" + name.substr(sep + 1);
        }
    }
    const std::string file = FindModule(moduleDir, base);
    if (file.empty()) {
        err << "gxhost: typelib: there is no file or module " << base << "\n";
        return kExitUsage;
    }
    ITypeLib* lib = nullptr;
    const std::u16string path = gx::AnsiToWide(file + suffix);
    const HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr)) {
        err << "gxhost: " << name << " holds no type library (" << HexCode(hr) << ")\n";
        return kExitFailed;
    }
    out << gx::ole::TypeLibIdl(lib);
    lib->Release();
    return kExitOk;
}

int Script(const std::string& moduleDir, const std::string& file, const std::vector<std::string>& args,
           std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        err << "gxhost: script: there is no file " << file << "\n";
        return kExitUsage;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "ZEMOGX.Application\\CLSID", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
    } else {
        std::ostringstream quiet;
        const int registered = RegisterModules(moduleDir, {}, false, quiet, quiet);
        out << "registered the modules of " << moduleDir << " into " << gx::RegistryFile()
            << (registered == kExitOk ? "" : " (some failed)") << "\n";
    }
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::string binding = (exe.parent_path().parent_path() / "python").string();
    auto prepend = [](const char* name, const std::string& value, char separator) {
        const char* old = std::getenv(name);
        const std::string joined = old && *old ? value + separator + old : value;
        setenv(name, joined.c_str(), 1);
    };
    prepend("PYTHONPATH", binding, ':');
    setenv("GX_HOME", HostGetHomeDir().c_str(), 1);
    setenv("GX_MODULE_DIR", moduleDir.c_str(), 1);
    const std::string runtime = GXHOST_SANITIZER_RUNTIME;
    if (!runtime.empty()) {
        prepend("LD_PRELOAD", runtime, ':');
        // The interpreter's own allocations are not ours to account for.
        const char* old = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", ((old && *old ? std::string(old) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
    }
    std::vector<std::string> words{"/usr/bin/python3", file};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    out.flush();
    err.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        err << "gxhost: script: cannot start /usr/bin/python3\n";
        return kExitFailed;
    }
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Run(const std::vector<std::string>& args, const std::string& defaultModuleDir, std::ostream& out,
        std::ostream& err) {
    std::string modules;
    bool dump = false;
    bool unregister = false;
    RenderRequest render;
    bool renderOption = false;
    SetupRequest setup;
    bool setupOption = false;
    std::vector<std::string> options;
    std::vector<std::string> words;
    std::vector<std::string> toolFolders; // "--tools DIR" pairs for the tools commands
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A script's arguments are its own.
        if (words.size() >= 2 && words[0] == "script") {
            words.push_back(a);
            continue;
        }
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            // The dwgobj command takes its own options.
            if (words.empty() && a == "dwgobj")
                return DwgObj(ResolveModuleDir(modules, defaultModuleDir),
                              std::vector<std::string>(args.begin() + long(i) + 1, args.end()), out, err);
            if (words.empty() && a == "palettes")
                return Palettes(ResolveModuleDir(modules, defaultModuleDir),
                                std::vector<std::string>(args.begin() + long(i) + 1, args.end()), out, err);
            if (words.empty() && a == "chart")
                return Chart(ResolveModuleDir(modules, defaultModuleDir),
                             std::vector<std::string>(args.begin() + long(i) + 1, args.end()), out, err);
            if (words.empty() && a == "publish")
                return Publish(ResolveModuleDir(modules, defaultModuleDir),
                               std::vector<std::string>(args.begin() + long(i) + 1, args.end()), out, err);
            if (words.empty() && a == "palette")
                return Palette(ResolveModuleDir(modules, defaultModuleDir),
                               std::vector<std::string>(args.begin() + long(i) + 1, args.end()), out, err);
            // The tools commands take their own options, the --tools folders given before them too.
            if (words.empty() && (a == "tools" || a == "tool")) {
                std::vector<std::string> rest = toolFolders;
                rest.insert(rest.end(), args.begin() + long(i) + 1, args.end());
                return (a == "tools" ? Tools : Tool)(ResolveModuleDir(modules, defaultModuleDir), rest, out, err);
            }
            words.push_back(a);
        } else if (a == "--tools") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "gxhost: --tools needs a DIR\n";
                return kExitUsage;
            }
            toolFolders.push_back("--tools");
            toolFolders.push_back(args[++i]);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            PrintUsage(out);
            return kExitOk;
        } else if (a == "--modules") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "gxhost: --modules needs a folder\n";
                return kExitUsage;
            }
            modules = args[++i];
        } else if (a.rfind("--modules=", 0) == 0 && a.size() > 10) {
            modules = a.substr(10);
        } else if (a == "--option") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "gxhost: --option needs SECTION.KEY=VALUE\n";
                return kExitUsage;
            }
            options.push_back(args[++i]);
        } else if (a.rfind("--option=", 0) == 0 && a.size() > 9) {
            options.push_back(a.substr(9));
        } else if (a == "--unregister") {
            unregister = true;
        } else if (a == "--ok") {
            setup.ok = true;
            setupOption = true;
        } else if (a == "--press" || a == "--snapshot") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "gxhost: " << a << (a == "--press" ? " needs a control ID\n" : " needs a FILE.png\n");
                return kExitUsage;
            }
            const std::string& value = args[++i];
            setupOption = true;
            if (a == "--snapshot") {
                setup.snapshot = value;
            } else {
                char* end = nullptr;
                errno = 0;
                const long id = std::strtol(value.c_str(), &end, 10);
                if (*end != '\0' || errno != 0 || id < -32768 || id > 65535) {
                    err << "gxhost: --press needs a control ID, a whole number, not '" << value << "'\n";
                    return kExitUsage;
                }
                setup.presses.push_back(static_cast<int>(id));
            }
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--shaded") {
            render.shaded = true;
            renderOption = true;
        } else if (a == "--size" || a == "--view") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "gxhost: " << a << (a == "--size" ? " needs WxH\n" : " needs top, front, right or iso\n");
                return kExitUsage;
            }
            const std::string& value = args[++i];
            renderOption = true;
            if (a == "--view") {
                if (value != "top" && value != "front" && value != "right" && value != "iso") {
                    err << "gxhost: --view needs top, front, right or iso, not '" << value << "'\n";
                    return kExitUsage;
                }
                render.view = value;
            } else if (!ParseSize(value, render.width, render.height)) {
                err << "gxhost: --size needs WxH, two whole numbers from 1 to 32767, not '" << value << "'\n";
                return kExitUsage;
            }
        } else {
            err << "gxhost: unknown option '" << a << "'\n";
            PrintCommandUsage(err, words.empty() ? std::string() : words[0]);
            return kExitUsage;
        }
    }
    const std::string command = words.empty() ? std::string() : words[0];
    auto usage = [&](const char* why) {
        err << "gxhost: " << why << "\n";
        PrintCommandUsage(err, command);
        return kExitUsage;
    };
    if (words.empty()) return usage("no command given");
    if (dump && command != "info") return usage("--dump belongs to the info command");
    if (renderOption && command != "render") return usage("--size, --view and --shaded belong to the render command");
    if (unregister && command != "register") return usage("--unregister belongs to the register command");
    if (setupOption && command != "setup") return usage("--press, --ok and --snapshot belong to the setup command");
    if (command == "register")
        return RegisterModules(ResolveModuleDir(modules, defaultModuleDir),
                               std::vector<std::string>(words.begin() + 1, words.end()), unregister, out, err);
    if (command == "typelib") {
        if (words.size() != 2) return usage("typelib needs one MODULE[/N] or FILE");
        return TypeLib(ResolveModuleDir(modules, defaultModuleDir), words[1], out, err);
    }
    if (command == "script") {
        if (words.size() < 2) return usage("script needs FILE.py");
        return Script(ResolveModuleDir(modules, defaultModuleDir), words[1],
                      std::vector<std::string>(words.begin() + 2, words.end()), out, err);
    }
    if (command == "registry") {
        if (words.size() > 2) return usage("registry takes at most one KEY");
        return Registry(words.size() == 2 ? words[1] : std::string(), out, err);
    }
    static const struct {
        const char* name;
        size_t arguments;
        const char* otherwise;
    } kCommands[] = {{"formats", 0, "formats takes no arguments"},
                     {"convert", 2, "convert needs IN and OUT"},
                     {"info", 1, "info needs one FILE"},
                     {"render", 2, "render needs IN and OUT"},
                     {"setup", 2, "setup needs STEM and import or export"}};
    const auto known = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const auto& c) { return command == c.name; });
    if (known == std::end(kCommands)) return usage(("unknown command '" + command + "'").c_str());
    if (words.size() != known->arguments + 1) return usage(known->otherwise);
    if (command == "setup") {
        if (words[2] != "import" && words[2] != "export")
            return usage(("setup needs import or export, not '" + words[2] + "'").c_str());
        setup.stem = words[1];
        setup.import = words[2] == "import" ? 1 : 0;
    }
    for (const std::string& option : options)
        if (!IniOverrides::WellFormed(option))
            return usage(("--option '" + option + "' is not SECTION.KEY=VALUE").c_str());

    // The options are in place before the modules start, which may read them: in the run's copy of
    // the settings, or, for setup, which saves settings, in the home's file until the run ends.
    RunSettings runSettings;
    IniOverrides overrides;
    if (command != "setup") {
        if (std::string problem; !runSettings.Begin(problem)) {
            err << "gxhost: cannot copy the settings for this run: " << problem << "\n";
            return kExitFailed;
        }
        for (const std::string& option : options) {
            const IniOverrides::Option o = IniOverrides::Split(option);
            dbWritePrivateProfileString(o.section.c_str(), o.key.c_str(), o.value.c_str(), nullptr);
        }
    } else {
        for (const std::string& option : options)
            overrides.Set(option);
    }
    const std::string moduleDir = ResolveModuleDir(modules, defaultModuleDir);
    // The host's plug-in folder is the module folder, where the build puts the DWG toolkit's
    // "adinit.dat"; a folder without it leaves the host's default.
    if (std::error_code ec; std::filesystem::is_regular_file(std::filesystem::path(moduleDir) / "adinit.dat", ec))
        HostSetPlugInDir(moduleDir);
    const Modules found = OpenModules(moduleDir, err);
    // The regen modules of the folder add their graphic types to the host.
    HostLoadRegenModules(moduleDir);
    // A folder the user named, with --modules or $GX_MODULE_DIR, must hold translators; the default
    // one may be empty (then formats says so).
    if (moduleDir != defaultModuleDir || !modules.empty()) {
        if (const std::string problem = ModuleFolderProblem(found); !problem.empty()) {
            err << "gxhost: " << (modules.empty() ? "GX_MODULE_DIR " : "--modules ") << moduleDir << ": " << problem
                << "\n";
            return kExitUsage;
        }
    }
    if (command == "formats") return FormatsOf(found, out);
    if (command == "convert") return ConvertWith(found, words[1], words[2], out, err);
    if (command == "setup") return SetupWith(found, setup, out, err);
    if (command == "render") {
        render.input = words[1];
        render.output = words[2];
        return RenderFileWith(found, render, out, err);
    }
    return InfoWith(found, words[1], dump, out, err);
}

} // namespace gxhost
