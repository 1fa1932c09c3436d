#include "bridge/br2font.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"
#include "bridge/br2tuner.h"

#include <cstdio>
#include <strings.h>

using Dgn8::Error;
using Dgn8::Ref;

Error BR2ShapeFiles::GetTxtStyle(TkHandle* handle) {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    if (!TkIsNullHandle(m_txtStyle)) {
        *handle = m_txtStyle;
        return BR2_ERROR(br2::kSuccess);
    }
    *handle = TkHandle{};
    if (!m_database) return BR2_ERROR(br2::kInternalError);
    const long count = TkStyleCount(m_database);
    if (!TkRewindStyles(m_database)) return BR2_TOOLKIT_FAILURE();
    TkTableRecord record;
    for (long i = 0; i < count; ++i) {
        if (!TkNextStyle(m_database, &record)) {
            TkClearError();
            continue;
        }
        if (strcasecmp(record.style.fontFile, "txt") == 0) {
            m_txtStyle = record.handle;
            *handle = m_txtStyle;
            break;
        }
    }
    return BR2_ERROR(br2::kSuccess);
}

BR2Font::BR2Font(BR2ADWrapper& wrapper, BR2Tuner* tuner) : m_wrapper(wrapper), m_tuner(tuner) {}

BR2Font::~BR2Font() {
    FreeFonts();
}

std::u16string BR2Font::NameKey(Dgn8::IDPString* name) {
    const char16_t* text = name ? name->GetW() : nullptr;
    return text ? std::u16string(text, name->GetLength()) : std::u16string();
}

void BR2Font::AddEntry(int number, Dgn8::IDPString* name, const TkHandle& style) {
    if (name) name->AddRef();
    m_entries.push_back(Entry{number, style, name});
    m_byNumber[number] = m_entries.size() - 1;
    if (name) m_byName[NameKey(name)] = m_entries.size() - 1;
}

Error BR2Font::LoadFonts(Dgn8::IDPFontsTable* fonts) {
    if (!fonts) return BR2_ERROR(br2::kSuccess);
    const uint32_t count = fonts->GetFontCount();
    for (uint32_t i = 0; i < count; ++i) {
        Dgn8::IDPFont* raw = nullptr;
        if (fonts->GetFont(i, &raw) != br2::kSuccess || !raw) continue;
        Ref<Dgn8::IDPFont> font(raw);
        const int number = font->GetNumber();
        TkHandle style{};
        if (m_byNumber.count(number)) continue;
        // A substitute the tuner names for the number comes before the file's own name.
        if (number >= 0 && number <= 255 && GetStyleForFontNumber(number, &style) == br2::kSuccess) continue;
        Dgn8::IDPString* rawName = nullptr;
        if (font->GetName(&rawName) != br2::kSuccess || !rawName) continue;
        Ref<Dgn8::IDPString> name(rawName);
        if (FindStyleByName(name.Get(), &style) != br2::kSuccess) CreateStyle(name.Get(), &style);
        // A refused style still answers with the style its name falls back to.
        if (!TkIsNullHandle(style)) AddEntry(number, name.Get(), style);
    }
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Font::GetStyleForFontNumber(int number, TkHandle* handle) {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    if (const auto found = m_byNumber.find(number); found != m_byNumber.end()) {
        *handle = m_entries[found->second].style;
        return BR2_ERROR(br2::kSuccess);
    }
    if (number >= 0 && number <= 255 && m_tuner) {
        Dgn8::IDPString* raw = nullptr;
        if (m_tuner->GetFontSubstitute(number, &raw) && raw) {
            Ref<Dgn8::IDPString> name(raw);
            TkHandle style{};
            if (FindStyleByName(name.Get(), &style) != br2::kSuccess) CreateStyle(name.Get(), &style);
            if (!TkIsNullHandle(style)) {
                AddEntry(number, name.Get(), style);
                *handle = style;
                return BR2_ERROR(br2::kSuccess);
            }
        }
    }
    m_wrapper.ShapeFiles().GetTxtStyle(handle);
    return BR2_ERROR(br2::kNotFound);
}

Error BR2Font::FindStyleByName(Dgn8::IDPString* name, TkHandle* handle) {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    if (name) {
        if (const auto found = m_byName.find(NameKey(name)); found != m_byName.end()) {
            *handle = m_entries[found->second].style;
            return BR2_ERROR(br2::kSuccess);
        }
    }
    m_wrapper.ShapeFiles().GetTxtStyle(handle);
    return BR2_ERROR(br2::kNotFound);
}

Error BR2Font::CreateStyle(Dgn8::IDPString* name, TkHandle* handle) {
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    TkDatabase* db = m_wrapper.Database();
    if (!db) return BR2_ERROR(br2::kInternalError);
    const char* text = name ? name->GetA() : nullptr;
    if (!text) text = "";

    TkTableRecord record;
    TkStyleDefaults(db, &record);
    TkNextHandle(db, &record.handle);
    std::snprintf(record.name, sizeof record.name, "%s", text);
    TkHandle application{};
    TkTableRecord app;
    if (TkRewindAppIds(db) && TkNextAppId(db, &app)) application = app.handle;
    TkClearError();

    bool added = false;
    record.xdata = TkNewDataBuffer(4096);
    if (record.xdata) {
        TkDataWriter* writer = TkOpenDataBuffer(record.xdata);
        const bool written = writer && TkWriteDataItem(writer, 1001, application) &&
                             TkWriteDataItem(writer, 1000, text) && TkWriteDataItem(writer, 1071, int32_t{0});
        if (writer) TkCloseDataBuffer(writer);
        added = written && TkAddStyle(db, &record);
    }
    if (added) {
        *handle = record.handle;
        return BR2_ERROR(br2::kSuccess);
    }
    // Refused (a name the table holds in another case, or one it cannot hold): the style of that
    // name, else the default one; TEXTs never name a style that does not exist.
    const Error failure = BR2_TOOLKIT_FAILURE();
    if (record.xdata) TkFreeDataBuffer(record.xdata);
    TkHandle existing{};
    if (TkFindTableRecord(db, TK_TABLE_STYLE, record.name, &existing)) {
        *handle = existing;
    } else {
        TkClearError();
        m_wrapper.ShapeFiles().GetTxtStyle(handle);
    }
    return failure.Code() == br2::kSuccess ? BR2_ERROR(br2::kInternalError) : failure;
}

Error BR2Font::GetFontName(int number, Dgn8::IDPString** name) {
    if (!name) return BR2_ERROR(br2::kInvalidParameter);
    *name = nullptr;
    TkHandle style{};
    GetStyleForFontNumber(number, &style);
    TkTableRecord record;
    if (TkIsNullHandle(style) || !TkGetStyle(m_wrapper.Database(), style, &record)) {
        TkClearError();
        return BR2_ERROR(br2::kInternalError);
    }
    *name = Dgn8::IDPString::CreateA(record.name);
    return *name ? BR2_ERROR(br2::kSuccess) : BR2_ERROR(br2::kNotEnoughMemory);
}

void BR2Font::FreeFonts() {
    for (Entry& entry : m_entries)
        if (entry.name) entry.name->Release();
    m_entries.clear();
    m_byNumber.clear();
    m_byName.clear();
}
