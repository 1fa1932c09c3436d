// Reading and writing a database as an IGES file.
#include "dbimpl.h"
#include "reader.h"
#include "writer.h"

#include <afx.h>

#include <cstdio>

namespace IgesLib {

int CIgesDBImpl::Read(FILE* file) {
    if (!file) {
        m_readProblem = {EIgesReadFailure::NotOpen, EIgesReadCause::CannotOpen};
        return -1;
    }
    return Read(gx::FileView(file));
}

int CIgesDBImpl::Read(gx::FileView view) {
    if (!view.IsOpen()) {
        m_readProblem = {EIgesReadFailure::NotOpen, EIgesReadCause::CannotOpen};
        return -1;
    }
    // Directory entries map to table slots: only an empty database can take a file.
    if (GetSize() != 0) {
        m_readProblem = {EIgesReadFailure::Invalid};
        return -1;
    }
    m_census.clear();
    CIgesReader reader(this, std::move(view));
    SIgesReadProblem problem{EIgesReadFailure::Invalid};
    try {
        reader.ReadStartSection();
        reader.ReadGlobalSection();
        reader.ReadDirectorySection();
        reader.ReadParameterSection();
        reader.ReadTerminateSection();
        ResolveAfterRead();
        reader.CheckReferences(m_referenceLimit);
        Consolidate();
        problem = {};
    } catch (const SIgesReadFailure& refused) {
        problem = refused.problem;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    // Bytes that vanished under the mapping read as zeros: whatever was made of them, the file is not
    // what was read.
    if (reader.Truncated()) problem = {EIgesReadFailure::ReadError, EIgesReadCause::BytesLost};
    m_readProblem = problem;
    if (problem.failure == EIgesReadFailure::None) return 0;
    // Nothing of a file that fails stays behind.
    DestroyEntities();
    return -1;
}

int CIgesDBImpl::Write(FILE* file) {
    if (!file) return -1;
    if (!Guarded([&] { PrepareForWrite(); })) return -1;
    std::string text;
    bool ok = Guarded([&] {
        m_start = CIgesWriter::kStartText;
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
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    if (!path) {
        db->m_readProblem = {EIgesReadFailure::NotOpen, EIgesReadCause::CannotOpen};
        return -1;
    }
    return db->Read(gx::FileView(path));
}

int CIgesDB::Write(LPCSTR path) {
    FILE* file = path ? gx::OpenFile(path, "wb") : nullptr;
    if (!file) return -1;
    int result = CIgesDBImpl::Of(this)->Write(file);
    if (std::fclose(file) != 0) result = -1;
    return result;
}

} // namespace IgesLib
