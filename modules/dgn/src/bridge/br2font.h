// DGN fonts as DWG text styles: one STYLE per distinct font name, carrying the name as its own and
// as "ACAD" extended data (the form in which a STYLE names a TrueType font), with the tuner's
// substitutes taking precedence over the file's names; and the database's default style (the
// first STYLE whose font file is "txt").
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <string>
#include <unordered_map>
#include <vector>

class BR2ADWrapper;
class BR2Tuner;

class BR2ShapeFiles {
public:
    explicit BR2ShapeFiles(TkDatabase* database) : m_database(database) {}
    // The default text style: the first STYLE whose font file is "txt" (any case), kept once found.
    // The toolkit's failure when the walk cannot start; 0 with the null handle without a match.
    Dgn8::Error GetTxtStyle(TkHandle* handle);

private:
    TkDatabase* m_database;
    TkHandle m_txtStyle{};
};

class BR2Font {
public:
    BR2Font(BR2ADWrapper& wrapper, BR2Tuner* tuner);
    ~BR2Font();
    BR2Font(const BR2Font&) = delete;
    BR2Font& operator=(const BR2Font&) = delete;

    // A style for every font of the table: a number already known (the tuner's substitute) keeps
    // its style, a name already seen shares its style. 0.
    Dgn8::Error LoadFonts(Dgn8::IDPFontsTable* fonts);
    // The style of the font number: 0; 1168 with the default style when the number has none.
    Dgn8::Error GetStyleForFontNumber(int number, TkHandle* handle);
    // The style of a font whose name object equals `name`: 0; 1168 with the default style.
    Dgn8::Error FindStyleByName(Dgn8::IDPString* name, TkHandle* handle);
    // A new STYLE of the name with its "ACAD" data: 0 with its handle. When the table refuses it,
    // the style that holds that name (in any case) or else the default style, with the toolkit's
    // failure code.
    Dgn8::Error CreateStyle(Dgn8::IDPString* name, TkHandle* handle);
    // The name of the font number's style (or of the default style) as a new string: 87 for a null
    // out pointer, 1359 when the style cannot be read.
    Dgn8::Error GetFontName(int number, Dgn8::IDPString** name);
    // Releases every entry.
    void FreeFonts();

    size_t EntryCount() const { return m_entries.size(); }

private:
    struct Entry {
        int number;
        TkHandle style;
        Dgn8::IDPString* name; // referenced
    };
    void AddEntry(int number, Dgn8::IDPString* name, const TkHandle& style);
    static std::u16string NameKey(Dgn8::IDPString* name);

    BR2ADWrapper& m_wrapper;
    BR2Tuner* m_tuner;
    std::vector<Entry> m_entries;
    std::unordered_map<int, size_t> m_byNumber;          // the newest entry of a number
    std::unordered_map<std::u16string, size_t> m_byName; // the newest entry of a name
};
