#include "bridge/br2adwrapper.h"

#include "bridge/br2errors.h"
#include "bridge/br2tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using Dgn8::Error;
using Dgn8::Matrix3D;
using Dgn8::Point3D;
using Dgn8::Ref;
using Dgn8::Vector3D;

namespace {

Matrix3D Inverse(const Matrix3D& m) {
    Matrix3D inverse;
    if (!m.GetInverse(inverse)) return Matrix3D::Identity();
    return inverse;
}

Point3D Apply(const Matrix3D& m, const Vector3D& v) {
    const Vector3D r = m * v;
    return {r.x, r.y, r.z};
}

BR2ADWrapper::ConverterFactory g_converterFactory = nullptr;

} // namespace

BR2ADWrapper::ConverterFactory BR2ADWrapper::SetConverterFactory(ConverterFactory factory) {
    const ConverterFactory before = g_converterFactory ? g_converterFactory : &SDA::CreateConverter;
    g_converterFactory = factory;
    return before;
}

Point3D BR2BlockContext::ToBlockPoint(const Point3D& world, const BR2BlockContext* parentContext) const {
    Point3D q = world;
    if (parentContext) q = Apply(parentContext->inverseWorld, world - parentContext->worldOrigin);
    return Apply(inverseLocal, q - localOrigin);
}

BR2ADWrapper::BR2ADWrapper(BR2Tuner* tuner)
    : BR2LayerManager(*this), BR2LineStyleManager(*this), m_tuner(tuner), m_tagManager(*this) {
    m_blocks.reserve(32);
    m_database = TkNewDatabase(nullptr, nullptr, 0, 7);
    TkClearError();
    m_shapeFiles = BR2ShapeFiles(m_database);
    if (m_database) {
        TkHandle model{};
        TkBlockRecord record{};
        if (TkSpaceBlockHandle(m_database, &model, 1) && TkGetBlockRecord(m_database, model, &record))
            PushContext(model, record.entities, nullptr, Matrix3D::Identity(), Point3D{});
        TkClearError();

        int mode = -1;
        int kind = 0; // no converter
        if (m_tuner && m_tuner->GetSolidMode(&mode))
            kind = mode == 0 ? SDA::kWireframe : mode == 1 ? SDA::kAcis : 0;
        const ConverterFactory factory = g_converterFactory ? g_converterFactory : &SDA::CreateConverter;
        if (kind != 0 && factory(kind, m_database, &m_converter) != 0) m_converter = nullptr;
        if (m_converter) {
            m_converter->SetEntityHook(this);
            int answer = 0;
            if (m_tuner && m_tuner->GetConverterOption5(&answer)) m_converter->SetOption(5, answer == 1, 0);
            if (m_tuner && m_tuner->GetConverterOption6(&answer)) m_converter->SetOption(6, answer, 0);
        }
    }
    m_reserved = TkHandle{};
}

BR2ADWrapper::~BR2ADWrapper() {
    DropSolidData();
    ReleaseDatabase();
    while (!m_blocks.empty())
        PopContext();
    m_tagManager.ClearTags();
    ReleaseElement();
}

void BR2ADWrapper::ForgetHeaderMemo() {
    if (m_headerMemo.element) m_headerMemo.element->Release();
    m_headerMemo = HeaderMemo{};
}

Error BR2ADWrapper::ReleaseDatabase() {
    ForgetHeaderMemo();
    delete m_converter;
    m_converter = nullptr;
    if (m_database && !m_lent) TkCloseDatabase(m_database);
    m_database = nullptr;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2ADWrapper::LendDatabase(TkDatabase** database) {
    if (!database) return BR2_ERROR(br2::kInvalidParameter);
    *database = m_database;
    m_lent = true;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2ADWrapper::DetachDatabase(TkDatabase** database) {
    if (!database) return BR2_ERROR(br2::kInvalidParameter);
    ForgetHeaderMemo();
    *database = m_database;
    m_database = nullptr;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2ADWrapper::SetElement(Dgn8::IDPElement* element) {
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    element->AddRef();
    ReleaseElement();
    m_element = element;
    m_linkagesGiven = false;
    m_linkageBytes = 0;
    return BR2_ERROR(br2::kSuccess);
}

void BR2ADWrapper::ReleaseElement() {
    if (m_element) m_element->Release();
    m_element = nullptr;
}

int BR2ADWrapper::ConvertHeader(TkDatabase*, TkEntityHeader* header) {
    if (!m_element) return 3;
    return ApplyElementHeader(m_element, header) == br2::kSuccess ? 0 : 13;
}

bool BR2ADWrapper::GetFaceColor(int* color) {
    if (!m_element || !color) return false;
    if (Ref<Dgn8::IDPSmartDataCell2> cell(Dgn8::Query<Dgn8::IDPSmartDataCell2>(m_element)); cell) {
        const int32_t c = cell->GetColor();
        if (c == -1 || c == -2) return false;
        *color = c >= 0 && c < kColors ? TranslateColor(c) : 0;
        return true;
    }
    Ref<Dgn8::IDPDisplayHeader> display(Dgn8::Query<Dgn8::IDPDisplayHeader>(m_element));
    if (!display) return false;
    const int32_t c = display->GetColor();
    const int translated = TranslateColor(c);
    // By level or by cell gives no explicit colour; other values outside 0..255 give BYBLOCK (0).
    if (translated == kByLayer) return false;
    *color = translated;
    return true;
}

int BR2ADWrapper::ApplyProperties(TkDatabase* database, TkEntityHeader* header) {
    const int result = ConvertHeader(database, header);
    if (header && header->kind == TK_3DSOLID && !header->xdata && m_solidData) {
        header->xdata = m_solidData;
        m_solidData = nullptr;
    }
    // The body stands for its solid or surface, whose user linkages it carries.
    if (header && header->kind == TK_3DSOLID && m_element && !m_linkagesGiven && m_linkageBytes > 0) {
        m_linkagesGiven = true;
        AddUserLinkages(*header, m_linkageData, m_linkageBytes);
    }
    return result;
}

void BR2ADWrapper::SetSolidData(TkDataBuffer* data) {
    if (m_solidData) TkFreeDataBuffer(m_solidData);
    m_solidData = data;
}

bool BR2ADWrapper::GetColor(uint32_t* color) {
    int index = 0;
    if (!color || !GetFaceColor(&index)) return false;
    *color = static_cast<uint32_t>(index);
    return true;
}

BR2ADWrapper::HeaderFields BR2ADWrapper::HeaderFields::Of(const TkEntityHeader& header) {
    return {header.layer,      header.lineType,  header.trueColor, header.color,
            header.lineWeight, header.fileColor, header.invisible};
}

bool BR2ADWrapper::HeaderFields::operator==(const HeaderFields& other) const {
    return TkHandleValue(layer) == TkHandleValue(other.layer) && TkHandleValue(lineType) == TkHandleValue(other.lineType) &&
           trueColor == other.trueColor && color == other.color && lineWeight == other.lineWeight &&
           fileColor == other.fileColor && invisible == other.invisible;
}

void BR2ADWrapper::HeaderFields::Into(TkEntityHeader& header) const {
    header.layer = layer;
    header.lineType = lineType;
    header.trueColor = trueColor;
    header.color = color;
    header.lineWeight = lineWeight;
    header.fileColor = fileColor;
    header.invisible = invisible;
}

Error BR2ADWrapper::ApplyElementHeader(Dgn8::IDPElement* element, TkEntityHeader* header) {
    if (!element || !header) return BR2_ERROR(br2::kInvalidParameter);
    if (m_database) TkNextHandle(m_database, &header->handle);
    const HeaderFields before = HeaderFields::Of(*header);
    HeaderMemo& memo = m_headerMemo;
    if (memo.element == element && memo.before == before) {
        memo.after.Into(*header);
        return memo.result;
    }
    const Error result = ReadElementHeader(element, header);
    element->AddRef();
    if (memo.element) memo.element->Release();
    memo = HeaderMemo{element, before, HeaderFields::Of(*header), result};
    return result;
}

Error BR2ADWrapper::ReadElementHeader(Dgn8::IDPElement* element, TkEntityHeader* header) {
    Ref<Dgn8::IDPElementHeader> elementHeader(Dgn8::Query<Dgn8::IDPElementHeader>(element));
    Ref<Dgn8::IDPDisplayHeader> display(Dgn8::Query<Dgn8::IDPDisplayHeader>(element));
    if (!elementHeader || !display) return BR2_ERROR(br2::kNoInterface);
    // The current element's user linkages, for the first entity AddEntity takes of it.
    if (element == m_element && !m_linkagesGiven) m_linkageBytes = display->GetUserLinkages(&m_linkageData);

    Dgn8::IDPLevel* rawLevel = nullptr;
    if (elementHeader->GetLevel(&rawLevel) == br2::kSuccess && rawLevel) {
        Ref<Dgn8::IDPLevel> level(rawLevel);
        TkHandle layer{};
        // A level whose layer cannot be made leaves the entity on the layer the header holds.
        if (GetLayerHandle(level.Get(), &layer) == br2::kSuccess) header->layer = layer;
    }
    ApplyColor(display->GetColor(), *header);
    if (display->GetFlags() & Dgn8::IDPDisplayHeader::kFlagInvisible) header->invisible = 1;
    const int32_t weight = display->GetWeight();
    if (weight == -1 || weight == -2) {
        header->lineWeight = static_cast<int16_t>(weight);
    } else if (m_tuner) {
        m_tuner->GetLineWeight(weight, &header->lineWeight);
    }
    TkHandle lineType{};
    Error found;
    switch (display->GetLineStyleKind()) {
    case Dgn8::IDPDisplayHeader::kLineStyleByCell:
        found = GetByBlockHandle(&lineType);
        break;
    case Dgn8::IDPDisplayHeader::kLineStyleByLevel:
        found = GetByLayerHandle(&lineType);
        break;
    default:
        found = GetLineTypeHandle(display->GetLineStyleNumber(), &lineType);
        break;
    }
    if (found == br2::kSuccess && !TkIsNullHandle(lineType)) header->lineType = lineType;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2ADWrapper::AddEntity(TkEntityHeader* header, const TkEntityBody* body) {
    if (!header || !body) return BR2_ERROR(br2::kInvalidParameter);
    if (TkIsNullHandle(header->handle) && m_database) TkNextHandle(m_database, &header->handle);
    if (m_blocks.empty() || !m_blocks.back().entities) return BR2_ERROR(br2::kInternalError);
    if (m_element && !m_linkagesGiven && m_linkageBytes > 0) {
        switch (header->kind) {
        case TK_LINE:
        case TK_LWPOLYLINE:
        case TK_POLYLINE:
        case TK_ARC:
        case TK_CIRCLE:
        case TK_ELLIPSE:
        case TK_TEXT:
        case TK_SPLINE:
        case TK_3DFACE:
            m_linkagesGiven = true;
            AddUserLinkages(*header, m_linkageData, m_linkageBytes);
            break;
        default:
            break;
        }
    }
    if (!TkAddEntity(m_database, m_blocks.back().entities, header, body)) return BR2_TOOLKIT_FAILURE();
    return BR2_ERROR(br2::kSuccess);
}

Error BR2ADWrapper::GetReservedHandle(TkHandle* handle) const {
    if (handle) *handle = m_reserved;
    return BR2_ERROR(br2::kSuccess);
}

void BR2ADWrapper::ArbitraryAxisMatrix(Matrix3D& rotation, const Vector3D& direction) {
    constexpr double kLimit = 1.0 / 64.0;
    const Vector3D a = std::fabs(direction.x) < kLimit && std::fabs(direction.y) < kLimit ? Vector3D{0, 1, 0}
                                                                                          : Vector3D{0, 0, 1};
    const Vector3D x = a.CrossProduct(direction);
    const Vector3D y = direction.CrossProduct(x);
    rotation = Matrix3D(x, y, direction);
    rotation.Normalize();
}

bool BR2ADWrapper::TakesExtrusion(const Vector3D& normal, double limit) {
    return (normal - Vector3D{0, 0, 1}).GetNorm() > limit;
}

void BR2ADWrapper::EntityAxes(TkEntityHeader& header, Matrix3D& axes, const Vector3D& normal, double limit) {
    if (TakesExtrusion(normal, limit)) {
        header.extrusionFlag |= TK_EXTRUSION_SET;
        header.extrusion[0] = normal.x;
        header.extrusion[1] = normal.y;
        header.extrusion[2] = normal.z;
        ArbitraryAxisMatrix(axes, normal);
    } else {
        header.extrusionFlag &= static_cast<uint8_t>(~TK_EXTRUSION_SET);
        header.extrusion[0] = header.extrusion[1] = 0;
        header.extrusion[2] = 1;
        axes = Matrix3D::Identity();
    }
}

Matrix3D BR2ADWrapper::InverseOf(const Matrix3D& matrix) {
    return Inverse(matrix);
}

Error BR2ADWrapper::GetBlockEntityList(TkEntityList** list) const {
    if (!list) return BR2_ERROR(br2::kInvalidParameter);
    if (m_blocks.empty()) return BR2_ERROR(br2::kNoData);
    *list = m_blocks.back().entities;
    return BR2_ERROR(br2::kSuccess);
}

void BR2ADWrapper::ToBlockPoint(Point3D& out, const Point3D& world) const {
    if (m_blocks.empty()) {
        out = world;
        return;
    }
    const BR2BlockContext& top = m_blocks.back();
    out = top.ToBlockPoint(world, top.parent >= 0 ? &m_blocks[static_cast<size_t>(top.parent)] : nullptr);
}

void BR2ADWrapper::ToBlockRotation(Matrix3D& out, const Matrix3D& world) const {
    out = m_blocks.empty() ? world : m_blocks.back().inverseWorld * world;
}

Matrix3D BR2ADWrapper::GetBlockRotation() const {
    return m_blocks.empty() ? Matrix3D::Identity() : m_blocks.back().worldRotation;
}

Point3D BR2ADWrapper::GetBlockOrigin() const {
    return m_blocks.empty() ? Point3D{} : m_blocks.back().worldOrigin;
}

void BR2ADWrapper::GetConversionInfo(SDA::ConversionInfo* record) {
    if (!record) return;
    InitConversionInfo(record);
    if (!m_blocks.empty()) {
        const BR2BlockContext& top = m_blocks.back();
        record->owner = top.block;
        record->entities = top.entities;
        double rows[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[3 * r + c] = top.worldRotation.m[r][c];
        record->placement.Set(rows, top.worldOrigin.x, top.worldOrigin.y, top.worldOrigin.z);
    }
    record->hook = this;
    if (!record->database) record->database = m_database;
}

void BR2ADWrapper::PushContext(const TkHandle& block, TkEntityList* entities, Dgn8::IDPElement* source,
                               const Matrix3D& rotation, const Point3D& origin) {
    BR2BlockContext context;
    context.localRotation = rotation;
    context.worldOrigin = origin;
    if (!m_blocks.empty()) {
        const BR2BlockContext& parent = m_blocks.back();
        context.worldRotation = parent.worldRotation * rotation;
        const BR2BlockContext* grandParent =
            parent.parent >= 0 ? &m_blocks[static_cast<size_t>(parent.parent)] : nullptr;
        context.localOrigin = parent.ToBlockPoint(origin, grandParent);
    } else {
        context.worldRotation = rotation;
        context.localOrigin = origin;
    }
    Push(context, block, entities, source);
}

void BR2ADWrapper::PushWorldContext(const TkHandle& block, TkEntityList* entities, Dgn8::IDPElement* source,
                                    const Matrix3D& rotation, const Point3D& origin) {
    BR2BlockContext context;
    context.worldRotation = rotation;
    context.worldOrigin = origin;
    if (!m_blocks.empty()) {
        const BR2BlockContext& parent = m_blocks.back();
        const Matrix3D parentInverse = Inverse(parent.worldRotation);
        context.localRotation = parentInverse * rotation;
        context.localOrigin = Apply(parentInverse, origin - parent.worldOrigin);
    } else {
        context.localRotation = rotation;
        context.localOrigin = origin;
    }
    Push(context, block, entities, source);
}

void BR2ADWrapper::Push(BR2BlockContext& context, const TkHandle& block, TkEntityList* entities,
                        Dgn8::IDPElement* source) {
    context.block = block;
    context.entities = entities;
    context.source = source;
    if (source) source->AddRef();
    if (!m_blocks.empty()) context.parent = static_cast<int>(m_blocks.size() - 1);
    context.localRotation.Normalize();
    context.worldRotation.Normalize();
    context.inverseLocal = Inverse(context.localRotation);
    context.inverseWorld = Inverse(context.worldRotation);
    m_blocks.push_back(context);
}

void BR2ADWrapper::PopContext() {
    if (m_blocks.empty()) return;
    if (m_blocks.back().source) m_blocks.back().source->Release();
    m_blocks.pop_back();
}

namespace {

// The application's extended data items (its name, then the bytes in chunks of binary items) through
// the writer: false when the application cannot be registered or an item not written.
bool WriteApplicationData(TkDatabase* database, TkDataWriter* writer, const char* name, const uint8_t* bytes,
                          size_t size) {
    TkHandle application{};
    if (!TkFindAppId(database, name, &application)) {
        TkClearError();
        TkTableRecord record;
        if (!TkTableRecordDefaults(database, TK_TABLE_APPID, &record)) return false;
        TkNextHandle(database, &record.handle);
        std::snprintf(record.name, sizeof record.name, "%s", name);
        if (!TkAddAppId(database, &record)) {
            TkClearError();
            return false;
        }
        application = record.handle;
    }
    bool written = TkWriteDataItem(writer, 1001, application) != 0;
    constexpr size_t kChunk = 127;
    for (size_t at = 0; written && at < size; at += kChunk)
        written = TkWriteDataItem(writer, 1004, bytes + at, std::min(kChunk, size - at)) != 0;
    return written;
}

} // namespace

void BR2ADWrapper::AddUserLinkages(Dgn8::IDPElement* element, TkEntityHeader& header) {
    Ref<Dgn8::IDPDisplayHeader> display(Dgn8::Query<Dgn8::IDPDisplayHeader>(element));
    const uint8_t* bytes = nullptr;
    const uint32_t size = display ? display->GetUserLinkages(&bytes) : 0;
    AddUserLinkages(header, bytes, size);
}

void BR2ADWrapper::AddUserLinkages(TkEntityHeader& header, const uint8_t* bytes, uint32_t size) {
    if (size == 0 || !bytes || !m_database) return;
    if (!header.xdata) {
        header.xdata = BR2ApplicationData(m_database, kLinkageApplication, bytes, size);
        return;
    }
    // After the extended data of another application.
    if (TkDataWriter* writer = TkOpenDataBuffer(header.xdata, 1)) {
        WriteApplicationData(m_database, writer, kLinkageApplication, bytes, size);
        TkCloseDataBuffer(writer);
    }
    TkClearError();
}

TkDataBuffer* BR2ApplicationData(TkDatabase* database, const char* name, const uint8_t* bytes, size_t size) {
    TkDataBuffer* buffer = TkNewDataBuffer(size + size / 64 + 64);
    TkDataWriter* writer = buffer ? TkOpenDataBuffer(buffer) : nullptr;
    const bool written = writer && WriteApplicationData(database, writer, name, bytes, size);
    if (writer) TkCloseDataBuffer(writer);
    if (!written && buffer) {
        TkFreeDataBuffer(buffer);
        buffer = nullptr;
    }
    TkClearError();
    return buffer;
}
