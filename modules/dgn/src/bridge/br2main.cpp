#include "bridge/br2main.h"

#include "bridge/br2errors.h"
#include "bridge/br2tuner.h"

#include "windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

using Dgn8::Error;
using Dgn8::Ref;

namespace {

template <class T>
void ReleaseField(T*& field) {
    if (field) field->Release();
    field = nullptr;
}

constexpr int kTypeLine = 3;
constexpr int kTypeLineString = 4;
constexpr int kTypeShape = 6;
constexpr int kTypeTextNode = 7;
constexpr int kTypeCurve = 11;
constexpr int kTypeComplexChain = 12;
constexpr int kTypeComplexShape = 14;
constexpr int kTypeEllipse = 15;
constexpr int kTypeArc = 16;
constexpr int kTypeText = 17;
constexpr int kTypeSurface = 18;
constexpr int kTypeSolid = 19;
constexpr int kTypeCone = 23;
constexpr int kTypeBSplineSurface = 24;
constexpr int kTypeBSplineCurve = 27;
constexpr int kTypeDimension = 33;
constexpr int kTypeSharedCellInstance = 35;
constexpr int kTypeMultiline = 36;
constexpr int kTypeTag = 37;
constexpr int kTypeRasterHeader = 87;
constexpr int kTypeRasterReference = 90;
constexpr int kTypeReference = 100;
constexpr int kTypeMesh = 105;

// Chain components farther apart than this (or than the design's resolution, when larger) are
// joined by a LINE.
constexpr double kGapLimit = 0.000001;
// An arc's ends are known to the step of its angles (1/360000 degree, in radians) times its radius.
constexpr double kAngleStep = 3.14159265358979323846 / (180.0 * 360000.0);

// How far an element's ends may lie from where its angles put them: an arc's radius times the step.
double EndUncertainty(Dgn8::IDPElement* element) {
    Ref<Dgn8::IDPArc> arc(Dgn8::Query<Dgn8::IDPArc>(element));
    if (!arc) return 0;
    const double radius = std::max(std::fabs(arc->GetPrimaryRadius()), std::fabs(arc->GetSecondaryRadius()));
    return std::isfinite(radius) ? radius * kAngleStep : 0;
}

// The 128 bytes before an OLE object's own in an OLE2FRAME's data: corners from the cell's range.
constexpr size_t kOleHeaderBytes = 128;

struct OleHeaderWriter {
    uint8_t* bytes;
    size_t at = 0;

    void Byte(uint8_t value) { bytes[at++] = value; }
    void Int16(int16_t value) {
        const auto v = static_cast<uint16_t>(value);
        Byte(static_cast<uint8_t>(v & 0xFF));
        Byte(static_cast<uint8_t>(v >> 8));
    }
    void Int32(int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            Byte(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
    void Double(double value) {
        uint64_t v;
        std::memcpy(&v, &value, sizeof v);
        for (int shift = 0; shift < 64; shift += 8)
            Byte(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
    void Point(double x, double y, double z) {
        Double(x);
        Double(y);
        Double(z);
    }
};

} // namespace

BR2Main::BR2Main(Dgn8::IDPModel* model, BR2Tuner* tuner)
    : m_model(model), m_wrapper(tuner), m_objectMap(m_wrapper), m_database(m_wrapper.Database()),
      m_tuner(tuner), m_fonts(m_wrapper, tuner), m_dimStyles(m_wrapper), m_texts(m_wrapper, m_fonts, m_dimStyles, tuner) {
    if (m_model) m_model->AddRef();
    if (m_model && m_model->GetFileObject(&m_file) != br2::kSuccess) m_file = nullptr;

    if (m_file) {
        m_levelTable = Dgn8::Query<Dgn8::IDPLevelTable>(m_file);
        m_wrapper.SetLevelTable(m_levelTable);
        m_lineStyleTable = Dgn8::Query<Dgn8::IDPLineStyleTable>(m_file);
        m_wrapper.SetLineStyleTables(m_lineStyleTable, m_model);
        m_fontsTable = Dgn8::Query<Dgn8::IDPFontsTable>(m_file);
        if (m_wrapper.Database()) m_fonts.LoadFonts(m_fontsTable);
        Dgn8::IDPColorTable* rawColors = nullptr;
        if (m_file->GetColorTable(&rawColors) == br2::kSuccess && rawColors) {
            Ref<Dgn8::IDPColorTable> colors(rawColors);
            const uint32_t count = colors->GetCount();
            // Entries past 256 are never used; those missing below 256 come from the default table.
            const uint32_t read = count < 256 ? count : 256;
            std::unique_ptr<uint8_t[]> entries(new (std::nothrow) uint8_t[4 * 256]);
            if (entries && (read == 0 || colors->GetEntries(read, entries.get()) == br2::kSuccess))
                m_wrapper.BuildColorMap(read, entries.get());
        }
        m_dimStyleTable = Dgn8::Query<Dgn8::IDPDimStyleTable>(m_file);
        m_textStyleTable = Dgn8::Query<Dgn8::IDPTextStyleTable>(m_file);
        m_sharedCells = Dgn8::Query<Dgn8::IDPSharedCellList>(m_file);
    }
    m_hatches.SetSharedCells(m_sharedCells);
    m_rasters.SetFileObject(m_file);

    if (m_database) {
        const int page = TkCodePageIndex(GetACP());
        if (page >= 0) TkSetCodePage(m_database, page);
    }
}

BR2Main::~BR2Main() {
    m_fonts.FreeFonts();
    m_views.FreeViews();
    ReleaseField(m_sharedCells);
    ReleaseField(m_fontsTable);
    ReleaseField(m_textStyleTable);
    ReleaseField(m_dimStyleTable);
    ReleaseField(m_lineStyleTable);
    ReleaseField(m_levelTable);
    ReleaseField(m_file);
    ReleaseField(m_model);
}

namespace {

BR2ProgressCallback g_progress = nullptr;

// The elements of a list, walked without taking them.
size_t CountElements(Dgn8::IDPElementList* list) {
    size_t count = 0;
    for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0))
        ++count;
    return count;
}

} // namespace

void BR2SetProgressCallback(BR2ProgressCallback callback) {
    g_progress = callback;
}

void BR2Main::Advance() {
    if (!g_progress || !m_progress.counting || m_progress.depth != 1 || m_progress.total == 0) return;
    ++m_progress.done;
    const auto percent = static_cast<short>(m_progress.done * 100 / m_progress.total);
    if (percent == m_progress.told) return;
    m_progress.told = percent;
    g_progress(percent);
}

Error BR2Main::Run(TkDatabase** database) {
    if (!database) return BR2_ERROR(br2::kInvalidParameter);
    *database = nullptr;
    if (!m_wrapper.Database()) return BR2_ERROR(br2::kInternalError);
    Start();
    while (ConvertPiece(SIZE_MAX)) {
    }
    if (m_status == br2::kSuccess) return m_wrapper.DetachDatabase(database);
    m_wrapper.ReleaseDatabase();
    return m_status;
}

Error BR2Main::RunAsRead(TkDatabase** database, TkEntityList** modelSpace) {
    if (!database || !modelSpace) return BR2_ERROR(br2::kInvalidParameter);
    *database = nullptr;
    *modelSpace = nullptr;
    if (!m_wrapper.Database()) return BR2_ERROR(br2::kInternalError);
    Start();
    // A run that fails whatever its elements give fails at once.
    if (m_status != br2::kSuccess) {
        m_wrapper.ReleaseDatabase();
        return m_status;
    }
    if (const Error code = m_wrapper.GetBlockEntityList(modelSpace); code != br2::kSuccess) return code;
    return m_wrapper.LendDatabase(database);
}

void BR2Main::Start() {
    m_wrapper.TagManager().ClearTags();
    // The views do not decide the run: a model without them still converts.
    if (m_model) m_views.ConvertViews(m_model);
    // Definitions first, so that every instance finds its block.
    m_status = ConvertSharedCellDefinitions();
    // Each list's walk replaces the status, and a walk always succeeds: only a missing last list fails
    // the run. A model read from its file as it is walked is not counted first (that would read it
    // whole): the read tells its own progress.
    const bool counted = g_progress && !Dgn8::IsReadAsWalked(m_model);
    for (int which = 0; which < 2; ++which) {
        Dgn8::IDPElementList* raw = nullptr;
        if (m_model && m_model->GetElementList(which, &raw) == br2::kSuccess && raw) m_walk.lists[which] = Ref(raw);
        if (counted && m_walk.lists[which]) m_progress.total += CountElements(m_walk.lists[which].Get());
        m_status = m_walk.lists[which] ? BR2_ERROR(br2::kSuccess) : BR2_ERROR(br2::kNotEnoughMemory);
    }
    m_walk.which = 0;
    m_progress.counting = true;
}

bool BR2Main::ConvertPiece(size_t elements) {
    while (m_walk.which < 2) {
        Dgn8::IDPElementList* list = m_walk.lists[m_walk.which].Get();
        if (list && !m_walk.started) {
            m_walk.chain = ClosesGaps(list);
            m_walk.started = true;
            ++m_progress.depth;
            list->GoFirst(0);
        }
        for (size_t done = 0; list && done < elements && !list->IsAtEnd(); ++done) {
            ConvertListElement(list, m_walk.chain, m_walk.previous);
            list->GoNext(0);
        }
        if (list && !list->IsAtEnd()) return true;
        if (list) --m_progress.depth;
        m_walk.lists[m_walk.which] = Ref<Dgn8::IDPElementList>();
        m_walk.previous = Ref<Dgn8::IDPElement>();
        m_walk.started = false;
        ++m_walk.which;
    }
    if (m_walk.which == 2) {
        m_walk.which = 3;
        m_progress.counting = false;
        // Tags kept for cells become attributes once every INSERT is written.
        if (m_status == br2::kSuccess) m_texts.AttachTags(m_model);
        // The multiline styles made join the style dictionary.
        m_mlineStyles.RegisterStyles();
    }
    return false;
}

bool BR2Main::ClosesGaps(Dgn8::IDPElementList* list) {
    // The type of the element that holds the list: chains and complex shapes close their gaps.
    int ownerType = 0;
    list->GoFirst(0);
    if (Dgn8::IDPElement* first = nullptr; list->GetCurrent(&first) == br2::kSuccess && first) {
        Ref<Dgn8::IDPElement> held(first);
        Dgn8::IDPElement* owner = nullptr;
        if (first->GetOwner(&owner) == br2::kSuccess && owner) {
            Ref<Dgn8::IDPElement> ownerHeld(owner);
            ownerType = owner->GetType();
        }
    }
    return ownerType == kTypeComplexChain || ownerType == kTypeComplexShape;
}

Error BR2Main::ConvertElementList(Dgn8::IDPElementList* list) {
    if (!list) return BR2_ERROR(br2::kInvalidParameter);
    const bool chain = ClosesGaps(list);
    Ref<Dgn8::IDPElement> previous;
    ++m_progress.depth;
    for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0))
        ConvertListElement(list, chain, previous);
    --m_progress.depth;
    return BR2_ERROR(br2::kSuccess);
}

void BR2Main::ConvertListElement(Dgn8::IDPElementList* list, bool chain, Ref<Dgn8::IDPElement>& previous) {
    Advance();
    Dgn8::IDPElement* raw = nullptr;
    if (list->GetCurrent(&raw) != br2::kSuccess || !raw) return;
    Ref<Dgn8::IDPElement> element(raw);
    if (previous && chain) CloseComplexGap(previous.Get(), element.Get());
    m_fillWritten = false;
    Error code = ConvertElement(element.Get());
    const bool fillWritten = std::exchange(m_fillWritten, false);
    if (code != br2::kSuccess && code != br2::kNotFound && m_tuner)
        m_tuner->OnElementError(static_cast<int>(code.Code()), element.Get());
    if (code == br2::kNotFound) {
        if (Ref<Dgn8::IDPComplexElement> complex(Dgn8::Query<Dgn8::IDPComplexElement>(element.Get())); complex) {
            // A type that opens no block has its components converted into the current one.
            const Error opened = m_wrapper.BeginElementBlock(element.Get());
            if (opened == br2::kInvalidCategory && element->GetType() == kTypeTextNode && m_tuner)
                m_tuner->OnElementReadAs(kTypeTextNode, "texts");
            Dgn8::IDPElementList* rawComponents = nullptr;
            if (complex->GetComponents(&rawComponents) == br2::kSuccess && rawComponents) {
                Ref<Dgn8::IDPElementList> components(rawComponents);
                ConvertElementList(components.Get());
            }
            if (opened == br2::kSuccess) m_wrapper.EndBlock();
        }
    }
    // A closed element's fill and hatch follow its own entities; their codes are not the walk's.
    if (Ref<Dgn8::IDPFillStyle> fill(Dgn8::Query<Dgn8::IDPFillStyle>(element.Get())); fill && !fillWritten)
        m_hatches.ConvertFill(element.Get());
    if (Ref<Dgn8::IDPHatch> hatch(Dgn8::Query<Dgn8::IDPHatch>(element.Get())); hatch)
        m_hatches.ConvertHatch(element.Get());
    previous = std::move(element);
}

Error BR2Main::CloseComplexGap(Dgn8::IDPElement* previous, Dgn8::IDPElement* current) {
    Ref<Dgn8::IDPExtensiveElement> before(Dgn8::Query<Dgn8::IDPExtensiveElement>(previous));
    Ref<Dgn8::IDPExtensiveElement> after(Dgn8::Query<Dgn8::IDPExtensiveElement>(current));
    if (!before || !after) return BR2_ERROR(br2::kNoInterface);
    Dgn8::Point3D end, start;
    if (Error code = before->GetEndPoint(end); code != br2::kSuccess) return code;
    if (Error code = after->GetStartPoint(start); code != br2::kSuccess) return code;
    const double gap = (start - end).GetNorm();
    if (!std::isfinite(gap)) return BR2_ERROR(br2::kInvalidData);
    // Components that meet within what the design can tell apart meet.
    double step = 0;
    if (m_tuner) m_tuner->GetResolution(&step);
    const double limit = std::max(kGapLimit, step) + EndUncertainty(previous) + EndUncertainty(current);
    if (!(gap > limit)) return BR2_ERROR(br2::kSuccess);
    TkEntityHeader header{};
    header.kind = TK_LINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    Dgn8::Point3D mapped;
    m_wrapper.ToBlockPoint(mapped, end);
    body.line.start[0] = mapped.x;
    body.line.start[1] = mapped.y;
    body.line.start[2] = mapped.z;
    m_wrapper.ToBlockPoint(mapped, start);
    body.line.end[0] = mapped.x;
    body.line.end[1] = mapped.y;
    body.line.end[2] = mapped.z;
    if (Error code = m_wrapper.ApplyElementHeader(previous, &header); code != br2::kSuccess) return code;
    return m_wrapper.AddEntity(&header, &body);
}

Error BR2Main::ConvertSharedCellDefinitions() {
    if (!m_sharedCells) return BR2_ERROR(br2::kInternalError);
    Dgn8::IDPElementList* raw = nullptr;
    if (m_sharedCells->GetList(&raw) != br2::kSuccess || !raw) return BR2_ERROR(br2::kNoData);
    Ref<Dgn8::IDPElementList> list(raw);
    return ConvertElementList(list.Get());
}

Error BR2Main::ConvertSharedCellInstance(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Ref<Dgn8::IDPSharedCellInstance> instance(Dgn8::Query<Dgn8::IDPSharedCellInstance>(element));
    if (!instance) return BR2_ERROR(br2::kNoInterface);
    return m_wrapper.InsertSharedCell(element);
}

Error BR2Main::ConvertElement(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    int skip = 0;
    if (m_tuner && m_tuner->GetSkipElement(element->GetClass(), &skip) && skip)
        return BR2_ERROR(br2::kSuccess);
    m_wrapper.SetElement(element);
    Error code = BR2_ERROR(br2::kNotFound);
    if (Ref<Dgn8::IDPSmartDataCell> cell(Dgn8::Query<Dgn8::IDPSmartDataCell>(element)); cell) {
        // Any failure of a smart-data cell makes it an element the walk does not report.
        if (ConvertSmartDataCell(element) == br2::kSuccess) code = BR2_ERROR(br2::kSuccess);
    } else {
        code = Dispatch(element);
    }
    m_wrapper.ReleaseElement();
    return code;
}

Error BR2Main::Dispatch(Dgn8::IDPElement* element) {
    Error code = BR2_ERROR(br2::kNotFound);
    switch (element->GetType()) {
    case kTypeLine:
        return ConvertLine(element);
    case kTypeLineString:
        return ConvertLineString(element);
    case kTypeShape:
        return ConvertShape(element);
    case kTypeEllipse:
        return ConvertEllipse(element);
    case kTypeArc:
        return ConvertArc(element);
    case kTypeCurve:
        return ConvertCurve(element);
    case kTypeBSplineCurve:
        return ConvertBSplineCurve(element);
    case kTypeSurface:
    case kTypeSolid: {
        // A surface or solid the converter does not take is drawn by its components.
        const Error converted = element->GetType() == kTypeSurface ? m_solids.ConvertSurface(element)
                                                                   : m_solids.ConvertSolid(element);
        return converted == br2::kSuccess ? converted : BR2_ERROR(br2::kNotFound);
    }
    case kTypeCone:
        return m_solids.ConvertCone(element);
    case kTypeBSplineSurface:
        return m_solids.ConvertBSplineSurface(element);
    case kTypeSharedCellInstance:
        return ConvertSharedCellInstance(element);
    case kTypeMesh:
        return ConvertMesh(element);
    case kTypeText:
        return m_texts.Convert(element);
    case kTypeTag:
        return m_texts.ConvertTag(element);
    case kTypeDimension:
        return ConvertDimension(m_wrapper, m_dimStyles, element, m_dimPoints);
    case kTypeMultiline:
        return ConvertMultiline(element);
    case kTypeReference:
        return m_xrefs.ConvertReference(element);
    case kTypeRasterHeader:
        return m_rasters.ConvertEmbeddedRaster(element);
    case kTypeRasterReference:
        return m_rasters.ConvertRasterReference(element);
    default:
        break;
    }
    return code;
}

Error BR2Main::ConvertMultiline(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    TkEntityHeader header{};
    header.kind = TK_MLINE;
    TkEntityBody body;
    if (!TkEntityDefaults(m_database, &header, &body)) return BR2_TOOLKIT_FAILURE();
    if (Error code = ApplyConverterHeader(element, &header, &body); code != br2::kSuccess) return code;
    Ref<Dgn8::IDPMultiLine> multiline(Dgn8::Query<Dgn8::IDPMultiLine>(element));
    if (!multiline) return BR2_ERROR(br2::kNoInterface);
    return m_multiLines.Convert(element, multiline.Get(), &header, &body);
}

Error BR2Main::ApplyConverterHeader(Dgn8::IDPElement* element, TkEntityHeader* header, TkEntityBody*) {
    const Error code = m_wrapper.ApplyElementHeader(element, header);
    if (code != br2::kSuccess) return code;
    return m_objectMap.AddObject(element->GetId(), header->handle);
}

Error BR2Main::ConvertSmartDataCell(Dgn8::IDPElement* element) {
    Ref<Dgn8::IDPSmartDataCell> cell(Dgn8::Query<Dgn8::IDPSmartDataCell>(element));
    if (!cell) return BR2_ERROR(br2::kNotSupported);
    const int kind = cell->GetKind();

    if (kind == Dgn8::IDPSmartDataCell::kKindSolid) {
        Ref<Dgn8::IDPBRepCell> brep(Dgn8::Query<Dgn8::IDPBRepCell>(element));
        if (!brep || brep->GetForm() != 1) return BR2_ERROR(br2::kNotSupported);
        uint32_t length = 0;
        Error code = brep->GetData(nullptr, length);
        if (code != br2::kSuccess) return code;
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[length ? length : 1]);
        if (!data) return BR2_ERROR(br2::kNotEnoughMemory);
        if (code = brep->GetData(data.get(), length); code != br2::kSuccess) return code;
        // Without a converter the body is not drawn: the walk draws the cell's components.
        SDA::SDAConverter* converter = m_wrapper.SolidConverter();
        if (!converter) return BR2_ERROR(br2::kInvalidData);
        SDA::ConversionInfo info;
        m_wrapper.GetConversionInfo(&info);
        return MapConverterResult(converter->ConvertBRep(data.get(), length, &info));
    }
    if (kind != Dgn8::IDPSmartDataCell::kKindOle) return BR2_ERROR(br2::kNotSupported);

    const uint32_t length = cell->GetDataLength();
    const uint8_t* data = cell->GetData();
    if (length == 0 || !data) return BR2_ERROR(br2::kNotSupported);
    int64_t range[6] = {};
    if (Error code = cell->GetIntegerRange(range); code != br2::kSuccess) return code;
    const double x0 = static_cast<double>(range[0]), y0 = static_cast<double>(range[1]),
                 z0 = static_cast<double>(range[2]);
    const double x1 = x0 + static_cast<double>(range[3]), y1 = y0 + static_cast<double>(range[4]),
                 z1 = z0 + static_cast<double>(range[5]);

    uint8_t header[kOleHeaderBytes] = {};
    OleHeaderWriter w{header};
    w.Byte(0x80);
    w.Byte(0x55);
    w.Point(x0, y0, z0);
    w.Point(x1, y0, z1);
    w.Point(x1, y1, z1);
    w.Point(x0, y1, z0);
    w.Int32(0);
    w.Int32(-1);
    w.Int32(256);
    w.Int32(0);
    w.Int32(1);
    w.Int16(0);
    w.Int32(1);
    w.Int32(static_cast<int32_t>(length));

    TkDatabase* db = m_wrapper.Database();
    TkEntityHeader entity{};
    entity.kind = static_cast<int16_t>(TkClassKind("OLE2FRAME"));
    TkEntityBody body;
    if (!TkEntityDefaults(db, &entity, &body)) return BR2_TOOLKIT_FAILURE();
    body.ole2frame.version = 2;
    body.ole2frame.tileMode = 0;
    body.ole2frame.objectType = 1;
    body.ole2frame.length = static_cast<int32_t>(length + kOleHeaderBytes);
    body.ole2frame.upperLeft[0] = x0;
    body.ole2frame.upperLeft[1] = y0;
    body.ole2frame.upperLeft[2] = z0;
    body.ole2frame.lowerRight[0] = x1;
    body.ole2frame.lowerRight[1] = y1;
    body.ole2frame.lowerRight[2] = z1;

    TkDataBuffer* buffer = TkNewDataBuffer(4096);
    if (!buffer) {
        TkClearError();
        return BR2_ERROR(br2::kInternalError);
    }
    TkDataWriter* writer = TkOpenDataBuffer(buffer);
    const bool written = writer && TkWriteDataItem(writer, 310, header, kOleHeaderBytes) &&
                         TkWriteDataItem(writer, 310, data, length);
    if (writer) TkCloseDataBuffer(writer);
    if (!written) {
        TkFreeDataBuffer(buffer);
        return BR2_TOOLKIT_FAILURE();
    }
    body.ole2frame.data = buffer;
    ApplyConverterHeader(element, &entity, &body);
    const Error added = m_wrapper.AddEntity(&entity, &body);
    if (added != br2::kSuccess) {
        TkFreeDataBuffer(buffer);
        TkClearError();
    }
    return added;
}
