// Shared by the IGES benchmarks: files of the library's own making, and Open CASCADE's IGES exchange
// made ready where it is compared.
#pragma once

#include "igestrimmed.h"
#include "translatorbench.h"

#include "igeslib/igeslib.h"

#ifdef GX_BENCH_OCCT
#include <IGESControl_Controller.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace igesbench {

// The millimetre IGES file `name` of the benchmark's folder, which `fill` fills the first time.
inline std::string IgesFileOnce(const std::string& name, const std::function<void(IgesLib::CIgesDB*)>& fill) {
    const std::string path = translatorbench::Folder() + "/" + name;
    if (std::filesystem::exists(path)) return path;
    IgesLib::CIgesDB* db = IgesLib::CIgesDB::Create();
    db->GetGlobal()->nUnitsFlag = 2;
    std::strcpy(db->GetGlobal()->szUnitsName, "MM");
    fill(db);
    if (db->Write(path.c_str()) != 0) std::abort();
    db->Destroy();
    return path;
}

// `count` rational B-spline surfaces of 20 x 20 poles, each trimmed (a trimmed surface with an outer
// boundary of four lines in model space and four in the surface's parameter space).
inline void FillTrimmed(IgesLib::CIgesDB* db, int count) {
    using namespace IgesLib;
    for (int n = 0; n < count; ++n) {
        auto* t = static_cast<CIgesTrimmedSurface*>(db->AddEntity(144));
        auto* s = static_cast<CIgesRationalBSplineSurface*>(t->SetSurface(128));
        igestest::FillBSplineSurface(s, 3, 20, [n](int i, int j) {
            return CIgesTriple(i * 1.5, j * 1.5, std::sin(i * 0.3 + n) * std::cos(j * 0.2));
        });
        igestest::SetOuterPolygon(t, {{1, 1}, {16, 1}, {16, 16}, {1, 16}},
                                  {{1.5, 1.5, 0}, {24, 1.5, 0}, {24, 24, 0}, {1.5, 24, 0}});
    }
}

#ifdef GX_BENCH_OCCT
// Open CASCADE's IGES exchange registered, its messages kept off the benchmark's output.
inline void PrepareOcctIges() {
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
}
#endif

} // namespace igesbench
