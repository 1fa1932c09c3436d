// The ACIS builders' tests: the text items of a toolkit data buffer, a body to build faces into,
// and ezdxf's reading of SAT text (the kit's own check script).
#pragma once

#include "convert/acisconverter.h"
#include "convert/acisstream.h"
#include "convert/convertfixture.h"

#include "commandtest.h"
#include "sattest.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace acisfixture {

// The bytes of a buffer, and its text items (each text followed by CR LF).
inline std::string BufferBytes(const TkDataBuffer* buffer) {
    std::string bytes(TkDataBufferSize(buffer), '\0');
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    if (!reader) return {};
    bytes.resize(TkReadData(reader, bytes.data(), bytes.size()));
    TkCloseDataBuffer(reader);
    return bytes;
}

inline std::vector<std::string> Items(const TkDataBuffer* buffer) {
    const std::string bytes = BufferBytes(buffer);
    std::vector<std::string> items;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            items.push_back("<unterminated>" + bytes.substr(at));
            break;
        }
        items.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return items;
}

// A container holding one body, lump and shell.
struct Body {
    ACIS::Container container;
    ACIS::Shell* shell;

    Body() {
        auto* body = container.Make<ACIS::Body>();
        auto* lump = container.Make<ACIS::Lump>();
        shell = container.Make<ACIS::Shell>();
        body->AddLump(lump);
        lump->AddShell(shell);
    }
    std::vector<ACIS::Face*> Faces() const {
        std::vector<ACIS::Face*> faces;
        for (ACIS::Face* f = shell->face; f; f = f->next)
            faces.push_back(f);
        return faces;
    }
};

inline size_t LoopCount(const ACIS::Face* face) {
    size_t n = 0;
    for (const ACIS::Loop* l = face->loop; l; l = l->next)
        ++n;
    return n;
}

inline size_t CoedgeCount(const ACIS::Loop* loop) {
    size_t n = 0;
    const ACIS::Coedge* c = loop->coedge;
    do {
        ++n;
        c = c->next;
    } while (c && c != loop->coedge && n < 1000000);
    return n;
}

// ezdxf and the scratch folder: the kit's own test helpers.
using sattest::EzdxfReport;
using sattest::HaveEzdxf;
using sattest::Lines;
using sattest::WriteScratch;

// ezdxf's reading of a saved DXF: its audit's error count, then the face count of every 3DSOLID's
// body (ezdxf.acis.api.load_dxf), a line each.
inline std::string EzdxfSolidFaces(const std::string& dxfPath) {
    const std::string script = WriteScratch("load_solids.py", R"PY(
import sys, ezdxf
from ezdxf.acis import api
doc = ezdxf.readfile(sys.argv[1])
print("audit", len(doc.audit().errors))
for e in doc.modelspace().query("3DSOLID"):
    for body in api.load_dxf(e):
        print("faces", sum(1 for l in body.lumps() for s in l.shells() for f in s.faces()))
)PY");
    std::string out;
    EXPECT_EQ(translatortest::RunCommand("/usr/bin/python3 " + script + " " + dxfPath, out), 0) << out;
    return out;
}

// Owns the curves of a test's contours.
struct Curves {
    std::vector<std::unique_ptr<SDA::Linear>> owned;

    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = made.get();
        owned.push_back(std::move(made));
        return raw;
    }
    SDA::Ellipse* Circle(const SDA::Vector& centre, double r, uint8_t hole = 0) {
        auto* e = Make<SDA::Ellipse>(SDA::Transform(), centre, r, r);
        e->hole = hole;
        return e;
    }
    // Segments around a closed polygon (z = 0).
    void Polygon(SDA::Contour& k, const std::vector<SDA::Vector>& points, uint8_t hole = 0) {
        for (size_t i = 0; i < points.size(); ++i) {
            auto* s = Make<SDA::Segment>(points[i], points[(i + 1) % points.size()]);
            s->hole = hole;
            k.AddCurve(s);
        }
    }
    SDA::BSpline* Spline(const std::vector<SDA::Vector>& poles) {
        auto* b = Make<SDA::BSpline>();
        b->ResizePoles(static_cast<unsigned>(poles.size()));
        b->SetOrder(2);
        for (unsigned i = 0; i < poles.size(); ++i)
            b->SetPole(i, poles[i]);
        EXPECT_EQ(b->MakeUniformKnots(), 0);
        EXPECT_EQ(b->Prepare(), 0);
        return b;
    }
};

// The SAT text of a 3DSOLID entity, and the container restored from it.
inline std::string SolidText(const convertfixture::Entity& e) {
    EXPECT_EQ(e.header.kind, TK_3DSOLID);
    return acisfixture::BufferBytes(e.body.solid3d.data);
}

inline std::unique_ptr<ACIS::Container> Restored(const std::string& text) {
    auto c = std::make_unique<ACIS::Container>();
    AUXFileIN in(text.data(), text.size());
    c->Restore(in);
    return c;
}

template <class T>
inline std::vector<const T*> All(const ACIS::Container& c) {
    std::vector<const T*> out;
    for (const auto& e : c.Entities())
        if (auto* t = dynamic_cast<const T*>(e.get())) out.push_back(t);
    return out;
}

inline std::vector<const ACIS::Face*> FacesOf(const ACIS::Container& c) {
    std::vector<const ACIS::Face*> faces;
    for (const ACIS::Shell* s : All<ACIS::Shell>(c))
        for (const ACIS::Face* f = s->face; f; f = f->next)
            faces.push_back(f);
    return faces;
}

} // namespace acisfixture
