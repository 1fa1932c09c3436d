#include "bridge/br2linestyles.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

using Dgn8::Error;

namespace {

struct LineCode {
    const char* name;
    const char* description;
    int dashCount;
    double dashes[6];
};

// Row = line code; row 0 also serves every named style.
constexpr LineCode kLineCodes[8] = {
    {"Solid", "Use default...", 0, {}},
    {"Dotted", "Dotted line from DP_LS_DOTTED", 2, {0.05, -0.2}},
    {"MDashed", "Medium dashed from DP_LS_MEDIUM_DASHED", 2, {0.5, -0.5}},
    {"LDash", "Long dashed from DP_LS_LONG_DASHED", 2, {1.0, -1.0}},
    {"DashDot", "Dashed dotted from DP_LS_DOT_DASHED", 4, {0.5, -0.25, 0.05, -0.25}},
    {"SDash", "Short dashed from DP_LS_SHORT_DASHED", 2, {0.25, -0.25}},
    {"DashDDot", "Long dash double dot from DP_LS_DASH_DOUBLE_DOT", 6, {0.5, -0.1, 0.05, -0.1, 0.05, -0.1}},
    {"LDash-SDash", "Long dash/short dash from DP_LS_LONG_DASH_SHORT_DASH", 4, {1.0, -0.25, 0.25, -0.25}},
};

bool IsLineCode(int32_t style) {
    return style >= 1 && style <= 7;
}

} // namespace

BR2LineStyleManager::~BR2LineStyleManager() {
    if (m_table) m_table->Release();
    if (m_model) m_model->Release();
}

Error BR2LineStyleManager::SetLineStyleTables(Dgn8::IDPLineStyleTable* table, Dgn8::IDPModel* model) {
    if (table) table->AddRef();
    if (model) model->AddRef();
    if (m_table) m_table->Release();
    if (m_model) m_model->Release();
    m_table = table;
    m_model = model;
    m_styleIndex.clear();
    m_styleIndexBuilt = false;
    return ReadStandardLineTypes();
}

void BR2LineStyleManager::Append(int32_t key, const TkHandle& handle, int number, int position) {
    m_entries.push_back({key, handle, number, position});
    m_byKey.emplace(key, static_cast<int>(m_entries.size() - 1));
    m_byNumber.emplace(number, static_cast<int>(m_entries.size() - 1));
}

Error BR2LineStyleManager::GetLineTypeIndex(int number, int* index) const {
    if (!index) return BR2_ERROR(br2::kInvalidParameter);
    const auto found = m_byNumber.find(number);
    if (found == m_byNumber.end()) {
        *index = 0;
        return BR2_ERROR(br2::kNotFound);
    }
    *index = m_entries[static_cast<size_t>(found->second)].position;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2LineStyleManager::ReadStandardLineTypes() {
    TkDatabase* db = m_wrapper.Database();
    if (!db) return BR2_ERROR(br2::kSuccess);
    const long count = TkLineTypeCount(db);
    TkRewindLineTypes(db);
    TkTableRecord record;
    for (long i = 0; i < count && TkNextLineType(db, &record); ++i) {
        if (strncasecmp(record.name, "Continuous", 9) == 0 ||
            strncasecmp(record.lineType.description, "Solid", 5) == 0) {
            Append(0, record.handle, m_nextNumber++, 0);
            m_continuous = record.handle;
        } else if (strcasecmp(record.name, "ByBlock") == 0) {
            Append(kByCell, record.handle, kByBlockNumber, kByBlockNumber);
            m_byBlock = record.handle;
        } else if (strcasecmp(record.name, "ByLayer") == 0) {
            Append(kByLevel, record.handle, kByLayerNumber, kByLayerNumber);
            Append(-1, record.handle, kByLayerNumber, kByLayerNumber);
            m_byLayer = record.handle;
        }
    }
    TkClearError();
    return BR2_ERROR(br2::kSuccess);
}

Error BR2LineStyleManager::GetContinuousHandle(TkHandle* handle) const {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    *handle = m_continuous;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2LineStyleManager::GetByLayerHandle(TkHandle* handle) const {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    *handle = m_byLayer;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2LineStyleManager::GetByBlockHandle(TkHandle* handle) const {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    *handle = m_byBlock;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2LineStyleManager::FindLineStyle(int32_t key, int* index) const {
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end()) {
        if (index) *index = -1;
        return BR2_ERROR(br2::kNotFound);
    }
    if (index) *index = found->second;
    return BR2_ERROR(br2::kSuccess);
}

Error BR2LineStyleManager::Lookup(int32_t style, int* index) {
    Error code = FindLineStyle(style, index);
    if (code == br2::kNotFound) code = CreateLineType(style, index, !IsLineCode(style));
    return code;
}

Error BR2LineStyleManager::GetLineTypeHandle(int32_t style, TkHandle* handle) {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    if (style == kByLevel) return GetByLayerHandle(handle);
    if (style == kByCell) return GetByBlockHandle(handle);
    int index = -1;
    const Error code = Lookup(style, &index);
    *handle = code == br2::kSuccess ? m_entries[static_cast<size_t>(index)].handle : TkHandle{};
    return code;
}

Error BR2LineStyleManager::GetLineTypeNumber(int32_t style, int* number) {
    if (!number) return BR2_ERROR(br2::kInvalidParameter);
    int index = -1;
    const Error code = Lookup(style, &index);
    if (code == br2::kSuccess) *number = m_entries[static_cast<size_t>(index)].number;
    return code;
}

Dgn8::IDPString* BR2LineStyleManager::FindStyleName(int32_t number) {
    if (!m_table) return nullptr;
    if (!m_styleIndexBuilt) {
        m_styleIndexBuilt = true;
        const uint32_t count = m_table->GetStyleCount();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t styleNumber = 0;
            Dgn8::IDPString* name = nullptr;
            if (m_table->GetStyle(i, styleNumber, &name) != br2::kSuccess) continue;
            if (name) name->Release();
            m_styleIndex.emplace(styleNumber, i); // the first style of each number
        }
    }
    const auto found = m_styleIndex.find(number);
    if (found == m_styleIndex.end()) return nullptr;
    int32_t styleNumber = 0;
    Dgn8::IDPString* name = nullptr;
    if (m_table->GetStyle(found->second, styleNumber, &name) != br2::kSuccess) return nullptr;
    return name;
}

Error BR2LineStyleManager::CreateLineType(int32_t style, int* index, bool named) {
    if (named == IsLineCode(style)) return BR2_ERROR(br2::kInvalidParameter);
    Append(style, m_continuous, m_nextNumber++, 0);
    const size_t at = m_entries.size() - 1;
    if (index) *index = static_cast<int>(at);

    TkDatabase* db = m_wrapper.Database();
    TkTableRecord record;
    if (!db || !TkLineTypeDefaults(db, &record)) {
        TkClearError();
        return BR2_ERROR(br2::kSuccess);
    }
    const LineCode& row = kLineCodes[named ? 0 : style];
    bool described = true;
    if (named) {
        if (Dgn8::IDPString* name = FindStyleName(style)) {
            std::snprintf(record.name, sizeof record.name, "%s", name->GetA());
            name->Release();
            described = false;
        }
    }
    if (described) {
        std::snprintf(record.name, sizeof record.name, "%s", row.name);
        std::snprintf(record.lineType.description, sizeof record.lineType.description, "%s", row.description);
    }
    const int dashes = named ? 0 : row.dashCount;
    record.lineType.dashCount = static_cast<int16_t>(dashes);
    record.lineType.patternLength = 0;
    for (int i = 0; i < dashes; ++i) {
        record.lineType.dashes[i] = row.dashes[i];
        record.lineType.patternLength += std::fabs(row.dashes[i]);
    }
    TkNextHandle(db, &record.handle);
    if (TkAddLineType(db, &record)) {
        m_entries[at].handle = record.handle;
        // BYBLOCK and BYLAYER are not ordinary line types.
        m_entries[at].position = static_cast<int>(TkLineTypeCount(db)) - 3;
    } else {
        TkClearError(); // drawn with CONTINUOUS; nothing is reported
    }
    return BR2_ERROR(br2::kSuccess);
}
