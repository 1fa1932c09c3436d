// The open and save dialogs, answered by an installed responder or, without one, cancelled after the
// dialog is written to standard error.
#include "commdlg.h"
#include "windows.h"
#include "gxwin.h"
#include "internal.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

struct FileDialogState {
    std::mutex mutex;
    gx::FileDialogResponder responder;
    std::vector<gx::FileDialogRecord> log;
};

FileDialogState& Dialogs() {
    static FileDialogState* state = new FileDialogState;
    return *state;
}

thread_local DWORD t_extendedError = 0;

// The zero-separated pairs of a filter list, up to its double zero.
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* list) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!list) return pairs;
    while (*list) {
        const char* description = list;
        list += std::strlen(list) + 1;
        const char* pattern = list; // "" when the list ends after a description
        const size_t n = std::strlen(pattern);
        pairs.emplace_back(description, pattern);
        if (n == 0) break;
        list += n + 1;
    }
    return pairs;
}

// A single chosen name whose last part has no "." gets the default extension, as the dialog adds it
// to a typed name; a list of several names is left as it is.
std::string WithDefaultExtension(const std::string& answer, const std::string& extension) {
    if (answer.empty() || answer.find('\0') != std::string::npos) return answer;
    const size_t separator = gx::LastSeparator(answer);
    const size_t name = separator == std::string::npos ? 0 : separator + 1;
    if (name == answer.size() || answer.find('.', name) != std::string::npos) return answer;
    // A default extension given with its dot (".CSV") is appended with that one dot.
    return answer + "." + (extension[0] == '.' ? extension.substr(1) : extension);
}

// Whether the dialog takes a single chosen name, as it does before it closes: a name that must exist
// and does not is refused with a message; an existing name to be saved over is asked about. A list of
// several names is taken as it is.
bool Accepted(const gx::FileDialogRequest& request, const std::string& answer) {
    if (answer.find('\0') != std::string::npos) return true;
    const DWORD attributes = GetFileAttributesA(answer.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!request.save && (request.flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxA(request.owner, (answer + "\nFile not found.\nCheck the file name and try again.").c_str(),
                    request.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (request.save && (request.flags & OFN_OVERWRITEPROMPT) && exists)
        return MessageBoxA(request.owner, (answer + " already exists.\nDo you want to replace it?").c_str(),
                           request.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    return true;
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
    t_extendedError = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
        t_extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    gx::FileDialogRecord record;
    gx::FileDialogRequest& request = record.request;
    request.save = save;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    request.filters = FilterPairs(ofn->lpstrFilter);
    request.flags = ofn->Flags;
    request.initialName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.bufferSize = ofn->nMaxFile;
    request.folder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    request.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";

    FileDialogState& s = Dialogs();
    gx::FileDialogResponder responder;
    {
        std::lock_guard lock(s.mutex);
        responder = s.responder;
    }
    // The responder runs unlocked: it may change the responder or show other dialogs.
    if (responder) {
        record.answered = true;
        // A refused name puts the question again; the same name refused twice cancels the dialog.
        std::optional<std::string> refused;
        for (;;) {
            record.answer = responder(request);
            if (record.answer && !request.defaultExtension.empty())
                record.answer = WithDefaultExtension(*record.answer, request.defaultExtension);
            if (!record.answer || Accepted(request, *record.answer)) break;
            if (refused == record.answer) {
                record.answer.reset();
                break;
            }
            refused = record.answer;
        }
    } else {
        std::fprintf(stderr, "[unanswered %s dialog] %s\n", save ? "save" : "open", request.title.c_str());
    }
    const std::optional<std::string> answer = record.answer;
    {
        std::lock_guard lock(s.mutex);
        s.log.push_back(std::move(record));
    }
    if (!answer) return FALSE;
    // The name with its terminating zero, and a second one after a list of several names.
    const bool list = answer->find('\0') != std::string::npos;
    const size_t needed = answer->size() + (list ? 2 : 1);
    if (needed > ofn->nMaxFile) {
        t_extendedError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2) {
            const WORD size = needed > 0xFFFF ? 0xFFFF : static_cast<WORD>(needed);
            std::memcpy(ofn->lpstrFile, &size, sizeof size);
        }
        return FALSE;
    }
    // Without the read-only box nothing can be checked in it; with it, the box keeps its state.
    if (ofn->Flags & OFN_HIDEREADONLY) ofn->Flags &= ~DWORD(OFN_READONLY);
    std::memcpy(ofn->lpstrFile, answer->data(), answer->size());
    std::memset(ofn->lpstrFile + answer->size(), 0, needed - answer->size());
    const std::string_view first(answer->data(), strnlen(answer->data(), answer->size()));
    const size_t separator = gx::LastSeparator(first);
    ofn->nFileOffset = static_cast<WORD>(list ? first.size() + 1 : (separator == std::string_view::npos ? 0 : separator + 1));
    const size_t dot = first.rfind('.');
    ofn->nFileExtension =
        static_cast<WORD>(!list && dot != std::string_view::npos && dot >= ofn->nFileOffset ? dot + 1 : 0);
    return TRUE;
}

} // namespace

namespace gx {

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
    FileDialogState& s = Dialogs();
    std::lock_guard lock(s.mutex);
    std::swap(s.responder, responder);
    return responder;
}

std::vector<FileDialogRecord> FileDialogLog() {
    FileDialogState& s = Dialogs();
    std::lock_guard lock(s.mutex);
    return s.log;
}

void ClearFileDialogLog() {
    FileDialogState& s = Dialogs();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}

} // namespace gx

uint32_t& gx::detail::CommDlgErrorSlot() {
    return t_extendedError;
}

extern "C" {

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    return RunFileDialog(ofn, false);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return RunFileDialog(ofn, true);
}

DWORD CommDlgExtendedError() {
    return t_extendedError;
}

} // extern "C"
