// The form of the host's drawing file's "Contents" stream that its parts share: the magic, versions
// and section tags, the little-endian writer and the reader that checks every count and length against
// the bytes left, and what each part writes and reads for the others: records and property values
// (drawingfilevalues.cpp), graphic trees (drawingfilegraphics.cpp), the entries of the tables and the
// drawing's other records (drawingfiletables.cpp). The sections' order is drawingfile.cpp's.
#pragma once

#include "records.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drawingfile {

constexpr BYTE kMagic[4] = {'G', 'X', 'D', 'C'};
constexpr uint16_t kVersion = 2;
constexpr uint16_t kOldestVersion = 1;

enum Section : uint16_t {
    kSettings = 1,
    kVariables = 2,
    kLayers = 3,
    kLayerSets = 4,
    kLineStyles = 5,
    kUcs = 6,
    kViews = 7,
    kTrees = 8,
    // Version 2 on.
    kBrushStyles = 9,
    kTextStyles = 10,
    kPropertyTrees = 11,
    kBlocks = 12,
    kPrintSpaces = 13,
    kMacros = 14,
    kPropertyStyles = 15,
    kDrawingRecords = 16,
    kEnd = 0xFFFF, // the last section, empty: contents cut short at a section's end are told apart
};

// ---- writing ------------------------------------------------------------------------------------
class Writer {
public:
    std::vector<BYTE> bytes;

    void U8(BYTE v) { bytes.push_back(v); }
    void U16(uint16_t v) { Raw(v); }
    void U32(uint32_t v) { Raw(v); }
    void I32(int32_t v) { Raw(v); }
    void F64(double v) { Raw(v); }
    void F32(float v) { Raw(v); }
    void Str(std::string_view s) {
        U32(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Bytes(const void* p, size_t n) {
        U32(uint32_t(n));
        const auto* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Opens a section: its length is filled in by End.
    size_t Begin(uint16_t tag) {
        U16(tag);
        U32(0);
        return bytes.size();
    }
    void End(size_t start) {
        const uint32_t n = uint32_t(bytes.size() - start);
        for (int i = 0; i < 4; ++i)
            bytes[start - 4 + size_t(i)] = BYTE(n >> (8 * i));
    }

private:
    // Little-endian whatever the machine's order.
    template <class T>
    void Raw(T v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, sizeof v);
        for (size_t i = 0; i < sizeof v; ++i)
            bytes.push_back(BYTE(u >> (8 * i)));
    }
};

// ---- reading ------------------------------------------------------------------------------------
class Reader {
public:
    Reader(const BYTE* p, size_t n) : p_(p), left_(n) {}

    bool ok() const { return ok_; }
    size_t left() const { return left_; }
    uint16_t version = kVersion; // of the contents read
    // Marks the input bad with the first reason given.
    bool Fail(std::string why) {
        if (ok_) why_ = std::move(why);
        ok_ = false;
        left_ = 0;
        return false;
    }
    const std::string& why() const { return why_; }

    BYTE U8() { return Raw<BYTE>(); }
    uint16_t U16() { return Raw<uint16_t>(); }
    uint32_t U32() { return Raw<uint32_t>(); }
    int32_t I32() { return Raw<int32_t>(); }
    double F64() { return Raw<double>(); }
    // A count of items of at least `each` bytes: more than the bytes left can hold is bad input.
    size_t Count(size_t each, const char* what) {
        const uint32_t n = U32();
        if (!ok_) return 0;
        if (each && n > left_ / each) {
            Fail(std::string("a count of ") + what + " larger than the bytes left");
            return 0;
        }
        return n;
    }
    int16_t I16() { return int16_t(Raw<uint16_t>()); }
    float F32() { return Raw<float>(); }
    bool Bool() { return U8() != 0; }
    std::string Str() {
        const size_t n = Count(1, "text bytes");
        std::string s(reinterpret_cast<const char*>(p_), n);
        Skip(n);
        return s;
    }
    // A byte run of Str's form, as a view into the input.
    const BYTE* Run(size_t& n) {
        n = Count(1, "data bytes");
        const BYTE* at = p_;
        Skip(n);
        return ok_ ? at : nullptr;
    }
    void Skip(size_t n) {
        if (n > left_) {
            Fail("the contents end early");
            return;
        }
        p_ += n;
        left_ -= n;
    }
    // A reader of the next n bytes; this one moves past them.
    Reader Sub(size_t n) {
        if (n > left_) {
            Fail("a section runs past the end");
            return Reader(nullptr, 0);
        }
        Reader sub(p_, n);
        sub.version = version;
        Skip(n);
        return sub;
    }

private:
    template <class T>
    T Raw() {
        T v{};
        if (!ok_ || left_ < sizeof v) {
            Fail("the contents end early");
            return v;
        }
        uint64_t u = 0;
        for (size_t i = 0; i < sizeof v; ++i)
            u |= uint64_t(p_[i]) << (8 * i);
        std::memcpy(&v, &u, sizeof v);
        p_ += sizeof v;
        left_ -= sizeof v;
        return v;
    }

    const BYTE* p_;
    size_t left_;
    bool ok_ = true;
    std::string why_;
};

// ---- records and property values (drawingfilevalues.cpp) ---------------------------------------
void WriteMatrix(Writer& w, const MatrixStruct& m);
void ReadMatrix(Reader& r, MatrixStruct& m);
void WriteOptionalMatrix(Writer& w, const MatrixStruct* m);
std::unique_ptr<MatrixStruct> ReadOptionalMatrix(Reader& r);
void WriteCamera(Writer& w, const CameraStruct& c);
void ReadCamera(Reader& r, CameraStruct& c);
void WriteViewport(Writer& w, const ViewportStruct& vp);
void ReadViewport(Reader& r, ViewportStruct& vp);
// A property: whether it was added, its id (less the class's base id for a class property), name, type
// and value (a VARIANT, with arrays, or a host block).
bool WriteProperty(Writer& w, const GraphicProperty& p, LONG baseId, std::string& why);
bool ReadProperty(Reader& r, GraphicProperty& p, LONG baseId);

// ---- graphics (drawingfilegraphics.cpp) ---------------------------------------------------------
bool Finite(std::initializer_list<double> values);
// The entry of the drawing's property trees that holds each tree.
std::map<const GraphicStruct*, LONG> TreeEntries(DrawingStruct* d);

struct RareMore;

class GraphicWriter {
public:
    GraphicWriter(Writer& w, DrawingStruct* d, std::string& why)
        : w_(w), d_(d), why_(why), trees_(TreeEntries(d)) {}

    // Which of a root's children a tree holds.
    enum class Children { All, Selected, None };

    // The tree below and with root, pre-order: each record, then its count of children, then them.
    bool Tree(const GraphicStruct* root, Children children = Children::All);

private:
    bool Written(const GraphicStruct* g) const;
    bool One(const GraphicStruct* g);
    RareMore More(const GraphicStruct* g) const;
    void Text(const TextData& t);
    bool Body(const GraphicStruct* g);
    void Viewport(const ViewportGraphicData& v);
    void Surface(const SurfaceData& s);
    bool Rare(const GraphicStruct* g, LONG baseId);

    Writer& w_;
    DrawingStruct* d_;
    std::string& why_;
    const GraphicStruct* root_ = nullptr;
    Children children_ = Children::All;
    std::map<const GraphicStruct*, LONG> trees_;
};

// What the sections read refer to across sections, settled once all are read: the graphics with a
// style tree (by its property-tree entry) and the current tree's entry.
struct CrossReferences {
    std::vector<std::pair<GraphicStruct*, LONG>> styleTrees;
    LONG currentTree = 0;
};

class GraphicReader {
public:
    GraphicReader(Reader& r, DrawingStruct* d, CrossReferences& refs) : r_(r), d_(d), refs_(refs) {}

    // A tree written by GraphicWriter::Tree: the first record applies to `root` (of the same kind), the
    // rest become its descendants.
    bool Tree(GraphicStruct* root);

    // Such a tree whose root is a new graphic, attached to the drawing (the caller's to own); null for
    // bad input.
    GraphicStruct* NewTree();

private:
    bool Children(GraphicStruct* root, uint32_t children);
    // Reads one record into `root` (the tree's root, kept) or into a new graphic (*made).
    bool One(GraphicStruct* root, uint32_t& children, GraphicStruct** made = nullptr);
    bool Surface(GraphicStruct* g);
    bool Rare(GraphicStruct* g, LONG baseId);
    bool Text(GraphicStruct* g);
    bool Insert(GraphicStruct* g);
    bool Image(GraphicStruct* g);
    bool Body(GraphicStruct* g);
    bool Viewport(GraphicStruct* g);
    bool More(GraphicStruct* g);

    // The fewest bytes a graphic record takes: a child count cannot promise more records than that.
    static constexpr size_t kMinRecord = 80;

    Reader& r_;
    DrawingStruct* d_;
    CrossReferences& refs_;
    int32_t pendingId_ = 0;
};

// ---- the entries of tables and the drawing's other records (drawingfiletables.cpp) ---------------
bool WriteBlockEntry(Writer& w, TableEntryRec& e, std::string& why);
std::unique_ptr<EntryPayload> ReadBlockEntry(Reader& r);
void WriteSettings(Writer& w, DrawingStruct* d);
bool ReadSettings(Reader& r, DrawingStruct* d);
void WriteVariables(Writer& w, DrawingStruct* d);
bool ReadVariables(Reader& r, DrawingStruct* d);
bool WriteBrushStyle(Writer& w, TableEntryRec& e, std::string& why);
std::unique_ptr<EntryPayload> ReadBrushStyle(Reader& r);
void WriteTextStyle(Writer& w, TableEntryRec& e, DrawingStruct* d);
std::unique_ptr<EntryPayload> ReadTextStyle(Reader& r, DrawingStruct* d);
bool WriteDrawingRecords(Writer& w, DrawingStruct* d, GraphicWriter& graphics);
bool ReadDrawingRecords(Reader& r, DrawingStruct* d, GraphicReader& graphics, CrossReferences& refs);
bool WritePropertyTree(Writer& w, TableEntryRec& e, DrawingStruct* d, GraphicWriter& graphics);
void DropPropertyTrees(DrawingStruct* d, TableStruct* trees);
std::unique_ptr<EntryPayload> ReadPropertyTree(Reader& r, DrawingStruct* d, GraphicReader& graphics,
                                               const std::string& name);
void WritePrintSpaces(Writer& w, DrawingStruct* d, GraphicWriter& graphics, bool& ok);
bool ReadPrintSpaces(Reader& r, DrawingStruct* d, GraphicReader& graphics);
bool SettleCrossReferences(DrawingStruct* d, const CrossReferences& refs, std::string& why);

} // namespace drawingfile
