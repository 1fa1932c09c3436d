// Reading and writing a database as an IGES file.
#include "dbimpl.h"
#include "reader.h"
#include "writer.h"

#include <afx.h>

#include <cstdio>

namespace IgesLib {

namespace {

// Runs `f`; false when it fails in any way.
template <class F>
bool Guarded(F&& f) {
    try {
        f();
        return true;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

} // namespace

int CIgesDBImpl::Read(FILE* file) {
    // Directory entries map to table slots: only an empty database can take a file.
    if (!file || GetSize() != 0) {
        m_readFailure = file ? EIgesReadFailure::Invalid : EIgesReadFailure::NotOpen;
        return -1;
    }
    m_census.clear();
    m_readFailure = EIgesReadFailure::Invalid;
    try {
        CIgesReader reader(this, file);
        reader.ReadStartSection();
        reader.ReadGlobalSection();
        reader.ReadDirectorySection();
        reader.ReadParameterSection();
        reader.ReadTerminateSection();
        ResolveAfterRead();
        Consolidate();
        m_readFailure = EIgesReadFailure::None;
        return 0;
    } catch (const SIgesReadFailure& failure) {
        m_readFailure = failure.kind;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    // Nothing of a file that fails stays behind.
    DestroyEntities();
    return -1;
}

int CIgesDBImpl::Write(FILE* file) {
    if (!file) return -1;
    if (!Guarded([&] { PrepareForWrite(); })) return -1;
    std::string text;
    bool ok = Guarded([&] {
        m_start = "ZEMO Korvan v14.0";
        CIgesWriter writer(this);
        writer.WriteStartSection();
        writer.WriteGlobalSection();
        writer.WriteDirectorySection();
        writer.WriteParameterSection();
        writer.WriteTerminateSection();
        text = writer.TakeText();
    });
    // The table returns to its entities of the top level whatever happened, so the database stays
    // usable.
    ok = Guarded([&] {
             Consolidate();
             RestoreKeys();
         }) &&
         ok;
    if (ok && std::fwrite(text.data(), 1, text.size(), file) != text.size()) ok = false;
    if (ok && std::fflush(file) != 0) ok = false;
    return ok ? 0 : -1;
}

int CIgesDB::Read(LPCSTR path) {
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        CIgesDBImpl::Of(this)->m_readFailure = EIgesReadFailure::NotOpen;
        return -1;
    }
    const int result = CIgesDBImpl::Of(this)->Read(file);
    std::fclose(file);
    return result;
}

int CIgesDB::Write(LPCSTR path) {
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) return -1;
    int result = CIgesDBImpl::Of(this)->Write(file);
    if (std::fclose(file) != 0) result = -1;
    return result;
}

} // namespace IgesLib
