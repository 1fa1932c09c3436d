#include "v7/dgnloader.h"

#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffraster.h"
#include "v7/isffstream.h"

#include "filtererror.h"
#include "progressmeter.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

constexpr int kMaxDepth = 64;
// Files from this size on are read into an arena, in pieces of at most kArenaPieceBytes.
constexpr long kArenaFileBytes = 256 * 1024;
constexpr size_t kArenaPieceBytes = size_t{32} << 20;

template <class T>
T* ReadAs(CIsffStream& in, const CRecHeader& header) {
    auto element = std::make_unique<T>(header);
    element->Read(in);
    return element.release();
}

// The length record a complex header keeps for its components, or null.
CComplexInfo* ComplexLength(CRecHeader* element) {
    if (auto* cell = dynamic_cast<CIsffCellInst*>(element)) return &cell->m_totalLength;
    if (auto* library = dynamic_cast<CIsffCellHeader*>(element)) return &library->m_wordCount;
    if (auto* complex = dynamic_cast<CIsffComplexShape*>(element)) return &complex->m_totalLength;
    if (auto* surface = dynamic_cast<CIsffSurface3D*>(element)) return &surface->m_totalLength;
    if (auto* shared = dynamic_cast<CIsffSharedCellDef*>(element)) return &shared->m_totalLength;
    return nullptr;
}

} // namespace

// ---- CIsffNode ----------------------------------------------------------------------------------

CIsffNode::CIsffNode(CRecHeader* element) : m_element(element) {}
CIsffNode::CIsffNode(CIsffNode&& other) noexcept = default;
CIsffNode& CIsffNode::operator=(CIsffNode&& other) noexcept = default;
CIsffNode::~CIsffNode() = default;

CIsffNodeList& CIsffNode::MakeChildren() {
    if (!m_children) m_children = std::make_unique<CIsffNodeList>();
    return *m_children;
}

// ---- CDgnLoader ---------------------------------------------------------------------------------

CDgnLoader::CDgnLoader(CProgressMeter* meter, int referenceLoad) : m_meter(meter), m_referenceLoad(referenceLoad) {}

CDgnLoader::~CDgnLoader() {
    m_tagSets.RemoveAll();
    m_elements.clear();
    if (m_arena) m_arena->Release(); // elements spliced elsewhere keep it as long as they live
}

int CDgnLoader::Load(CIsffStream& in, BOOL headerOnly) {
    // A file whose first record is no design-file header (type 9) is refused before anything of it
    // is read: a file of another kind is no design file, whatever its records would give.
    const long start = in.GetPosition();
    unsigned char head[2] = {0xFF, 0xFF};
    try {
        in.ReadBytes(head, 2);
    } catch (CExceptionKvw* e) {
        e->Delete();
        throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    }
    if ((head[1] & 0x7F) != 9) throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    in.Seek(start, SEEK_SET);
    ReadElements(in, -1, m_elements, headerOnly);
    if (m_elements.empty() || m_elements.front().GetElement()->GetType() != 9)
        throw new CExceptionKvw(FILTER_ERR_NOT_OPEN);
    return 9;
}

void CDgnLoader::ReadElements(CIsffStream& in, long limit, CIsffNodeList& target, BOOL headerOnly, int depth) {
    if (depth > kMaxDepth) throw new CExceptionKvw(FILTER_ERR_FORMAT);
    // A large file's elements and nodes are cut from large blocks, in pieces of about the file's
    // size: no allocator call and no page fault per element.
    if (!m_arena && !m_onHeap && !headerOnly && in.GetLength() >= kArenaFileBytes)
        m_arena = gx::Arena::Create(std::min<size_t>(static_cast<size_t>(in.GetLength()), kArenaPieceBytes));
    gx::Arena::Scope scope(m_arena);
    while (!headerOnly || m_settings == nullptr) {
        in.SkipToElementEnd();
        if (limit >= 0 && in.GetPosition() >= limit) break;
        const CRecHeader& header = in.ReadRecordHeader();
        if (header.GetHeaderWord() == 0xFFFF) {
            // The end of the design ends every list that is being read.
            in.UnreadRecordHeader();
            break;
        }
        if (header.IsDeleted()) continue;
        const CRecHeader record = header;
        // Components end where the header says, but never past the end of the enclosing list.
        auto childLimit = [&](long end) { return limit >= 0 ? std::min(end, limit) : end; };
        CRecHeader* element = nullptr;
        long end = -1;
        switch (record.GetType()) {
        case 1: {
            auto* library = ReadAs<CIsffCellHeader>(in, record);
            element = library;
            end = library->GetComplexByteLength();
            break;
        }
        case 2: {
            auto* cell = ReadAs<CIsffCellInst>(in, record);
            element = cell;
            end = cell->GetComplexByteLength();
            break;
        }
        case 3: element = ReadAs<CIsffLine>(in, record); break;
        case 4: case 6: case 11: element = ReadAs<CIsffShape>(in, record); break;
        case 5:
            if (record.GetLevel() == 1) {
                ReadColorTable(in, record);
                continue;
            }
            if (record.GetLevel() == 9)
                element = ReadAs<CIsffReference>(in, record);
            else
                element = ReadAs<CIsffUnknown>(in, record);
            break;
        case 7: element = ReadAs<CIsffTextNode>(in, record); break;
        case 9: {
            if (m_settings) continue; // only the first design-file header counts
            if (record.GetHeaderWord() & 0x80) in.Set3D(1);
            auto* settings = ReadAs<CIsffSettings>(in, record);
            m_settings = settings;
            element = settings;
            break;
        }
        case 10: {
            if (m_levelSymbology) continue;
            auto* levels = ReadAs<CIsffLevelSymbology>(in, record);
            m_levelSymbology = levels;
            element = levels;
            break;
        }
        case 12: case 14: {
            auto* complex = ReadAs<CIsffComplexShape>(in, record);
            element = complex;
            end = complex->GetComplexByteLength();
            break;
        }
        case 15: case 16: element = ReadAs<CIsffArc>(in, record); break;
        case 17: element = ReadAs<CIsffText>(in, record); break;
        case 18: case 19: {
            auto* surface = ReadAs<CIsffSurface3D>(in, record);
            element = surface;
            end = surface->GetComplexByteLength();
            break;
        }
        case 23: element = ReadAs<CIsffCone3D>(in, record); break;
        case 27: element = ReadAs<CIsffBSplineCurve>(in, record); break;
        case 33: element = ReadAs<CIsffDimension>(in, record); break;
        case 34: {
            auto* shared = ReadAs<CIsffSharedCellDef>(in, record);
            element = shared;
            end = shared->GetComplexByteLength();
            break;
        }
        case 35: element = ReadAs<CIsffSharedCellInst>(in, record); break;
        case 36: element = ReadAs<CIsffMultiLine>(in, record); break;
        case 37: element = ReadAs<CIsffTag>(in, record); break;
        case 66:
            if (record.GetLevel() == 9) {
                std::unique_ptr<CIsffMsTcb> settings(ReadAs<CIsffMsTcb>(in, record));
                if (in.GetMeter()) in.GetMeter()->Kill();
                if (!settings->GetFileName().IsEmpty()) FollowReference(in, settings->GetFileName(), target);
                if (in.GetMeter()) in.GetMeter()->Restart();
                continue; // not kept
            }
            if (record.GetLevel() == 24) {
                element = ReadAs<CIsffTagSet>(in, record);
                m_tagSets.Add(element);
            } else if (record.GetLevel() == 6) {
                element = ReadAs<CIsffNamedLevel>(in, record);
            } else {
                element = ReadAs<CIsffUnknown>(in, record);
            }
            break;
        case 87: element = ReadAs<CIsffRasterHeader>(in, record); break;
        case 88: element = ReadAs<CIsffRasterData>(in, record); break;
        case 90: element = ReadAs<CIsffRasterReference>(in, record); break;
        default: element = ReadAs<CIsffUnknown>(in, record); break;
        }
        target.emplace_back(element);
        ++m_elementCount;
        if (end >= 0) ReadElements(in, childLimit(end), target.back().MakeChildren(), FALSE, depth + 1);
        if (depth == 0 && m_pieceLeft != 0 && --m_pieceLeft == 0) break;
    }
}

bool CDgnLoader::ReadPiece(CIsffStream& in, CIsffNodeList& target, size_t count) {
    if (count == 0) return true;
    m_onHeap = true;
    m_pieceLeft = count;
    try {
        ReadElements(in, -1, target, FALSE);
    } catch (...) {
        m_pieceLeft = 0;
        throw;
    }
    const bool full = m_pieceLeft == 0;
    m_pieceLeft = 0;
    return full;
}

void CDgnLoader::ReadColorTable(CIsffStream& in, const CRecHeader& header) {
    CIsffColorMap map(header);
    map.Read(in);
    m_backgroundColor = map.GetBackgroundColor();
    PALETTEENTRY entries[DGN_PALETTE_SIZE];
    for (PALETTEENTRY& e : entries) {
        e.peRed = in.ReadByte();
        e.peGreen = in.ReadByte();
        e.peBlue = in.ReadByte();
        e.peFlags = 0;
    }
    m_palette.SetPaletteEntries(0, DGN_PALETTE_SIZE, entries);
    m_hasColorTable = 1;
}

void CDgnLoader::FollowReference(CIsffStream& in, const CString& name, CIsffNodeList& target) {
    // Only from a file, only one level deep, and only to a regular file other than this one.
    if (m_inReference || in.GetFileMode() != 1 || in.GetPath().IsEmpty() || !m_settings) return;
    // The other file is read in this one's units: the stream's factor, in which a zero unit count of
    // the header counts as 1. A factor of zero would make every coordinate a division by zero.
    const double uorFactor = in.GetUorFactor();
    if (uorFactor == 0) return;
    std::error_code error;
    const std::filesystem::path path(name.GetString());
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::equivalent(path, std::filesystem::path(in.GetPath().GetString()), error) || error)
        return;
    CIsffStream other;
    if (!other.Open(name)) return;
    CIsffNodeList read;
    const int count = m_elementCount;
    const INT_PTR tagSets = m_tagSets.GetSize();
    m_inReference = true;
    try {
        const CRecHeader& first = other.ReadRecordHeader();
        other.SetUorFactor(uorFactor);
        const int is3D = (first.GetHeaderWord() >> 7) & 1;
        if (first.GetHeaderWord() != 0xFFFF && is3D == in.Is3D()) {
            other.Set3D(is3D);
            other.UnreadRecordHeader();
            ReadElements(other, -1, read, FALSE);
        }
    } catch (CExceptionKvw* e) {
        // What the file gave is dropped; the file is otherwise ignored.
        e->Delete();
        read.clear();
        m_elementCount = count;
        m_tagSets.SetSize(tagSets);
    }
    m_inReference = false;
    target.splice(target.end(), read);
}

void CDgnLoader::WriteAll(CIsffOutStream& out) {
    WriteNodes(out, m_elements);
}

void CDgnLoader::WriteNodes(CIsffOutStream& out, CIsffNodeList& nodes) {
    for (CIsffNode& node : nodes) {
        CRecHeader* element = node.GetElement();
        element->Write(out);
        if (!node.GetChildren()) continue;
        WriteNodes(out, *node.GetChildren());
        if (CComplexInfo* length = ComplexLength(element)) {
            // As a cell end: the words written after the length word.
            out.FinishElement();
            long words = (out.GetPosition() - length->m_position) / 2;
            if (words > 0xFFFF) throw new CExceptionKvw(FILTER_ERR_VALUE);
            length->m_words = static_cast<unsigned short>(words);
            out.PatchWord(length->m_position, length->m_words);
        }
    }
}

CIsffNodeList::iterator CDgnLoader::FindElement(int type, int level, BOOL recurse, CIsffNodeList::iterator start) {
    // A depth-first walk from `start` to the end of its list.
    struct Walker {
        int type, level;
        BOOL recurse;
        bool found = false;
        CIsffNodeList::iterator match;
        void Walk(CIsffNodeList::iterator it, CIsffNodeList::iterator end) {
            for (; it != end && !found; ++it) {
                CRecHeader* e = it->GetElement();
                if (e->GetType() == type && (level == 0 || e->GetLevel() == level)) {
                    found = true;
                    match = it;
                    return;
                }
                if (recurse && it->GetChildren()) Walk(it->GetChildren()->begin(), it->GetChildren()->end());
            }
        }
    } walker{type, level, recurse, false, m_elements.end()};
    // `start` lies in the top-level list or in a child list: walk to the end of the list it is in.
    CIsffNodeList* list = &m_elements;
    std::function<bool(CIsffNodeList&)> contains = [&](CIsffNodeList& l) {
        for (auto it = l.begin(); it != l.end(); ++it) {
            if (it == start) {
                list = &l;
                return true;
            }
            if (it->GetChildren() && contains(*it->GetChildren())) return true;
        }
        return false;
    };
    if (start != m_elements.end()) contains(m_elements);
    walker.Walk(start, list->end());
    return walker.found ? walker.match : m_elements.end();
}
