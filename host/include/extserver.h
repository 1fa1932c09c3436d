// The host SDK's registrar of external servers, compiled into the modules that use it: a scan of one
// folder that creates a named coredb table, registers each file that matches one of the host's
// server file kinds (GetSrvDesc) and hands every server found to a registrar object T derived from
// CExtServer<T>, which decides what the table keeps. The scan reports its progress as tagged lines
// on standard output, serialised between writers by the named event "_LOCK_REDIRECT_INPUT_".
#pragma once

#include "coredb.h"
#include "gxwin.h"
#include "mbstring.h"
#include "oaidl.h"
#include "objbase.h"
#include "oleauto.h"
#include "tracelib.h"
#include "windows.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace extserver {

inline constexpr const char* kTraceSource = "extserver.h";
inline constexpr size_t kLogBuffer = 4096;
// How long a writer waits for the event to be reset before it writes unlocked.
inline constexpr std::chrono::milliseconds kLockPatience{2000};

// A copy of `text` on the heap (malloc), null for null.
inline char* HeapCopy(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// The length of the longest prefix of text[0, size) that holds only whole characters of the ANSI
// page and is at most `limit` bytes.
inline size_t WholeCharacters(const char* text, size_t size, size_t limit) {
    if (size <= limit) return size;
    size_t cut = limit;
    // Step back over a lead byte whose character would be split.
    const auto* start = reinterpret_cast<const unsigned char*>(text);
    while (cut > 0) {
        const unsigned char* before = _mbsdec(start, start + cut);
        const size_t lead = size_t(before - start);
        if (lead + size_t(_mbclen(before)) <= cut) break;
        cut = lead;
    }
    return cut;
}

// The log line of a format and its text arguments (at most kLogBuffer - 1 bytes): the formatted
// message; when the format holds "%s", "<fstr>", the format, "</fstr>" and "<arg>" text "</arg>" for
// each "%s" in order; a line feed unless the text already ends with one. A message too long for the
// buffer is cut on a whole character so that the tags and the line feed still fit.
inline std::string LogLine(const char* format, va_list args) {
    if (!format) format = "";
    va_list forArgs;
    va_copy(forArgs, args);
    char message[kLogBuffer];
    const int formatted = std::vsnprintf(message, sizeof message, format, args);
    size_t messageSize = formatted < 0 ? 0 : std::strlen(message);
    std::string tags;
    // A '%' directly followed by 's', scanning by characters ("%%s" counts too).
    const auto* p = reinterpret_cast<const unsigned char*>(format);
    size_t count = 0;
    while (*p) {
        if (*p == '%' && p[1] == 's') ++count;
        p = _mbsinc(p);
    }
    if (count) {
        tags = "<fstr>";
        tags += format;
        tags += "</fstr>";
        for (size_t i = 0; i < count; ++i) {
            const char* arg = va_arg(forArgs, const char*);
            tags += "<arg>";
            tags += arg ? arg : "";
            tags += "</arg>";
        }
    }
    va_end(forArgs);
    const size_t room = kLogBuffer - 1;
    std::string line;
    if (tags.size() + 1 > room) { // the tags alone overflow: they are cut, no message
        line.assign(tags, 0, WholeCharacters(tags.data(), tags.size(), room - 1));
    } else {
        messageSize = WholeCharacters(message, messageSize, room - 1 - tags.size());
        line.assign(message, messageSize);
        line += tags;
    }
    if (line.empty() || line.back() != '\n') line += '\n';
    return line;
}

// Writes one line to standard output under the named event when it exists (opened, never created).
// A writer waits while the event is signalled, at most kLockPatience; then it writes unlocked and
// traces that it did.
inline void WriteLocked(const std::string& line) {
    HANDLE lock = OpenEventA(EVENT_ALL_ACCESS, FALSE, "_LOCK_REDIRECT_INPUT_");
    bool locked = false;
    if (lock) {
        const auto until = std::chrono::steady_clock::now() + kLockPatience;
        while (WaitForSingleObject(lock, 0) == WAIT_OBJECT_0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        locked = WaitForSingleObject(lock, 0) != WAIT_OBJECT_0;
        if (locked)
            SetEvent(lock);
        else
            KVDebugLine(kTraceSource, __LINE__, "_LOCK_REDIRECT_INPUT_ stayed signalled: log line written unlocked");
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (lock) {
        if (locked) ResetEvent(lock);
        CloseHandle(lock);
    }
}

} // namespace extserver

// The base of a registrar: one object per registered server. Kinds: 0 nothing, 1 a server object of
// the registrar's own (the derived class owns it), 2 to 4 a COM interface held and released with the
// object. The path is a heap copy of the server's file, freed with the object.
template <class T>
class CExtServer {
public:
    CExtServer() = default;
    CExtServer(const CExtServer&) = delete;
    CExtServer& operator=(const CExtServer&) = delete;

    // A dynamic library that is no COM server: nonzero when the object keeps itself (or was freed by
    // its own call); the base keeps nothing and answers 0.
    virtual int Register(TableStruct* table, const char* path) { return 0; }
    // A COM class implementing the registrar's own interface (kRegistrarIID of T).
    virtual int RegisterInterfaceClass(TableStruct* table, REFCLSID clsid) { return 0; }
    // A COM class implementing some dispatch or dual interface.
    virtual int RegisterDispatchClass(TableStruct* table, REFCLSID clsid) { return 0; }

    virtual ~CExtServer() {
        if (m_nKind >= 2 && m_nKind <= 4 && m_pObject) static_cast<IUnknown*>(m_pObject)->Release();
        std::free(m_pszPath);
    }

    // A file of a library kind that did not load, with the loader's reason; the base says nothing.
    static void NotLoaded(const char* path, const std::string& why) {}

    void SetPath(const char* path) {
        std::free(m_pszPath);
        m_pszPath = extserver::HeapCopy(path);
    }
    const char* Path() const { return m_pszPath; }
    int Kind() const { return m_nKind; }

    // ---- the scan ----------------------------------------------------------------------------------
    // Creates the table `name` and registers each file of `folder` (ending in a separator) that
    // matches a server file kind, in the order the folder lists them. Null when no table was made.
    static TableStruct* Scan(const char* name, const char* folder) {
        Log("Korvan starts to register %s ...", name);
        TableStruct* table = TableNewEx(name, 32, 2, AppGetCurrentApp(), 1, 2, 1);
        if (!table) return nullptr;
        const std::string pattern = std::string(folder) + "*.*";
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(pattern.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                for (const SRVFILEDESC* kind = GetSrvDesc(); kind && kind->pattern; ++kind) {
                    if (!std::strstr(found.cFileName, kind->pattern)) continue;
                    const std::string path = std::string(folder) + found.cFileName;
                    Log("Korvan starts to register %s  from %s ...", name, found.cFileName);
                    if (kind->kind == 1)
                        RegisterLibrary(table, path.c_str());
                    else if (kind->kind == 2 || kind->kind == 3)
                        RegisterTypeLibClasses(table, path.c_str());
                    Log("Korvan finished registration of %s  from %s ...", name, found.cFileName);
                    break;
                }
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        Log("Korvan finished registration of %s ...", name);
        return table;
    }

    // A library: a COM server is registered with the system (under the class-root redirection) and
    // its classes read; any other goes to a new registrar's Register.
    static void RegisterLibrary(TableStruct* table, const char* path) {
        HMODULE module = LoadLibraryCWD(path);
        if (!module) {
            T::NotLoaded(path, gx::LastLoadErrorText());
            return;
        }
        typedef HRESULT (*RegisterProc)();
        auto registerServer = reinterpret_cast<RegisterProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
        if (registerServer) {
            DWORD state = 0;
            DBAPIRemapHKCR(TRUE, &state);
            const HRESULT hr = registerServer();
            DBAPIRemapHKCR(FALSE, &state);
            if (FAILED(hr)) {
                if (g_bKVDebugEnable)
                    KVDebugLine(extserver::kTraceSource, __LINE__,
                                "Cant't register external tool/regen method/tie method/file filter/etc..");
            } else {
                RegisterTypeLibClasses(table, path);
            }
        } else {
            T* registrar = new T;
            registrar->Register(table, path); // the registrar keeps or frees itself
        }
        FreeLibrary(module);
    }

    // The COM classes of a file's type library (or of the host's list of program identifiers for it),
    // last to first, each handed to a new registrar by the kind of its interfaces. A registrar whose
    // call keeps nothing (answers 0) is freed after the call.
    static void RegisterTypeLibClasses(TableStruct* table, const char* path) {
        const size_t length = std::strlen(path);
        const bool vbp = length >= 5 && _mbsicmp(reinterpret_cast<const unsigned char*>(path + length - 3),
                                                 reinterpret_cast<const unsigned char*>(szVbp)) == 0;
        std::u16string wide;
        for (const char* c = path; *c; ++c)
            wide += char16_t(static_cast<unsigned char>(*c));
        ITypeLib* lib = nullptr;
        LONG count = 0;
        SAFEARRAY* names = nullptr;
        if (FAILED(LoadTypeLibEx(wide.c_str(), vbp ? REGKIND_NONE : REGKIND_REGISTER, &lib))) {
            lib = nullptr;
            if (!GetDelphiServerInfo(path, &count, &names)) return;
            VARTYPE vt = VT_EMPTY;
            if (!names || FAILED(SafeArrayGetVartype(names, &vt)) || vt != VT_BSTR) count = 0;
        } else {
            count = LONG(lib->GetTypeInfoCount());
        }
        for (LONG i = count - 1; i >= 0; --i) {
            CLSID clsid{};
            int kind = 0;
            if (lib) {
                kind = ClassOfType(lib, UINT(i), &clsid);
            } else {
                BSTR progId = nullptr;
                LONG index = i;
                if (SUCCEEDED(SafeArrayGetElement(names, &index, &progId)) && progId &&
                    SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
                    kind = 4;
                SysFreeString(progId);
            }
            if (kind != 3 && kind != 4) continue;
            T* registrar = new T;
            registrar->SetPath(path);
            const int kept = kind == 3 ? registrar->RegisterInterfaceClass(table, clsid)
                                       : registrar->RegisterDispatchClass(table, clsid);
            if (!kept) delete registrar;
        }
        if (names) SafeArrayDestroy(names);
        if (lib) lib->Release();
    }

    // Writes one tagged log line: `format` printf-style with text arguments.
    static void Log(const char* format, ...) {
        va_list args;
        va_start(args, format);
        const std::string line = extserver::LogLine(format, args);
        va_end(args);
        extserver::WriteLocked(line);
    }

    // The kind of a type library's coclass: 3 when an implemented interface is the registrar's, 4 when
    // it implements some dispatch or dual interface, 0 otherwise or when it is no coclass.
    static int ClassOfType(ITypeLib* lib, UINT index, CLSID* clsid) {
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(index, &info)) || !info) return 0;
        int kind = 0;
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
            if (attr->typekind == TKIND_COCLASS && attr->cImplTypes > 0) {
                *clsid = attr->guid;
                kind = InterfaceTest(info);
            }
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
        return kind;
    }

    // Walks the implemented interfaces of `info` in order (see ClassOfType); nested tests start at 0.
    static int InterfaceTest(ITypeInfo* info) {
        int result = 0;
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr)) || !attr) return 0;
        const UINT count = attr->cImplTypes;
        info->ReleaseTypeAttr(attr);
        for (UINT i = 0; i < count; ++i) {
            ITypeInfo* implemented = Implemented(info, INT(i));
            if (!implemented) continue;
            TYPEATTR* a = nullptr;
            bool done = false;
            if (SUCCEEDED(implemented->GetTypeAttr(&a)) && a) {
                const bool dual = (a->wTypeFlags & TYPEFLAG_FDUAL) != 0;
                const bool ours = IsEqualGUID(a->guid, T::kRegistrarIID) != 0;
                if (a->typekind == TKIND_DISPATCH) {
                    result = 4;
                    if (dual) {
                        if (ours) {
                            result = 3;
                            done = true;
                        } else if (ITypeInfo* vtable = Implemented(implemented, -1)) {
                            const int nested = InterfaceTest(vtable);
                            result = nested ? nested : 4;
                            vtable->Release();
                        }
                    }
                } else if (a->typekind == TKIND_INTERFACE) {
                    if (ours) {
                        result = 3;
                        done = true;
                    } else if (dual) {
                        const int nested = InterfaceTest(implemented);
                        result = nested ? nested : 4;
                    }
                }
                implemented->ReleaseTypeAttr(a);
            }
            implemented->Release();
            if (done) break;
        }
        return result;
    }

protected:
    int m_nKind = 0;
    void* m_pObject = nullptr;
    char* m_pszPath = nullptr;

private:
    static ITypeInfo* Implemented(ITypeInfo* info, INT index) {
        HREFTYPE ref = 0;
        ITypeInfo* out = nullptr;
        if (FAILED(info->GetRefTypeOfImplType(UINT(index), &ref)) || FAILED(info->GetRefTypeInfo(ref, &out)))
            return nullptr;
        return out;
    }
};
