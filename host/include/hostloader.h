// The host side of the file-translator protocol: opens a translator module, reads its descriptor
// through FilterInit and binds the entries named after the descriptor's stem (stem + "CHECK",
// "SETUP", "READ", "WRITE", "EXPLAIN"). Any entry but FilterInit may be missing.
#pragma once

#include "coredb.h"
#include "oleauto.h"
#include "windows.h"

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- the entries of a translator module ---------------------------------------------------------
// FilterInit(out array) -> 1: a one-element array of BSTR whose element holds the descriptor as
// ANSI bytes; the array then belongs to the host.
typedef int (*FilterInitProc)(SAFEARRAY** descriptor);
// CHECK(path, mode) -> 0 when the translator accepts the file, else -1.
typedef int (*FilterCheckProc)(const char* path, int mode);
// SETUP(application, import) -> 1 when the option dialog of that direction ended with OK, else 0.
typedef int (*FilterSetupProc)(AppStruct* app, int import);
// READ(path, reserved, third, drawing, application, transform, merge) -> 1, or a negative code.
typedef int (*FilterReadProc)(const char* path, int reserved, int third, DrawingStruct* drawing,
                              AppStruct* app, MatrixStruct* transform, int merge);
// WRITE(path, reserved, root graphic of the space to write, drawing, application, selection)
// -> 0 (export walk) or 1 (direct road) on success, or a negative code.
typedef int (*FilterWriteProc)(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing,
                               AppStruct* app, int selection);
// EXPLAIN(code, buffer, length) -> characters copied (at most length - 1, then a zero).
typedef int (*FilterExplainProc)(int code, char* buffer, int length);

// ---- the descriptor -----------------------------------------------------------------------------
// "identifier,description,flag,100,stem,extension", e.g. "GX.XYZ.1,Point lists,1,100,XYZ,XYZ".
struct TranslatorDescriptor {
    std::string text; // as the module gave it
    std::string identifier;
    std::string description;
    int flag = 0;
    int version = 0; // the fourth field, 100
    std::string stem;
    std::string extension;
};
// Splits a descriptor: the identifier is the text before the first comma, the last four fields are
// taken from the end, and the description is what lies between (so a comma inside it does no harm).
// Fields are trimmed of blanks. Null when a field is missing, the stem or identifier is empty, or
// flag or version is not an integer.
GX_API std::optional<TranslatorDescriptor> ParseTranslatorDescriptor(std::string_view text);

// ---- one loaded translator ----------------------------------------------------------------------
class GX_API HostTranslator {
public:
    // What a wrapper answers when its entry is missing: never a filter code.
    static constexpr int kNoEntry = INT_MIN;

    enum class LoadStatus {
        Loaded,
        LoadFailed,    // the library did not load
        NotTranslator, // it exports no FilterInit
        BadDescriptor, // FilterInit failed or gave no usable descriptor
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::LoadFailed;
        std::unique_ptr<HostTranslator> translator; // set when Loaded
        std::string message;                        // why not, otherwise
    };
    // Loads the module at path (a full path), calls FilterInit, reads and frees the descriptor
    // array and binds the entries. The module stays loaded while the object lives.
    static LoadResult Load(const std::string& path);

    ~HostTranslator();
    HostTranslator(const HostTranslator&) = delete;
    HostTranslator& operator=(const HostTranslator&) = delete;

    const std::string& Path() const { return path_; }
    HMODULE Module() const { return module_; }
    const TranslatorDescriptor& Descriptor() const { return descriptor_; }

    FilterCheckProc CheckEntry() const { return check_; }
    FilterSetupProc SetupEntry() const { return setup_; }
    FilterReadProc ReadEntry() const { return read_; }
    FilterWriteProc WriteEntry() const { return write_; }
    FilterExplainProc ExplainEntry() const { return explain_; }
    bool CanImport() const { return read_ != nullptr; }
    bool CanExport() const { return write_ != nullptr; }

    // Without CHECK the translator accepts nothing (-1); without SETUP no dialog ends with OK (0);
    // READ and WRITE answer kNoEntry when missing.
    int Check(const char* path, int mode) const;
    int Setup(AppStruct* app, int import) const;
    int Read(const char* path, int reserved, int third, DrawingStruct* drawing, AppStruct* app,
             MatrixStruct* transform, int merge) const;
    int Write(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing, AppStruct* app,
              int selection) const;
    // The text of a code from EXPLAIN; empty when EXPLAIN is missing or gives nothing.
    std::string Explain(int code) const;

private:
    HostTranslator() = default;

    std::string path_;
    HMODULE module_ = nullptr;
    TranslatorDescriptor descriptor_;
    FilterCheckProc check_ = nullptr;
    FilterSetupProc setup_ = nullptr;
    FilterReadProc read_ = nullptr;
    FilterWriteProc write_ = nullptr;
    FilterExplainProc explain_ = nullptr;
};

// ---- the translators of a folder ----------------------------------------------------------------
struct TranslatorScan {
    std::vector<std::unique_ptr<HostTranslator>> translators; // in file-name order
    std::vector<std::string> skipped;                         // libraries that are no translators
    struct Failure {
        std::string path;
        std::string message;
    };
    std::vector<Failure> failures; // libraries that failed to load or gave no usable descriptor
};
// Loads every "*.so" of the folder that exports FilterInit. Libraries beside the modules ("lib*.so",
// which the modules find there) are not modules and are not loaded, nor is a library whose dynamic
// symbol table shows no FilterInit (it is skipped unread by the dynamic linker). A folder that does
// not exist gives an empty scan.
GX_API TranslatorScan ScanTranslators(const std::string& folder);

// ---- external-reference content -----------------------------------------------------------------
// Installs (XRefSetLoader) the host's loader of external references: it reads a referenced file into
// a new drawing through the READ entry of the first translator of `folder` whose CHECK claims it
// (the folder is scanned as ScanTranslators does when the first reference is read) and copies that
// drawing's model space into the reference's block (XRefCopyModelSpace). A file no translator
// claims, a READ that fails or throws, and a file already being read (a reference that leads back to
// a file being read: itself, or one that refers to it) fail with a message.
GX_API void InstallTranslatorXRefLoader(const std::string& folder);
// While it lives, `file` counts as being read (by whatever path names it): the loader refuses a
// reference to it. The host holds one around each READ of a file it opens itself.
class GX_API XRefReadingScope {
public:
    explicit XRefReadingScope(const std::string& file);
    ~XRefReadingScope();
    XRefReadingScope(const XRefReadingScope&) = delete;
    XRefReadingScope& operator=(const XRefReadingScope&) = delete;

private:
    std::string identity_;
};

// ---- the choice of a translator for a file ------------------------------------------------------
// Which translator takes a file, one rule for the command-line host and the host's file calls: the
// first that claims the file (CHECK(file, 0) == 0) and has the entry the direction needs (READ to
// import, WRITE to export); when none claims it, a file of a long extension in common use (".iges",
// ".mts") goes to a translator of the short one ("IGS", "MTX").
struct TranslatorChoice {
    const HostTranslator* translator = nullptr; // the one to run; null when none
    const HostTranslator* claimant = nullptr;   // without one: a translator that claims the file but
                                                // lacks the entry
};
GX_API TranslatorChoice ChooseTranslator(const std::vector<const HostTranslator*>& translators,
                                         const std::string& file, bool import);
GX_API TranslatorChoice ChooseTranslator(const TranslatorScan& scan, const std::string& file, bool import);
// The extension of a path's file name (the text after its last '.') in capitals, without the dot;
// empty when there is none.
GX_API std::string TranslatorFileExtension(const std::string& path);

// The translators of a folder, each library loaded only when a request needs it: the same
// translators, in the same order, with the same failures as ScanTranslators, and the same choices as
// ChooseTranslator over that scan. A choice loads them in file-name order as far as the one chosen
// (every one before it is asked first); All() loads the rest. A process that converts one file then
// starts no module it does not ask.
class GX_API TranslatorFolder {
public:
    explicit TranslatorFolder(const std::string& folder);
    TranslatorFolder(const TranslatorFolder&) = delete;
    TranslatorFolder& operator=(const TranslatorFolder&) = delete;
    TranslatorFolder(TranslatorFolder&&) noexcept;
    TranslatorFolder& operator=(TranslatorFolder&&) noexcept;
    ~TranslatorFolder();

    const std::string& Folder() const { return folder_; }
    TranslatorChoice Choose(const std::string& file, bool import);
    // Every translator loaded.
    const TranslatorScan& All();
    // Whether any library of the folder loads as a translator (loading as far as the first that does).
    bool AnyTranslator();
    // The failures met since the last call, in file-name order.
    std::vector<TranslatorScan::Failure> TakeNewFailures();

private:
    friend TranslatorScan ScanTranslators(const std::string& folder);
    // Loads the next library that may be a translator; false when none is left.
    bool LoadNext();

    std::string folder_;
    std::vector<std::string> pending_; // libraries that may be translators, in file-name order
    size_t next_ = 0;                  // the first of them not loaded yet
    TranslatorScan scan_;
    size_t reported_ = 0; // failures handed out by TakeNewFailures
};

// The translators of a folder, scanned on the first request and kept loaded for the process.
GX_API const TranslatorScan& HostTranslatorsOf(const std::string& folder);
