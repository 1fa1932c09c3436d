/*
 * Supplies the common parts behind a filter's entry points: texts, path check, error explanation
 * and module start. Work runs inside FilterRunGuarded, which turns exceptions into return codes.
 * FilterRaiseFileError stores a detailed text before it throws, and FilterExplainCode later gives
 * that text back if asked about the same code. Strings come from the resource module first and
 * from the filter's own module second.
 */
#include "filterentry.h"

#include "filtererror.h"
#include "filtermodule.h"
#include "filterres.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The string buffers of the protocol entries.
constexpr int kStringBuffer = 256;

// The words kept for the last failure and its code.
struct FailureWords {
    int code = 0;
    CString words;
};

FailureWords& KeptWords() {
    static FailureWords kept;
    return kept;
}

} // namespace

// One slot serves the whole module, so each call replaces the last failure. Empty words clear it
// and reset the code to 0.
void FilterSetFailureWords(int code, const CString& words) {
    KeptWords() = FailureWords{words.IsEmpty() ? 0 : code, words};
}

void FilterRaiseFileError(int code, const char* path) {
    // Taken before anything else, since the string loading below may change errno.
    const int cause = errno;
    const UINT id = static_cast<UINT>(GetErrorStringId(code));
    CString words = LoadFilterString(id ? id : IDS_FILTER_ERR_UNKNOWN);
    if (path && *path) words += CString(": ") + path;
    if (cause != 0) words += CString(": ") + std::strerror(cause);
    FilterSetFailureWords(code, words);
    // Thrown by pointer in the class library's manner; the catcher must call Delete, as
    // FilterRunGuarded does.
    throw new CExceptionKvw(code);
}

CString LoadFilterString(UINT id) {
    // Starts empty, so the result is an empty string if neither module has the id.
    char text[kStringBuffer] = "";
    if (LoadStringA(GetResourceInstance(), id, text, kStringBuffer) == 0)
        LoadStringA(GetFilterInstance(), id, text, kStringBuffer);
    return CString(text);
}

CString GetFilterExtension() {
    CString descriptor = LoadFilterString(IDS_FILTER_DESCRIPTOR);
    // Takes what follows the last comma: "Sample,abc" has it at 6, so Mid(7) gives "abc". Without
    // a comma ReverseFind returns -1 and the whole text is used.
    return descriptor.Mid(descriptor.ReverseFind(',') + 1);
}

int FilterInitDescriptor(SAFEARRAY** descriptor) {
    CString text = LoadFilterString(IDS_FILTER_DESCRIPTOR);
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
    // Packs the narrow bytes into the BSTR unconverted, so a reader must treat it as bytes, not
    // wide characters.
    BSTR element = SysAllocStringByteLen(text, static_cast<UINT>(text.GetLength()));
    LONG index = 0;
    SafeArrayPutElement(array, &index, element);
    // The array stores its own copy of the string, so this one is freed here; the array itself
    // passes to the caller.
    SysFreeString(element);
    *descriptor = array;
    return 1;
}

int FilterCheckPath(const char* path, int mode) {
    if (path == nullptr || mode != 0) return -1;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return -1;
    // Only the part after the last dot counts, in any letter case: with extension "abc",
    // "plan.v2.ABC" gives 0.
    return GetFilterExtension().CompareNoCase(dot + 1) == 0 ? 0 : -1;
}

int FilterExplainCode(int code, char* buffer, int length, const FilterCodeText* own, size_t count) {
    if (buffer == nullptr || length <= 0) return 0;
    const FailureWords& kept = KeptWords();
    CString text = kept.words;
    // Kept words count only for the code they were stored with; any other code gets its general
    // text.
    if (kept.words.IsEmpty() || kept.code != code) {
        UINT id = static_cast<UINT>(GetErrorStringId(code));
        // The filter's own table is consulted only when the common codes have no string, so it
        // can't override them.
        for (size_t i = 0; id == 0 && i < count; ++i)
            if (own[i].code == code) id = own[i].stringId;
        if (id == 0) id = IDS_FILTER_ERR_UNKNOWN;
        text = LoadFilterString(id);
    }
    // Leaves room for the terminator: with length 10 and a text of 20, n is 9 and buffer[9] ends
    // it.
    const int n = text.GetLength() < length - 1 ? text.GetLength() : length - 1;
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int FilterSetupNothing(int import) {
    CString caption = GetFilterExtension() + " " +
                      LoadFilterString(import ? IDS_FILTER_IMPORT_CAPTION : IDS_FILTER_EXPORT_CAPTION);
    CString text = LoadFilterString(import ? IDS_FILTER_IMPORT_NO_SETUP : IDS_FILTER_EXPORT_NO_SETUP);
    MessageBoxA(GetActiveWindow(), text, caption, MB_OK);
    return 0;
}

BOOL FilterDllMain(HINSTANCE instance, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) FilterModuleAttach(instance);
    else if (reason == DLL_PROCESS_DETACH) FilterModuleDetach();
    return TRUE;
}

int FilterRunGuarded(const std::function<int()>& work) {
    try {
        // The order of the handlers matters: CExceptionKvw derives from CException, so the general
        // handler placed first would swallow its code. The code is read before Delete because that
        // may destroy the object.
        return work();
    } catch (CExceptionKvw* e) {
        const int code = e->GetCode();
        e->Delete();
        return code;
    } catch (CMemoryException* e) {
        e->Delete();
        return FILTER_ERR_MEMORY;
    } catch (CException* e) {
        e->Delete();
        return FILTER_ERR_FORMAT;
    } catch (const std::bad_alloc&) {
        return FILTER_ERR_MEMORY;
    } catch (...) {
        return FILTER_ERR_FORMAT;
    }
}
