// Titles, names and record fields of any bytes into the page builders, the colour text, the safe-name
// rule and the link encoding: no crash; outside the record's text and parameter string every "<" and
// ">" of a page comes from the templates and every "&" starts an entity; no safe name holds one of the
// characters file names cannot; a link segment decodes back to its name.
#include "gx_fuzz.h"
#include "pagewriter.h"

#include <afxwin.h>
#include <gxwin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Counts {
    size_t lt = 0, gt = 0, amp = 0;
};

Counts Count(const std::string& page) {
    Counts c;
    for (const char ch : page) {
        c.lt += ch == '<';
        c.gt += ch == '>';
        c.amp += ch == '&';
    }
    return c;
}

// A decimal character reference ("&#233;") starts at `at`: the title writes the characters its page's
// charset lacks so.
bool NumericReference(const std::string& page, size_t at) {
    if (page.compare(at, 2, "&#") != 0) return false;
    size_t end = at + 2;
    while (end < page.size() && page[end] >= '0' && page[end] <= '9')
        ++end;
    return end > at + 2 && end < page.size() && page[end] == ';';
}

// Every "&" of the page starts one of the entities the escaping writes.
bool EntitiesOnly(const std::string& page) {
    for (size_t at = page.find('&'); at != std::string::npos; at = page.find('&', at + 1)) {
        bool known = NumericReference(page, at);
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;"})
            known = known || page.compare(at, strlen(entity), entity) == 0;
        if (!known) return false;
    }
    return true;
}

std::string Page(const CString& title, const WebPageRecord& record, const CString& format, bool fullSized,
                 const PageSizes& sizes, COLORREF text, COLORREF back) {
    const CString safe = SafeName(record.strName);
    const CString folder = title + "_" + safe + "_files";
    const CString picture = title + "." + format;
    const CString full = fullSized ? title + "_" + safe + "_FullSized." + format : CString();
    const CString page = BuildPageHead(title, text, back) +
                         BuildSpaceBlock(folder, picture, full, record, sizes) + BuildPageEnd();
    return std::string(page.GetString(), size_t(page.GetLength()));
}

std::string Decode(const std::string& link) {
    std::string out;
    for (size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size()) {
            out += char(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += link[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool resources = [] {
        AfxSetResourceHandle(gx::ModuleFromAddress(reinterpret_cast<const void*>(&LLVMFuzzerTestOneInput)));
        WebPageRecord custom;
        custom.strLayout = "Custom";
        if (!IsCustomLayout(custom)) gxfuzz::Finding("the module's texts are missing");
        return true;
    }();
    (void)resources;

    gxfuzz::ByteReader reader(data, size);
    const uint8_t how = reader.Byte();
    COLORREF colors[2] = {};
    for (COLORREF& c : colors)
        for (int i = 0; i < 4; ++i)
            c = (c << 8) | reader.Byte();
    int numbers[3] = {};
    for (int& n : numbers)
        for (int i = 0; i < 4; ++i)
            n = int((unsigned(n) << 8) | reader.Byte());
    const size_t start = std::min(size, size_t(21));

    // The fields: texts between zero bytes.
    std::vector<CString> fields;
    const char* text = reinterpret_cast<const char*>(data) + start;
    const char* end = reinterpret_cast<const char*>(data) + size;
    while (fields.size() < 10) {
        const char* zero = static_cast<const char*>(memchr(text, 0, size_t(end - text)));
        const char* stop = zero ? zero : end;
        fields.emplace_back(text, int(stop - text));
        text = zero ? zero + 1 : end;
    }

    for (const COLORREF c : colors) {
        const CString html = ColorToHtml(c);
        if (html.GetLength() != 6 || html.SpanIncluding("0123456789abcdef").GetLength() != 6)
            gxfuzz::Finding("a colour is not six hexadecimal digits", html.GetString());
    }

    const CString title = TitleOfPathName(fields[0]);
    if (title.FindOneOf("\\/") >= 0) gxfuzz::Finding("a title holds a separator", title.GetString());
    const CString safe = SafeName(fields[1]);
    if (safe.FindOneOf("\\/:*?\"<>|.,") >= 0)
        gxfuzz::Finding("a safe name holds a reserved character", safe.GetString());
    const std::string segment = UrlSegment(fields[1]).GetString();
    if (Decode(segment) != fields[1].GetString())
        gxfuzz::Finding("a link segment does not decode back", segment);
    if (std::string(segment).find_first_of(" \"'<>&#?\\/") != std::string::npos)
        gxfuzz::Finding("a link segment holds a character it must encode", segment);
    (void)BrowserCommandLine(fields[9], fields[0]);

    WebPageRecord record;
    record.strName = record.strSpaceName = fields[1];
    record.strClassId = (how & 1) ? fields[2] : CString();
    record.strFileParam = fields[3];
    record.strParamString = fields[4];
    record.strCodeBase = fields[5];
    record.strPluginsPage = fields[6];
    record.strTitle = fields[7];
    record.strText = fields[8];
    record.strLayout = (how & 2) ? "Custom" : (how & 4) ? "Default" : fields[9];
    record.bIncludeText = (how >> 3) & 1;
    record.nTextPosition = (how & 0x80) ? numbers[0] : (how >> 4) & 3;
    record.nWidth = numbers[1];
    record.nHeight = numbers[2];
    const PageSizes sizes{numbers[2], numbers[1]};
    const bool full = (how & 0x40) != 0;
    const CString format = fields[2].Left(8);

    // The text and the parameter string are written as they are: the same texts, free of markup, on
    // both pages.
    WebPageRecord exempt = record;
    exempt.strText = record.strText.IsEmpty() ? "" : "t";
    exempt.strParamString = record.strParamString.IsEmpty() ? "" : "p";
    const std::string page = Page(title, exempt, format, full, sizes, colors[0], colors[1]);

    WebPageRecord plain = exempt;
    for (CString* f : {&plain.strName, &plain.strSpaceName, &plain.strFileParam, &plain.strCodeBase,
                       &plain.strPluginsPage, &plain.strTitle})
        *f = f->IsEmpty() ? "" : "x";
    if (!plain.strClassId.IsEmpty()) plain.strClassId = "x";
    const std::string templ = Page(title.IsEmpty() ? "" : "x", plain, format.IsEmpty() ? "" : "E", full,
                                   sizes, colors[0], colors[1]);

    const Counts a = Count(page), b = Count(templ);
    if (a.lt != b.lt || a.gt != b.gt || b.amp != 0 || !EntitiesOnly(page))
        gxfuzz::Finding("markup from a field reached the page", page, templ);

    // The full page with the user's own texts: no crash.
    (void)Page(title, record, format, full, sizes, colors[0], colors[1]);
    return 0;
}
