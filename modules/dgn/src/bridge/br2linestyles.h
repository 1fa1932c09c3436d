// DGN line styles -> DWG line types: line codes 1-7 become line types with fixed dash patterns,
// named styles line types of their own name, code 0 and the special values the database's
// CONTINUOUS, BYLAYER and BYBLOCK. Each line type also gets a running number (the multi-line style
// index). An index by style value finds a style's entry without walking the entries.
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class BR2ADWrapper;

class BR2LineStyleManager {
public:
    static constexpr int32_t kByLevel = 0x7FFFFFFF;
    static constexpr int32_t kByCell = 0x7FFFFFFE;
    static constexpr int kByBlockNumber = 32766;
    static constexpr int kByLayerNumber = 32767;

    struct Entry {
        int32_t key;
        TkHandle handle;
        int number;
        int position; // of its line type among the ordinary ones (32766 BYBLOCK, 32767 BYLAYER)
    };

    explicit BR2LineStyleManager(BR2ADWrapper& wrapper) : m_wrapper(wrapper) {}
    ~BR2LineStyleManager();
    BR2LineStyleManager(const BR2LineStyleManager&) = delete;
    BR2LineStyleManager& operator=(const BR2LineStyleManager&) = delete;

    // Keeps the design file's line-style table and the model (both referenced, replacing the old
    // ones), then reads the database's standard line types.
    Dgn8::Error SetLineStyleTables(Dgn8::IDPLineStyleTable* table, Dgn8::IDPModel* model);
    // Records the database's BYBLOCK, BYLAYER and CONTINUOUS line types.
    Dgn8::Error ReadStandardLineTypes();
    // By level -> BYLAYER, by cell -> BYBLOCK, otherwise the style's line type, made on first use.
    Dgn8::Error GetLineTypeHandle(int32_t style, TkHandle* handle);
    Dgn8::Error GetLineTypeNumber(int32_t style, int* number);
    // The line type a number stands for as the toolkit indexes it: its position among the ordinary
    // line types (Continuous 0), or 32766 and 32767. A style whose line type was refused is drawn
    // with CONTINUOUS and so indexes it. 1168, with 0, for a number no entry has.
    Dgn8::Error GetLineTypeIndex(int number, int* index) const;
    Dgn8::Error GetContinuousHandle(TkHandle* handle) const;
    Dgn8::Error GetByLayerHandle(TkHandle* handle) const;
    Dgn8::Error GetByBlockHandle(TkHandle* handle) const;
    // The index of the first entry with the key; -1 and 1168 when none.
    Dgn8::Error FindLineStyle(int32_t key, int* index) const;
    // Appends an entry for a line code 1-7 (named false) or a named style (named true, a value
    // outside 1-7) and writes its line type; 87 for any other value. A refused record leaves the
    // entry drawn with CONTINUOUS, and answers 0 all the same.
    Dgn8::Error CreateLineType(int32_t style, int* index, bool named);

    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    void Append(int32_t key, const TkHandle& handle, int number, int position);
    // The entry of a style value, made on first use.
    Dgn8::Error Lookup(int32_t style, int* index);
    // The name of the design file's first line style numbered `number`, or null.
    Dgn8::IDPString* FindStyleName(int32_t number);

    BR2ADWrapper& m_wrapper;
    Dgn8::IDPLineStyleTable* m_table = nullptr;
    Dgn8::IDPModel* m_model = nullptr;
    int m_nextNumber = 0;
    TkHandle m_byBlock{};
    TkHandle m_byLayer{};
    TkHandle m_continuous{};
    std::vector<Entry> m_entries;
    std::unordered_map<int32_t, int> m_byKey; // the first entry of each key
    std::unordered_map<int, int> m_byNumber;  // the first entry of each number
    // The design file's styles by number (their first index in the table), made when first needed.
    std::unordered_map<int32_t, uint32_t> m_styleIndex;
    bool m_styleIndexBuilt = false;
};
