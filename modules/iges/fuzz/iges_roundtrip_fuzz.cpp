// The round trip of an IGES file (the reader alone is fuzz_iges_read's, which runs far faster). Reads
// the input as an IGES file through the same code as a file on disk (fmemopen). When the read
// succeeds, the database is written to memory (open_memstream) and read again, which must succeed;
// written and read once more, it must write the same bytes again: reading and writing reach a fixed
// point after one round. (The first write may still settle what the input left loose: values the
// file never gave, or two matrices that differ only beyond the digits written and so become one.)
// A file that reads is also imported through IGESREAD into a new drawing of the host stand-in
// (without a 3D modeller); the drawing is exported again through IGESWRITE into a file, which the
// library must read, unless the drawing holds nothing the format writes (a viewport alone, a facet
// without area): then the export fails "Nothing to export" and leaves no file. Then the drawing is
// closed.
// Built with GX_FUZZ_MODELLER (the target fuzz_iges_roundtrip_modeller), the import has a 3D modeller
// whose IGES reader is the target's own: each surface or solid goes through a temporary file (in a
// folder of RAM), which must read back alone, and comes back as one graphic; after the import the
// folder must be empty again.
// Everything is destroyed at the end. Any crash, leak, undefined behaviour, a read of our own file
// that fails, a file that keeps changing or a temporary file left behind is a finding.
#include "dbimpl.h"

#include "filtererror.h"
#include "gx_fuzz.h"
#include "igesexp.h"
#include "igesimp.h"

#include <hostapp.h>
#include <modeler3d.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef GX_FUZZ_MODELLER
#include <stdlib.h>
#endif

using namespace IgesLib;

extern "C" int IGESEXPLAIN(int, char*, int);

namespace {

#ifdef GX_FUZZ_MODELLER
// The modeller's reader: the file must read alone; each of its entities comes back as a graphic.
class FuzzIgesReader final : public IHostIgesTranslator {
public:
    bool Read(const char* path) override {
        CIgesDB* db = CIgesDB::Create();
        if (db->Read(path) != 0) std::abort();
        m_pending = db->GetEntityCount();
        db->Destroy();
        return m_pending > 0;
    }
    GraphicStruct* NextResult(int) override {
        if (m_pending == 0) return nullptr;
        --m_pending;
        GraphicStruct* g = GraphicNewEx(nullptr, -1, 11, 0, 1);
        VertexStruct* v = VertexNewEx();
        for (double d : {0.0, 1.0}) {
            VertexSet(v, d, d, d);
            GraphicVertexAdd(g, v);
        }
        VertexDispose(&v);
        return g;
    }
    void Release(int flag) override {
        if (flag) delete this;
    }

private:
    int m_pending = 0;
};

// A folder of RAM as the temporary folder, made once and removed at exit.
const char* TempFolder() {
    static char path[] = "/dev/shm/gx-fuzz-iges-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(path)) std::abort();
        setenv("TMPDIR", path, 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        });
        return true;
    }();
    (void)made;
    return path;
}
#endif

int ReadBytes(CIgesDB* db, const void* data, size_t size) {
    if (size == 0) return -1;
    FILE* f = fmemopen(const_cast<void*>(data), size, "rb");
    if (!f) std::abort();
    const int rc = CIgesDBImpl::Of(db)->Read(f);
    std::fclose(f);
    return rc;
}

std::string WriteBytes(CIgesDB* db, int& rc) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f) std::abort();
    rc = CIgesDBImpl::Of(db)->Write(f);
    std::fclose(f);
    std::string out(buffer, size);
    std::free(buffer);
    return out;
}

// Imports the bytes as a file into a new drawing and closes it.
void Import(const uint8_t* data, size_t size) {
    static AppStruct* app = [] {
        // The import writes nothing into the host's home: a folder that is never made will do.
        HostSetHomeDir("/tmp/gx-fuzz-iges-home-unused");
        HostMeterSetQuiet(true);
#ifdef GX_FUZZ_MODELLER
        TempFolder();
        HostSet3DModelerAvailable(true);
        HostSetIgesTranslatorFactory([] { return new FuzzIgesReader; });
#else
        HostSet3DModelerAvailable(false);
#endif
        return AppGetCurrentApp();
    }();
    const std::string path = gxfuzz::WriteScratchFile("input.igs", data, size);
    const std::string written = path + ".out.igs";
    DrawingStruct* drawing = HostDrawingNew(app);
    IgesResetDrawingFlag();
    if (IGESREAD(path.c_str(), 0, 0, drawing, app, nullptr, 0) == 1) {
        const int rc =
            IGESWRITE(written.c_str(), 0, DrawingGetModelRoot(drawing), drawing, app, GRAPHIC_CHILD_NORMAL);
        if (rc == 0) {
            CIgesDB* back = CIgesDB::Create();
            if (back->Read(written.c_str()) != 0) std::abort();
            back->Destroy();
            std::remove(written.c_str());
        } else {
            char words[256] = {};
            IGESEXPLAIN(rc, words, sizeof words);
            if (rc != FILTER_ERR_VALUE || std::strncmp(words, "Nothing to export", 17) != 0) std::abort();
            if (std::filesystem::exists(written)) std::abort();
        }
    }
    HostDrawingClose(&drawing);
#ifdef GX_FUZZ_MODELLER
    if (!std::filesystem::is_empty(TempFolder())) std::abort();
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIgesDB* first = CIgesDB::Create();
    if (ReadBytes(first, data, size) == 0) {
        int rc = 0;
        const std::string written = WriteBytes(first, rc);
        // A database that holds a cycle of references cannot be written; anything else can.
        if (rc == 0) {
            CIgesDB* second = CIgesDB::Create();
            if (ReadBytes(second, written.data(), written.size()) != 0) std::abort();
            const std::string again = WriteBytes(second, rc);
            if (rc != 0) std::abort();
            CIgesDB* third = CIgesDB::Create();
            if (ReadBytes(third, again.data(), again.size()) != 0) std::abort();
            if (WriteBytes(third, rc) != again || rc != 0) std::abort();
            third->Destroy();
            second->Destroy();
        }
        Import(data, size);
    }
    first->Destroy();
    return 0;
}
