// Helpers of the IGES library tests: parameter sequences written as compact text ("102,3,0,7,9":
// integers plain, reals with a point or exponent, strings as nH...), fed through the reader's side
// of the parameter protocol and taken back through the writer's side.
#pragma once

#include "dbimpl.h"
#include "entityimpl.h"

#include <afx.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace igestest {

using IgesLib::CIgesEntityImpl;

// The public object of an entity, as its class.
template <class Public>
Public* Pub(CIgesEntityImpl* e) {
    return static_cast<Public*>(e->GetEntity());
}

// One parameter value, owned.
struct Value {
    VARIANT v;
    Value() { VariantInit(&v); }
    explicit Value(int i) {
        VariantInit(&v);
        v.vt = VT_INT;
        v.intVal = i;
    }
    explicit Value(double d) {
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = d;
    }
    explicit Value(const std::string& s) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = IgesLib::AnsiToBstr(s.c_str(), static_cast<int>(s.size()));
    }
    Value(const Value& o) {
        VariantInit(&v);
        VariantCopy(&v, &o.v);
    }
    Value& operator=(const Value& o) {
        if (this != &o) VariantCopy(&v, &o.v);
        return *this;
    }
    ~Value() { VariantClear(&v); }
};

inline std::string Format(const VARIANT& v) {
    char buffer[64];
    switch (v.vt) {
    case VT_INT:
        return std::to_string(v.intVal);
    case VT_R8: {
        std::snprintf(buffer, sizeof buffer, "%.15g", v.dblVal);
        std::string s = buffer;
        if (s.find_first_of(".en") == std::string::npos) s += '.';
        return s;
    }
    case VT_BSTR: {
        CString a = IgesLib::BstrToAnsi(v.bstrVal);
        return std::to_string(a.GetLength()) + "H" + a.GetString();
    }
    case VT_EMPTY:
        return "<empty>";
    default:
        return "<vt " + std::to_string(v.vt) + ">";
    }
}

// Splits "a,b,c" at commas (strings may not hold commas here).
inline std::vector<Value> Parse(const std::string& text) {
    std::vector<Value> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string t = text.substr(start, end - start);
        size_t h = t.find('H');
        if (h != std::string::npos && h > 0 && t.find_first_not_of("0123456789") == h)
            out.emplace_back(t.substr(h + 1));
        else if (t.find_first_of(".eE") != std::string::npos)
            out.emplace_back(std::strtod(t.c_str(), nullptr));
        else
            out.emplace_back(std::atoi(t.c_str()));
        start = end + 1;
    }
    return out;
}

// The writer's side: every value NextParameter yields, joined with commas.
inline std::string Walk(CIgesEntityImpl* e) {
    std::string out;
    VARIANT v;
    VariantInit(&v);
    e->ResetParameters();
    for (int guard = 0; guard < 100000; ++guard) {
        e->NextParameter(v);
        if (v.vt == VT_EMPTY) break;
        if (!out.empty()) out += ',';
        out += Format(v);
        e->AdvanceParameter();
    }
    VariantClear(&v);
    return out;
}

// The own-parameter count the entity reports once the walk has passed its own parameters.
inline INT_PTR OwnCount(CIgesEntityImpl* e) {
    Walk(e);
    return e->m_nOwnCount;
}

using Resolver = std::function<CIgesEntityImpl*(int)>;

// The reader's side: hands each value in turn, with the number of values after it as the limit;
// a refused pointer value asks the resolver for the entity (as the reader does with its table).
// Stops at a refused value. Answers the number of values handed in.
inline size_t Feed(CIgesEntityImpl* e, const std::vector<Value>& values, const Resolver& resolve = {}) {
    e->ResetParameters();
    for (size_t i = 0; i < values.size(); ++i) {
        const VARIANT& v = values[i].v;
        const INT_PTR remaining = static_cast<INT_PTR>(values.size() - i - 1);
        if (!e->PutParameter(v, remaining)) {
            if (e->WasRefused()) return i;
            int p;
            if (IgesLib::VariantToInt(v, p) && p != 0 && resolve) {
                e->SetPending(resolve(p));
                e->PutParameter(v, remaining);
            }
        }
        e->AdvanceParameter();
    }
    return values.size();
}

inline size_t Feed(CIgesEntityImpl* e, const std::string& text, const Resolver& resolve = {}) {
    return Feed(e, Parse(text), resolve);
}

// A resolver over entities with DE numbers given to them.
struct Directory {
    std::map<int, CIgesEntityImpl*> byDE;
    void Put(int de, CIgesEntityImpl* e) {
        byDE[de] = e;
        e->m_nDENumber = de;
    }
    Resolver Resolve() {
        return [this](int de) -> CIgesEntityImpl* {
            auto it = byDE.find(de);
            return it == byDE.end() ? nullptr : it->second;
        };
    }
};

// Whether running `f` fails with the library's invalid-argument failure.
template <class F>
bool FailsInvalid(F&& f) {
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// Owns a free-standing entity as a table slot would (without counting as a reference), and destroys
// it at the end of the test unless something still holds it.
struct Owned {
    CIgesEntityImpl* e;
    explicit Owned(CIgesEntityImpl* entity) : e(entity) { ++e->m_nOwnerSlots; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        --e->m_nOwnerSlots;
        CIgesEntityImpl::DeleteIfOrphan(e);
    }
    CIgesEntityImpl* operator->() const { return e; }
    CIgesEntityImpl* get() const { return e; }
};

// A file of the shared IGES samples (written by other programs).
inline std::string SamplePath(const char* name) {
    return std::string(GX_SAMPLES_DIR) + "/iges/" + name;
}

// ---- files in memory ----------------------------------------------------------------------------

// Reads IGES text into a new database through the file reader (fmemopen); the result code in `rc`.
inline IgesLib::CIgesDB* ReadText(const std::string& text, int* rc = nullptr) {
    IgesLib::CIgesDB* db = IgesLib::CIgesDB::Create();
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    int r = -1;
    if (f) {
        r = IgesLib::CIgesDBImpl::Of(db)->Read(f);
        std::fclose(f);
    } else if (text.empty()) {
        // fmemopen refuses an empty buffer: an empty file.
        FILE* e = std::tmpfile();
        r = IgesLib::CIgesDBImpl::Of(db)->Read(e);
        std::fclose(e);
    }
    if (rc) *rc = r;
    return db;
}

// Writes a database into memory through the file writer (open_memstream).
inline std::string WriteText(IgesLib::CIgesDB* db, int* rc = nullptr) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    int r = IgesLib::CIgesDBImpl::Of(db)->Write(f);
    std::fclose(f);
    std::string out(buffer, size);
    std::free(buffer);
    if (rc) *rc = r;
    return out;
}

inline std::string LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns a database for the length of a test.
struct DbHolder {
    IgesLib::CIgesDB* db;
    explicit DbHolder(IgesLib::CIgesDB* d = IgesLib::CIgesDB::Create()) : db(d) {}
    DbHolder(const DbHolder&) = delete;
    DbHolder& operator=(const DbHolder&) = delete;
    ~DbHolder() { db->Destroy(); }
    IgesLib::CIgesDB* operator->() const { return db; }
    IgesLib::CIgesDBImpl* impl() const { return IgesLib::CIgesDBImpl::Of(db); }
};

// The census of the last file read, as "type:form xcount" lines.
inline std::string Census(IgesLib::CIgesDB* db) {
    std::string out;
    for (const auto& [key, count] : IgesLib::CIgesDBImpl::Of(db)->m_census)
        out += std::to_string(key.first) + ":" + std::to_string(key.second) + " x" + std::to_string(count) + "\n";
    return out;
}

// ---- IGES text for tests --------------------------------------------------------------------------

// A record: text padded (or cut) to `width` columns, then the section letter and number.
inline std::string Record(const std::string& text, char letter, int number, int width = 72) {
    std::string r = text.substr(0, static_cast<size_t>(width));
    r.resize(static_cast<size_t>(width), ' ');
    char seq[16];
    std::snprintf(seq, sizeof seq, "%c%7d", letter, number);
    return r + seq;
}

// The Terminate record of a file with these numbers of S, G, D and P records.
inline std::string TerminateRecord(size_t s, size_t g, size_t d, size_t p) {
    char t[128];
    std::snprintf(t, sizeof t, "S%7zuG%7zuD%7zuP%7zu", s, g, d, p);
    return Record(t, 'T', 1);
}

// Builds a small IGES file: Start and Global texts, directory entries with their parameter data.
struct FileBuilder {
    struct Entry {
        int type;
        std::string data; // parameter data, record delimiter included
        int form = 0;
        int colour = 0;
        int matrix = 0;
        int lineFont = 0;
        int view = 0;
        std::string status = "00000000";
    };
    std::string start = "test file";
    std::string global = "1H,,1H;,4Htest,8Htest.igs,4Htest,4Htest,32,38,6,308,15,4Htest,1.,2,2HMM,1,0.,"
                         "15H20240101.120000,0.001,100.,6Hauthor,3Horg,11,0,15H20240101.120000;";
    std::vector<Entry> entries;
    std::string eol = "\n";

    int Add(int type, const std::string& data, int form = 0) {
        entries.push_back({type, data, form});
        return static_cast<int>(2 * entries.size() - 1);
    }
    Entry& Last() { return entries.back(); }

    std::string Build() const {
        std::vector<std::string> s, g, d, p;
        for (size_t i = 0; i < start.size() || i == 0; i += 72)
            s.push_back(Record(start.substr(i, 72), 'S', static_cast<int>(s.size() + 1)));
        for (size_t i = 0; i < global.size(); i += 72)
            g.push_back(Record(global.substr(i, 72), 'G', static_cast<int>(g.size() + 1)));
        for (size_t k = 0; k < entries.size(); ++k) {
            const Entry& e = entries[k];
            const int de = static_cast<int>(2 * k + 1);
            const size_t first = p.size() + 1;
            for (size_t i = 0; i < e.data.size(); i += 64) {
                char ptr[16];
                std::snprintf(ptr, sizeof ptr, "%8d", de);
                p.push_back(Record(e.data.substr(i, 64) + std::string(64 - std::min<size_t>(64, e.data.size() - i), ' ') + ptr,
                                   'P', static_cast<int>(p.size() + 1)));
            }
            char line[128];
            std::snprintf(line, sizeof line, "%8d%8zu%8d%8d%8d%8d%8d%8d%8s", e.type, first, 0, e.lineFont, 0, e.view,
                          e.matrix, 0, e.status.c_str());
            d.push_back(Record(line, 'D', static_cast<int>(d.size() + 1)));
            std::snprintf(line, sizeof line, "%8d%8d%8d%8zu%8d%8s%8s%8s%8d", e.type, 0, e.colour, p.size() + 1 - first,
                          e.form, "", "", "", 0);
            d.push_back(Record(line, 'D', static_cast<int>(d.size() + 1)));
        }
        std::string out;
        for (const auto* section : {&s, &g, &d, &p})
            for (const std::string& r : *section)
                out += r + eol;
        out += TerminateRecord(s.size(), g.size(), d.size(), p.size()) + eol;
        return out;
    }
};

// The records of a text, line ends removed.
inline std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end;
        while (start < text.size() && (text[start] == '\r' || text[start] == '\n'))
            ++start;
    }
    return out;
}

// A file whose top entity nests `levels` levels of references above a line: composite curves each
// holding the next, or (`subfigures`, for an even number of levels) instances of subfigure definitions
// that each hold an instance of the next.
inline std::string NestedFile(int levels, bool subfigures) {
    FileBuilder f;
    int below = f.Add(110, "110,0.,0.,0.,1.,0.,0.;");
    for (int level = 1; level <= levels; ++level) {
        const std::string p = std::to_string(below);
        if (!subfigures)
            below = f.Add(102, "102,1," + p + ";");
        else if (level % 2 == 1)
            below = f.Add(308, "308,0," + std::to_string(std::to_string(level).size() + 1) + "HS" +
                                   std::to_string(level) + ",1," + p + ";");
        else
            below = f.Add(408, "408," + p + ",0.,0.,0.,1.;");
    }
    return f.Build();
}

// A file of `levels` composite curves, each holding the one below it twice, above a line: every
// level doubles what the top one stands for.
inline std::string SharedFile(int levels) {
    FileBuilder f;
    int below = f.Add(110, "110,0.,0.,0.,1.,0.,0.;");
    for (int level = 1; level <= levels; ++level)
        below = f.Add(102, "102,2," + std::to_string(below) + "," + std::to_string(below) + ";");
    return f.Build();
}

// The records joined with "\n", the Terminate record made again from the numbers of records of
// each section (for files a test has cut or grown).
inline std::string Recounted(const std::vector<std::string>& records) {
    size_t count[4] = {};
    std::string out;
    for (const std::string& r : records) {
        const size_t k = r.size() > 72 ? std::string_view("SGDP").find(r[72]) : std::string_view::npos;
        if (k != std::string_view::npos) ++count[k];
        if (r.size() <= 72 || r[72] != 'T') out += r + "\n";
    }
    return out + TerminateRecord(count[0], count[1], count[2], count[3]) + "\n";
}

// Where two file texts first differ, as a readable message (empty when equal).
inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
    const auto a = Records(expected), b = Records(actual);
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
        if (x != y) return "record " + std::to_string(i + 1) + ":\n  expected " + x + "\n  actual   " + y;
    }
    return expected == actual ? "" : "line ends differ";
}

// Compares a written text with tests/data/golden/<name>.igs (GX_UPDATE_GOLDEN set: writes it first).
inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(GX_TEST_DATA_DIR) + "/golden/" + name + ".igs";
    if (std::getenv("GX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(FirstDifference(LoadFile(path), text), "") << "golden file " << path;
}

// The text with the Global section's dates (file and model, "15Hyyyymmdd.hhmmss") masked.
inline std::string MaskDates(std::string text) {
    for (size_t at = text.find("15H"); at != std::string::npos; at = text.find("15H", at + 3)) {
        const std::string date = text.substr(at + 3, 15);
        if (date.size() == 15 && date[8] == '.' &&
            date.find_first_not_of("0123456789", 0) == 8 && date.find_first_not_of("0123456789", 9) == std::string::npos)
            text.replace(at + 3, 15, "00000000.000000");
    }
    return text;
}

// The records of one section (S, G, D, P, T).
inline std::vector<std::string> Section(const std::string& text, char letter) {
    std::vector<std::string> out;
    for (const std::string& r : Records(text))
        if (r.size() > 72 && r[72] == letter) out.push_back(r);
    return out;
}

// The parameter data of the entity at table position i of a written file: its records' data
// columns joined, each without its trailing blanks.
inline std::string ParameterData(const std::string& text, int i) {
    std::string out;
    char ptr[16];
    std::snprintf(ptr, sizeof ptr, "%8d", 2 * i + 1);
    for (const std::string& r : Section(text, 'P')) {
        if (r.compare(64, 8, ptr) != 0) continue;
        std::string data = r.substr(0, 64);
        while (!data.empty() && data.back() == ' ')
            data.pop_back();
        out += data;
    }
    return out;
}

} // namespace igestest
