#include "RcCompiler.h"

#include <fstream>
#include <initializer_list>
#include <map>
#include <tuple>
#include <sstream>

namespace gxrc {

namespace {

// Resource type ids.
constexpr uint16_t kRtCursor = 1, kRtGroupCursor = 12;
constexpr uint16_t kRtIcon = 3, kRtGroupIcon = 14;
constexpr uint16_t kRtBitmap = 2, kRtMenu = 4, kRtDialog = 5, kRtString = 6, kRtAccelerator = 9,
                   kRtRcdata = 10,
                   kRtVersion = 16,
                   kRtToolbar = 241; // the class library's toolbar layout

// Styles the compiler adds on its own.
constexpr uint32_t kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000,
                   kWsCaption = 0x00C00000, kWsBorder = 0x00800000, kWsSysMenu = 0x00080000,
                   kWsGroup = 0x00020000, kWsTabStop = 0x00010000, kDsSetFont = 0x40, kDsShellFont = 0x48;

std::string Upper(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::u16string ToUtf16(const std::u16string& units, bool wide) {
    if (wide) return units;
    std::u16string r;
    r.reserve(units.size());
    for (char16_t u : units)
        r.push_back(Cp1252ToUnit(static_cast<uint8_t>(u)));
    return r;
}

// A text or an ordinal, as dialog templates store class names, titles and menu names.
struct TextOrId {
    bool isId = false;
    uint16_t id = 0;
    std::u16string text;
};

// Little-endian byte writer.
struct Bytes {
    std::vector<uint8_t> v;
    void Byte(uint32_t b) { v.push_back(static_cast<uint8_t>(b)); }
    void Word(uint32_t w) {
        v.push_back(static_cast<uint8_t>(w));
        v.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Dword(uint32_t d) {
        Word(d & 0xFFFF);
        Word(d >> 16);
    }
    void Sz(const std::u16string& s) {
        for (char16_t c : s)
            Word(c);
        Word(0);
    }
    void SzOrId(const TextOrId& t) {
        if (t.isId) {
            Word(0xFFFF);
            Word(t.id);
        } else {
            Sz(t.text);
        }
    }
    void Align4() {
        while (v.size() % 4)
            v.push_back(0);
    }
};

struct Style {
    uint32_t value = 0;
    uint32_t cleared = 0; // bits named after NOT: taken out of the defaults as well
    uint32_t Apply(uint32_t defaults) const { return (defaults & ~cleared) | value; }
};

struct MenuItem {
    bool popup = false;
    std::u16string text;
    uint32_t id = 0, flags = 0, type = 0, state = 0, helpId = 0;
    std::vector<MenuItem> children;
    Location where;
};

class Parser {
public:
    Parser(const std::vector<Token>& t, const Lexer& lexer, const std::string& rcPath)
        : t_(t), lexer_(lexer), rcPath_(rcPath) {}

    std::vector<Resource> Run() {
        while (Peek().kind != TokenKind::End)
            Statement();
        FinishStrings();
        // One (type, name, language) once per file.
        std::map<std::tuple<std::string, std::string, uint16_t>, Location> seen;
        for (const Resource& r : out_) {
            auto key = std::make_tuple(Key(r.type), Key(r.name), r.language);
            auto [it, fresh] = seen.emplace(key, r.where);
            if (!fresh)
                throw RcError(r.where, "resource " + Describe(r.type, r.name) + " is already defined at " +
                                           lexer_.Describe(it->second));
        }
        return std::move(out_);
    }

private:
    // ---- tokens ---------------------------------------------------------------------------------
    const Token& Peek(size_t k = 0) const {
        size_t j = i_ + k;
        return j < t_.size() ? t_[j] : t_.back();
    }
    const Token& Next() {
        const Token& t = Peek();
        if (t.kind != TokenKind::End) ++i_;
        return t;
    }
    [[noreturn]] void Fail(const Token& at, const std::string& message) const {
        throw RcError(at.where, message);
    }
    static std::string Show(const Token& t) {
        switch (t.kind) {
        case TokenKind::End:
            return "end of file";
        case TokenKind::String:
            return "string";
        case TokenKind::Number:
            return "'" + t.text + "'";
        default:
            return "'" + t.text + "'";
        }
    }
    bool IsKeyword(const Token& t, const char* kw) const {
        return t.kind == TokenKind::Ident && Upper(t.text) == kw;
    }
    bool AcceptKeyword(const char* kw) {
        if (!IsKeyword(Peek(), kw)) return false;
        ++i_;
        return true;
    }
    bool AcceptPunct(char c) {
        if (!Peek().IsPunct(c)) return false;
        ++i_;
        return true;
    }
    void ExpectComma() {
        if (!AcceptPunct(',')) Fail(Peek(), "',' expected, found " + Show(Peek()));
    }
    bool IsBegin(const Token& t) const { return t.IsPunct('{') || IsKeyword(t, "BEGIN"); }
    bool IsEnd(const Token& t) const { return t.IsPunct('}') || IsKeyword(t, "END"); }
    void ExpectBegin() {
        if (!IsBegin(Peek())) Fail(Peek(), "BEGIN expected, found " + Show(Peek()));
        ++i_;
    }
    // Skips the load and memory options that may follow a resource type.
    void SkipMemoryOptions() {
        static const char* const kOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                               "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
        for (bool again = true; again;) {
            again = false;
            for (const char* o : kOptions)
                if (AcceptKeyword(o)) again = true;
        }
    }
    // LANGUAGE gives the language of the string tables that follow (at the top level) or of its own
    // table; CHARACTERISTICS and VERSION carry nothing the platform uses: their values are dropped.
    bool SkipCommonStatement() {
        if (AcceptKeyword("LANGUAGE")) {
            const uint32_t primary = Expr();
            ExpectComma();
            const uint32_t sub = Expr();
            pendingLanguage_ = static_cast<uint16_t>((primary & 0x3FF) | (sub << 10));
            havePendingLanguage_ = true;
            return true;
        }
        if (AcceptKeyword("CHARACTERISTICS") || AcceptKeyword("VERSION")) {
            Expr();
            return true;
        }
        return false;
    }

    // ---- expressions ----------------------------------------------------------------------------
    uint32_t Expr(bool* isLong = nullptr) { return Or(isLong); }
    uint32_t Or(bool* isLong) {
        uint32_t v = And(isLong);
        while (AcceptPunct('|'))
            v |= And(isLong);
        return v;
    }
    uint32_t And(bool* isLong) {
        uint32_t v = Add(isLong);
        while (AcceptPunct('&'))
            v &= Add(isLong);
        return v;
    }
    uint32_t Add(bool* isLong) {
        uint32_t v = Mul(isLong);
        for (;;) {
            if (AcceptPunct('+'))
                v += Mul(isLong);
            else if (AcceptPunct('-'))
                v -= Mul(isLong);
            else
                return v;
        }
    }
    uint32_t Mul(bool* isLong) {
        uint32_t v = Unary(isLong);
        for (;;) {
            if (AcceptPunct('*')) {
                v *= Unary(isLong);
            } else if (Peek().IsPunct('/')) {
                const Token& at = Next();
                uint32_t d = Unary(isLong);
                if (d == 0) Fail(at, "division by zero");
                v = static_cast<uint32_t>(static_cast<int32_t>(v) / static_cast<int32_t>(d));
            } else {
                return v;
            }
        }
    }
    uint32_t Unary(bool* isLong) {
        if (AcceptPunct('-')) return 0u - Unary(isLong);
        if (AcceptPunct('~')) return ~Unary(isLong);
        if (AcceptPunct('+')) return Unary(isLong);
        const Token& t = Next();
        if (t.IsPunct('(')) {
            uint32_t v = Or(isLong);
            if (!AcceptPunct(')')) Fail(Peek(), "')' expected, found " + Show(Peek()));
            return v;
        }
        if (t.kind == TokenKind::Number) {
            if (isLong && t.isLong) *isLong = true;
            return t.value;
        }
        if (t.kind == TokenKind::Ident) {
            uint32_t v;
            if (LookupConstant(t.text, v)) return v;
            Fail(t, "undefined name '" + t.text + "'");
        }
        Fail(t, "number expected, found " + Show(t));
    }
    // A style: terms joined by '|', where "NOT x" removes x (from the defaults too).
    Style StyleExpr() {
        Style s;
        do {
            if (AcceptKeyword("NOT")) {
                uint32_t v = And(nullptr);
                s.value &= ~v;
                s.cleared |= v;
            } else {
                s.value |= And(nullptr);
            }
        } while (AcceptPunct('|'));
        return s;
    }
    uint16_t Id16(const Token& at, uint32_t v, const char* what) {
        // Ids are 16-bit; -1 and other negative 16-bit values wrap as the Windows tools do.
        if (v > 0xFFFF && v < 0xFFFF8000u)
            Fail(at, std::string(what) + " " + std::to_string(v) + " does not fit 16 bits");
        return static_cast<uint16_t>(v);
    }

    // ---- strings and names ----------------------------------------------------------------------
    // A string literal; adjacent literals of the same kind are joined.
    std::u16string StringLit(bool& wide) {
        const Token& t = Next();
        if (t.kind != TokenKind::String) Fail(t, "string expected, found " + Show(t));
        std::u16string s = t.units;
        wide = t.wide;
        while (Peek().kind == TokenKind::String && Peek().wide == wide)
            s += Next().units;
        return s;
    }
    std::u16string Text() {
        bool wide;
        std::u16string s = StringLit(wide);
        return ToUtf16(s, wide);
    }
    // A control text or a dialog class: a string, or a number that becomes an ordinal.
    TextOrId TextOrOrdinal() {
        TextOrId r;
        if (Peek().kind == TokenKind::String) {
            r.text = Text();
        } else {
            const Token& at = Peek();
            r.isId = true;
            r.id = Id16(at, Expr(), "ordinal");
        }
        return r;
    }
    static std::string Narrow(const std::u16string& units) {
        std::string s;
        for (char16_t u : units)
            s.push_back(static_cast<char>(u));
        return s;
    }
    // A resource name or type: a number (or expression), an identifier, or a string.
    ResName Name(const char* what) {
        ResName n;
        const Token& t = Peek();
        if (t.kind == TokenKind::Ident && !LookupConstantName(t.text)) {
            ++i_;
            n.isId = false;
            n.name = Upper(t.text);
        } else if (t.kind == TokenKind::String) {
            ++i_;
            if (t.wide) Fail(t, std::string(what) + " must be a narrow string");
            n.isId = false;
            n.name = Upper(Narrow(t.units));
            if (n.name.empty()) Fail(t, std::string("empty ") + what);
        } else if (t.kind == TokenKind::Number || t.kind == TokenKind::Punct) {
            n.id = Id16(t, Expr(), what);
        } else {
            Fail(t, std::string(what) + " expected, found " + Show(t));
        }
        return n;
    }
    static bool LookupConstantName(const std::string& s) {
        uint32_t v;
        return LookupConstant(s, v);
    }
    static std::string Key(const ResName& n) { return n.isId ? "#" + std::to_string(n.id) : n.name; }
    static std::string Describe(const ResName& type, const ResName& name) {
        std::string t = type.isId ? std::to_string(type.id) : type.name;
        if (type.isId) {
            switch (type.id) {
            case kRtBitmap:
                t = "BITMAP";
                break;
            case kRtMenu:
                t = "MENU";
                break;
            case kRtDialog:
                t = "DIALOG";
                break;
            case kRtString:
                t = "STRING";
                break;
            case kRtRcdata:
                t = "RCDATA";
                break;
            case kRtAccelerator:
                t = "ACCELERATORS";
                break;
            case kRtToolbar:
                t = "TOOLBAR";
                break;
            case kRtVersion:
                t = "VERSIONINFO";
                break;
            default:
                break;
            }
        }
        return t + " " + (name.isId ? std::to_string(name.id) : "\"" + name.name + "\"");
    }

    // ---- files ----------------------------------------------------------------------------------
    std::vector<uint8_t> ReadResourceFile(const Token& at, const std::string& rawName) {
        std::string name = rawName;
        for (char& c : name)
            if (c == '\\') c = '/';
        std::vector<std::string> candidates{name};
        size_t slash = rcPath_.find_last_of('/');
        if (!name.empty() && name[0] != '/' && slash != std::string::npos)
            candidates.push_back(rcPath_.substr(0, slash + 1) + name);
        for (const std::string& c : candidates) {
            std::ifstream in(c, std::ios::binary);
            if (!in) continue;
            std::ostringstream ss;
            ss << in.rdbuf();
            std::string s = ss.str();
            return std::vector<uint8_t>(s.begin(), s.end());
        }
        Fail(at, "cannot open resource file '" + rawName + "'");
    }
    std::string FileName() {
        const Token& t = Peek();
        bool wide;
        std::u16string s = StringLit(wide);
        if (wide) Fail(t, "file name must be a narrow string");
        return Narrow(s);
    }

    // ---- statements -----------------------------------------------------------------------------
    void Statement() {
        const Token& first = Peek();
        havePendingLanguage_ = false;
        if (IsKeyword(first, "STRINGTABLE")) {
            ++i_;
            StringTable();
            return;
        }
        if (SkipCommonStatement()) {
            if (havePendingLanguage_) language_ = pendingLanguage_;
            return;
        }
        if (first.kind == TokenKind::Punct && !first.IsPunct('-') && !first.IsPunct('('))
            Fail(first, "unexpected " + Show(first));
        ResName name = Name("resource name");
        const Token& typeTok = Peek();
        Resource r;
        r.name = name;
        r.where = first.where;
        std::string kw = typeTok.kind == TokenKind::Ident ? Upper(typeTok.text) : std::string();
        if (kw == "DIALOG" || kw == "DIALOGEX") {
            ++i_;
            r.type.id = kRtDialog;
            r.data = Dialog(kw == "DIALOGEX");
        } else if (kw == "MENU" || kw == "MENUEX") {
            ++i_;
            r.type.id = kRtMenu;
            r.data = Menu(kw == "MENUEX");
        } else if (kw == "BITMAP") {
            ++i_;
            r.type.id = kRtBitmap;
            r.data = Bitmap();
        } else if (kw == "RCDATA") {
            ++i_;
            r.type.id = kRtRcdata;
            r.data = RawData();
        } else if (kw == "ACCELERATORS") {
            ++i_;
            r.type.id = kRtAccelerator;
            r.data = Accelerators();
        } else if (kw == "TOOLBAR") {
            ++i_;
            r.type.id = kRtToolbar;
            r.data = Toolbar();
        } else if (kw == "CURSOR") {
            ++i_;
            Cursor(r);
            return;
        } else if (kw == "ICON") {
            ++i_;
            Icon(r);
            return;
        } else if (kw == "VERSIONINFO") {
            ++i_;
            r.type.id = kRtVersion;
            r.data = VersionInfo();
        } else if (kw == "FONT" ||
                   kw == "MESSAGETABLE" || kw == "STRINGTABLE" || kw == "TEXTINCLUDE" || kw == "DESIGNINFO" ||
                   kw == "AFX_DIALOG_LAYOUT") {
            Fail(typeTok, "resource type " + kw + " is not supported");
        } else {
            // A type of the application's own (TYPELIB, REGISTRY ...), or a number; HTML and
            // MANIFEST have their standard numbers. The data is raw, from a file or inline.
            if (kw == "HTML") {
                ++i_;
                r.type.id = 23;
            } else if (kw == "MANIFEST") {
                ++i_;
                r.type.id = 24;
            } else if (kw == "DLGINIT") {
                ++i_;
                r.type.id = 240;
            } else {
                r.type = Name("resource type");
            }
            r.data = RawData();
        }
        out_.push_back(std::move(r));
    }

    // ---- version information ----------------------------------------------------------------------
    // A block of the version resource: its key, its value (text in UTF-16 with a NUL, or binary words)
    // and its child blocks.
    struct VersionNode {
        std::u16string key;
        bool text = false;
        Bytes value;
        uint16_t valueLength = 0; // characters with the NUL for text, bytes otherwise
        std::vector<VersionNode> children;
    };
    // Each block: wLength, wValueLength, wType (1 text, 0 binary), the key with its NUL, padding to
    // 32 bits, the value, padding, then the children, each starting on 32 bits. wLength counts up to
    // the end of the last child (no trailing padding).
    static void EncodeVersionNode(const VersionNode& n, Bytes& out) {
        out.Align4();
        const size_t start = out.v.size();
        out.Word(0);
        out.Word(n.valueLength);
        out.Word(n.text ? 1 : 0);
        out.Sz(n.key);
        out.Align4();
        out.v.insert(out.v.end(), n.value.v.begin(), n.value.v.end());
        for (const VersionNode& c : n.children)
            EncodeVersionNode(c, out);
        const size_t length = out.v.size() - start;
        out.v[start] = static_cast<uint8_t>(length);
        out.v[start + 1] = static_cast<uint8_t>(length >> 8);
    }
    // BLOCK "key" BEGIN ... END and VALUE "key", values... up to the END of the enclosing block.
    void VersionBlockBody(std::vector<VersionNode>& children) {
        while (!IsEnd(Peek())) {
            const Token& t = Peek();
            if (t.kind == TokenKind::End) Fail(t, "END expected, found end of file");
            VersionNode n;
            if (AcceptKeyword("BLOCK")) {
                n.key = Text();
                ExpectBegin();
                VersionBlockBody(n.children);
                ++i_;
            } else if (AcceptKeyword("VALUE")) {
                n.key = Text();
                std::u16string text;
                while (AcceptPunct(',')) {
                    if (Peek().kind == TokenKind::String) {
                        n.text = true;
                        text += Text();
                    } else {
                        bool isLong = false;
                        const uint32_t v = Expr(&isLong);
                        isLong ? n.value.Dword(v) : n.value.Word(v);
                    }
                }
                if (n.text) {
                    // Texts carry one NUL: those written into the literal are dropped first.
                    while (!text.empty() && text.back() == u'\0')
                        text.pop_back();
                    n.value = Bytes();
                    n.value.Sz(text);
                    n.valueLength = static_cast<uint16_t>(text.size() + 1);
                } else {
                    n.valueLength = static_cast<uint16_t>(n.value.v.size());
                }
            } else {
                Fail(t, "BLOCK or VALUE expected, found " + Show(t));
            }
            children.push_back(std::move(n));
        }
    }
    // VERSIONINFO: the fixed part (VS_FIXEDFILEINFO) from the statements before BEGIN, then the blocks.
    std::vector<uint8_t> VersionInfo() {
        uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        auto version = [&](uint32_t& ms, uint32_t& ls) {
            uint32_t parts[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                if (k > 0 && !AcceptPunct(',')) break;
                parts[k] = Expr() & 0xFFFF;
            }
            ms = parts[0] << 16 | parts[1];
            ls = parts[2] << 16 | parts[3];
        };
        for (;;) {
            if (AcceptKeyword("FILEVERSION")) {
                version(fixed[2], fixed[3]);
            } else if (AcceptKeyword("PRODUCTVERSION")) {
                version(fixed[4], fixed[5]);
            } else if (AcceptKeyword("FILEFLAGSMASK")) {
                fixed[6] = Expr();
            } else if (AcceptKeyword("FILEFLAGS")) {
                fixed[7] = Expr();
            } else if (AcceptKeyword("FILEOS")) {
                fixed[8] = Expr();
            } else if (AcceptKeyword("FILETYPE")) {
                fixed[9] = Expr();
            } else if (AcceptKeyword("FILESUBTYPE")) {
                fixed[10] = Expr();
            } else if (!SkipCommonStatement()) {
                break;
            }
        }
        VersionNode root;
        root.key = u"VS_VERSION_INFO";
        for (uint32_t f : fixed)
            root.value.Dword(f);
        root.valueLength = static_cast<uint16_t>(root.value.v.size());
        ExpectBegin();
        VersionBlockBody(root.children);
        ++i_;
        Bytes out;
        EncodeVersionNode(root, out);
        if (out.v.size() > 0xFFFF) Fail(Peek(), "version information longer than 65535 bytes");
        return std::move(out.v);
    }

    // RCDATA and types of the application's own: a file name, or a block of numbers (16-bit, or
    // 32-bit with an L suffix) and strings (bytes as written, no terminator added).
    std::vector<uint8_t> RawData() {
        SkipMemoryOptions();
        while (SkipCommonStatement()) {
        }
        if (Peek().kind == TokenKind::String) {
            const Token& at = Peek();
            return ReadResourceFile(at, FileName());
        }
        ExpectBegin();
        Bytes b;
        while (!IsEnd(Peek())) {
            const Token& t = Peek();
            if (t.kind == TokenKind::End) Fail(t, "END expected, found end of file");
            if (t.kind == TokenKind::String) {
                ++i_;
                for (char16_t u : t.units)
                    t.wide ? b.Word(u) : b.Byte(u);
            } else {
                bool isLong = false;
                uint32_t v = Expr(&isLong);
                isLong ? b.Dword(v) : b.Word(v);
            }
            AcceptPunct(',');
        }
        ++i_;
        return std::move(b.v);
    }

    // A .bmp file, stored without its 14-byte file header as Windows keeps bitmap resources.
    // A .cur file: each image becomes an RT_CURSOR resource of its own number (its hot spot, then the
    // image), and the named resource an RT_GROUP_CURSOR directory of them.
    // The images of a .ico (type 1) or .cur (type 2) file: where each one's 16-byte directory entry
    // stands, and its bytes' size and offset; fails for another file or one too short for its entries.
    // Each image is copied out, so the entries' sizes together may not pass the file's (entries sharing
    // bytes would multiply them), and the images' numbers, `numbered` so far, must stay within 16 bits.
    struct ImageEntry {
        size_t entry;
        uint32_t size, offset;
    };
    std::vector<ImageEntry> ImageDirectory(const Token& at, const std::string& file, const std::vector<uint8_t>& data,
                                           uint32_t type, const std::string& what, uint16_t numbered) {
        auto word = [&data](size_t o) { return static_cast<uint32_t>(data[o] | (data[o + 1] << 8)); };
        auto dword = [&](size_t o) { return word(o) | (word(o + 2) << 16); };
        if (data.size() < 6 || word(0) != 0 || word(2) != type || word(4) == 0)
            Fail(at, "'" + file + "' is not " + what);
        const uint32_t count = word(4);
        if (data.size() < 6 + 16 * size_t{count}) Fail(at, "'" + file + "' is not " + what);
        if (numbered + count > 0xFFFFu) Fail(at, "'" + file + "' takes the image numbers past 65535");
        std::vector<ImageEntry> entries;
        uint64_t total = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const size_t e = 6 + 16 * size_t{k};
            const uint32_t size = dword(e + 8), offset = dword(e + 12);
            total += size;
            if (size < 40 || offset > data.size() || size > data.size() - offset || total > data.size())
                Fail(at, "'" + file + "' is not " + what);
            entries.push_back({e, size, offset});
        }
        return entries;
    }

    void Cursor(Resource& group) {
        SkipMemoryOptions();
        const Token& at = Peek();
        const std::string file = FileName();
        const std::vector<uint8_t> data = ReadResourceFile(at, file);
        auto word = [&data](size_t o) { return static_cast<uint32_t>(data[o] | (data[o + 1] << 8)); };
        auto dword = [&](size_t o) { return word(o) | (word(o + 2) << 16); };
        const std::vector<ImageEntry> entries = ImageDirectory(at, file, data, 2, "a cursor file", cursorImages_);
        Bytes dir;
        dir.Word(0);
        dir.Word(2);
        dir.Word(static_cast<uint32_t>(entries.size()));
        for (const ImageEntry& entry : entries) {
            const size_t e = entry.entry;
            const uint32_t size = entry.size, offset = entry.offset;
            const size_t image = offset;
            if (dword(image) != 40) Fail(at, "'" + file + "' is not a cursor file");
            Resource r;
            r.type.id = kRtCursor;
            r.name.id = ++cursorImages_;
            r.where = group.where;
            Bytes b;
            b.Word(word(e + 4)); // hot spot
            b.Word(word(e + 6));
            b.v.insert(b.v.end(), data.begin() + static_cast<ptrdiff_t>(offset),
                       data.begin() + static_cast<ptrdiff_t>(offset + size));
            r.data = std::move(b.v);
            out_.push_back(std::move(r));
            // The directory entry: width, height of both masks, planes, bits per pixel, bytes, number.
            dir.Word(dword(image + 4));
            dir.Word(dword(image + 8));
            dir.Word(word(image + 12));
            dir.Word(word(image + 14));
            dir.Dword(size + 4);
            dir.Word(cursorImages_);
        }
        group.type.id = kRtGroupCursor;
        group.data = std::move(dir.v);
        out_.push_back(std::move(group));
    }

    // A .ico file: each image becomes an RT_ICON resource of its own number (the image's bytes as the
    // file holds them), and the named resource an RT_GROUP_ICON directory of them: the file's entries
    // with the image's number in place of its offset.
    void Icon(Resource& group) {
        SkipMemoryOptions();
        const Token& at = Peek();
        const std::string file = FileName();
        const std::vector<uint8_t> data = ReadResourceFile(at, file);
        auto word = [&data](size_t o) { return static_cast<uint32_t>(data[o] | (data[o + 1] << 8)); };
        const std::vector<ImageEntry> entries = ImageDirectory(at, file, data, 1, "an icon file", iconImages_);
        Bytes dir;
        dir.Word(0);
        dir.Word(1);
        dir.Word(static_cast<uint32_t>(entries.size()));
        for (const ImageEntry& entry : entries) {
            const size_t e = entry.entry;
            const uint32_t size = entry.size, offset = entry.offset;
            Resource r;
            r.type.id = kRtIcon;
            r.name.id = ++iconImages_;
            r.where = group.where;
            r.data.assign(data.begin() + static_cast<ptrdiff_t>(offset), data.begin() + static_cast<ptrdiff_t>(offset + size));
            out_.push_back(std::move(r));
            // The directory entry: width, height, colours, reserved, planes, bits per pixel, bytes, number.
            dir.Byte(data[e]);
            dir.Byte(data[e + 1]);
            dir.Byte(data[e + 2]);
            dir.Byte(data[e + 3]);
            dir.Word(word(e + 4));
            dir.Word(word(e + 6));
            dir.Dword(size);
            dir.Word(iconImages_);
        }
        group.type.id = kRtGroupIcon;
        group.data = std::move(dir.v);
        out_.push_back(std::move(group));
    }

    std::vector<uint8_t> Bitmap() {
        SkipMemoryOptions();
        const Token& at = Peek();
        std::string file = FileName();
        std::vector<uint8_t> data = ReadResourceFile(at, file);
        if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M')
            Fail(at, "'" + file + "' is not a bitmap file");
        data.erase(data.begin(), data.begin() + 14);
        return data;
    }

    // ---- accelerators and toolbars ---------------------------------------------------------------
    // Entries of 8 bytes: flags, key, command id, padding; the last entry's flags have 0x80.
    //   "N", 1000, VIRTKEY, CONTROL      "^C", 6010      VK_F2, 1009, VIRTKEY      65, 7, ASCII, ALT
    std::vector<uint8_t> Accelerators() {
        SkipMemoryOptions();
        while (SkipCommonStatement()) {
        }
        ExpectBegin();
        Bytes b;
        size_t lastFlags = 0;
        while (!IsEnd(Peek())) {
            const Token& at = Peek();
            if (at.kind == TokenKind::End) Fail(at, "END expected, found end of file");
            std::u16string keyText;
            uint32_t key = 0;
            bool isText = at.kind == TokenKind::String;
            if (isText) {
                bool wide;
                keyText = StringLit(wide);
                if (keyText.empty() || keyText.size() > 2 || (keyText.size() == 2 && keyText[0] != u'^'))
                    Fail(at, "an accelerator key is one character, or ^ and a letter");
            } else {
                key = Expr();
            }
            ExpectComma();
            const Token& idTok = Peek();
            uint16_t id = Id16(idTok, Expr(), "command id");
            uint32_t flags = 0;
            bool ascii = false;
            while (AcceptPunct(',')) {
                const Token& o = Next();
                std::string name = o.kind == TokenKind::Ident ? Upper(o.text) : std::string();
                if (name == "VIRTKEY")
                    flags |= 0x01;
                else if (name == "ASCII")
                    ascii = true;
                else if (name == "NOINVERT")
                    flags |= 0x02;
                else if (name == "SHIFT")
                    flags |= 0x04;
                else if (name == "CONTROL")
                    flags |= 0x08;
                else if (name == "ALT")
                    flags |= 0x10;
                else
                    Fail(o, "accelerator option expected, found " + Show(o));
            }
            if (ascii && (flags & 0x01)) Fail(at, "an accelerator is either ASCII or VIRTKEY");
            if (isText) {
                char16_t c = keyText.back();
                if (keyText.size() == 2) {
                    // ^X: the control character of a letter.
                    if (flags & 0x01) Fail(at, "^ needs an ASCII accelerator");
                    char16_t u = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
                    if (u < u'@' || u > u'_') Fail(at, "^ needs a letter");
                    key = u - 0x40u;
                } else {
                    // A virtual key is the upper-case letter or digit itself.
                    key = (flags & 0x01) && c >= u'a' && c <= u'z' ? c - 32u : c;
                }
            }
            lastFlags = b.v.size();
            b.Word(flags);
            b.Word(key);
            b.Word(id);
            b.Word(0);
        }
        ++i_;
        if (!b.v.empty()) b.v[lastFlags] |= 0x80;
        return std::move(b.v);
    }

    // A toolbar: version 1, button width and height, the count, then each command id (0 for a
    // separator).
    //   6004 TOOLBAR 16, 15 BEGIN BUTTON 32782 SEPARATOR BUTTON 6007 END
    std::vector<uint8_t> Toolbar() {
        SkipMemoryOptions();
        const Token& at = Peek();
        uint16_t width = Id16(at, Expr(), "button width");
        ExpectComma();
        uint16_t height = Id16(at, Expr(), "button height");
        while (SkipCommonStatement()) {
        }
        ExpectBegin();
        std::vector<uint16_t> ids;
        while (!IsEnd(Peek())) {
            const Token& t = Next();
            if (IsKeyword(t, "SEPARATOR")) {
                ids.push_back(0);
            } else if (IsKeyword(t, "BUTTON")) {
                const Token& idTok = Peek();
                ids.push_back(Id16(idTok, Expr(), "command id"));
            } else if (t.kind == TokenKind::End) {
                Fail(t, "END expected, found end of file");
            } else {
                Fail(t, "BUTTON or SEPARATOR expected, found " + Show(t));
            }
        }
        ++i_;
        Bytes b;
        b.Word(1);
        b.Word(width);
        b.Word(height);
        b.Word(static_cast<uint32_t>(ids.size()));
        for (uint16_t id : ids)
            b.Word(id);
        return std::move(b.v);
    }

    // ---- string tables --------------------------------------------------------------------------
    void StringTable() {
        SkipMemoryOptions();
        while (SkipCommonStatement()) {
        }
        const uint16_t language = havePendingLanguage_ ? pendingLanguage_ : language_;
        ExpectBegin();
        while (!IsEnd(Peek())) {
            const Token& at = Peek();
            if (at.kind == TokenKind::End) Fail(at, "END expected, found end of file");
            uint16_t id = Id16(at, Expr(), "string id");
            AcceptPunct(',');
            std::u16string text = Text();
            auto [it, fresh] = strings_.emplace(std::make_pair(language, id), std::make_pair(text, at.where));
            if (!fresh)
                throw RcError(at.where, "string " + std::to_string(id) + " is already defined at " +
                                            lexer_.Describe(it->second.second));
        }
        ++i_;
    }
    // Windows keeps strings in blocks of 16 per language: block id/16 + 1 holds ids 16*(block-1) ...
    // +15, each a 16-bit length followed by that many UTF-16 units.
    void FinishStrings() {
        std::map<std::pair<uint16_t, uint16_t>, std::vector<const std::pair<std::u16string, Location>*>> blocks;
        for (const auto& [key, entry] : strings_) {
            const uint16_t id = key.second;
            auto& slots = blocks[{key.first, static_cast<uint16_t>(id / 16 + 1)}];
            slots.resize(16, nullptr);
            slots[id % 16] = &entry;
        }
        for (const auto& [key, slots] : blocks) {
            Resource r;
            r.type.id = kRtString;
            r.name.id = key.second;
            r.language = key.first;
            Bytes b;
            for (const auto* slot : slots) {
                if (!slot) {
                    b.Word(0);
                    continue;
                }
                if (slot->first.size() > 0xFFFF) throw RcError(slot->second, "string too long");
                if (r.where.file < 0) r.where = slot->second;
                b.Word(static_cast<uint32_t>(slot->first.size()));
                for (char16_t c : slot->first)
                    b.Word(c);
            }
            r.data = std::move(b.v);
            out_.push_back(std::move(r));
        }
    }

    // ---- dialogs --------------------------------------------------------------------------------
    std::vector<uint8_t> Dialog(bool ex) {
        SkipMemoryOptions();
        const Token& at = Peek();
        int16_t x = static_cast<int16_t>(Expr());
        ExpectComma();
        int16_t y = static_cast<int16_t>(Expr());
        ExpectComma();
        int16_t cx = static_cast<int16_t>(Expr());
        ExpectComma();
        int16_t cy = static_cast<int16_t>(Expr());
        uint32_t helpId = 0;
        if (ex && AcceptPunct(',')) helpId = Expr();

        uint32_t style = kWsPopup | kWsBorder | kWsSysMenu, exStyle = 0;
        bool hasCaption = false, hasFont = false;
        std::u16string caption, face;
        uint16_t pointSize = 0, weight = 0;
        uint8_t italic = 0, charset = 1;
        TextOrId menu, cls;
        for (;;) {
            const Token& t = Peek();
            if (AcceptKeyword("STYLE")) {
                style = StyleExpr().Apply(0);
            } else if (AcceptKeyword("EXSTYLE")) {
                exStyle = StyleExpr().Apply(0);
            } else if (AcceptKeyword("CAPTION")) {
                hasCaption = true;
                caption = Text();
            } else if (AcceptKeyword("FONT")) {
                hasFont = true;
                pointSize = Id16(t, Expr(), "point size");
                ExpectComma();
                face = Text();
                if (ex && AcceptPunct(',')) {
                    weight = Id16(t, Expr(), "font weight");
                    if (AcceptPunct(',')) {
                        italic = static_cast<uint8_t>(Expr());
                        if (AcceptPunct(',')) charset = static_cast<uint8_t>(Expr());
                    }
                }
            } else if (AcceptKeyword("MENU")) {
                ResName n = Name("menu name");
                menu.isId = n.isId;
                menu.id = n.id;
                for (char c : n.name)
                    menu.text.push_back(Cp1252ToUnit(static_cast<uint8_t>(c)));
            } else if (AcceptKeyword("CLASS")) {
                cls = TextOrOrdinal();
            } else if (!SkipCommonStatement()) {
                break;
            }
        }
        if (hasCaption) style |= kWsCaption;
        if (hasFont)
            style |= kDsSetFont;
        else if (style & kDsSetFont)
            Fail(at, "the dialog style asks for a font but there is no FONT statement");
        ExpectBegin();

        Bytes items;
        uint32_t count = 0;
        while (!IsEnd(Peek())) {
            Control(ex, items);
            ++count;
        }
        ++i_;
        if (count > 0xFFFF) Fail(at, "too many controls");

        Bytes b;
        if (ex) {
            b.Word(1);
            b.Word(0xFFFF);
            b.Dword(helpId);
            b.Dword(exStyle);
            b.Dword(style);
        } else {
            b.Dword(style);
            b.Dword(exStyle);
        }
        b.Word(count);
        b.Word(static_cast<uint16_t>(x));
        b.Word(static_cast<uint16_t>(y));
        b.Word(static_cast<uint16_t>(cx));
        b.Word(static_cast<uint16_t>(cy));
        b.SzOrId(menu);
        b.SzOrId(cls);
        b.Sz(caption);
        if (style & (kDsSetFont | kDsShellFont)) {
            b.Word(pointSize);
            if (ex) {
                b.Word(weight);
                b.Byte(italic);
                b.Byte(charset);
            }
            b.Sz(face);
        }
        // Items start on DWORD boundaries counted from the template's start.
        if (!items.v.empty()) {
            b.Align4();
            b.v.insert(b.v.end(), items.v.begin(), items.v.end());
        }
        return std::move(b.v);
    }

    // One control statement, appended to `items` (which starts DWORD-aligned, so alignment within it
    // is alignment within the template).
    void Control(bool ex, Bytes& items) {
        const Token& kwTok = Next();
        if (kwTok.kind == TokenKind::End) Fail(kwTok, "END expected, found end of file");
        if (kwTok.kind != TokenKind::Ident) Fail(kwTok, "control statement expected, found " + Show(kwTok));
        std::string kw = Upper(kwTok.text);

        // Each statement's defaults; a style written after the coordinates adds to them, except
        // that a control type it names (the bits of typeMask) replaces the default type, so that
        // COMBOBOX ... CBS_DROPDOWN is a drop-down and not CBS_SIMPLE | CBS_DROPDOWN.
        struct Kind {
            const char* name;
            uint16_t cls; // predefined class ordinal
            uint32_t defaults;
            uint32_t typeMask;
            bool hasText;
        };
        static const Kind kKinds[] = {
            {"LTEXT", 0x82, 0x0 | kWsGroup, 0x1F, true},
            {"RTEXT", 0x82, 0x2 | kWsGroup, 0x1F, true},
            {"CTEXT", 0x82, 0x1 | kWsGroup, 0x1F, true},
            {"PUSHBUTTON", 0x80, 0x0 | kWsTabStop, 0xF, true},
            {"DEFPUSHBUTTON", 0x80, 0x1 | kWsTabStop, 0xF, true},
            {"CHECKBOX", 0x80, 0x2 | kWsTabStop, 0xF, true},
            {"AUTOCHECKBOX", 0x80, 0x3 | kWsTabStop, 0xF, true},
            {"RADIOBUTTON", 0x80, 0x4 | kWsTabStop, 0xF, true},
            {"STATE3", 0x80, 0x5 | kWsTabStop, 0xF, true},
            {"AUTO3STATE", 0x80, 0x6 | kWsTabStop, 0xF, true},
            {"GROUPBOX", 0x80, 0x7, 0xF, true},
            {"AUTORADIOBUTTON", 0x80, 0x9 | kWsTabStop, 0xF, true},
            {"PUSHBOX", 0x80, 0xA | kWsTabStop, 0xF, true},
            {"EDITTEXT", 0x81, 0x0 | kWsBorder | kWsTabStop, 0x3, false},
            {"LISTBOX", 0x83, 0x1 | kWsBorder, 0x0, false},
            {"SCROLLBAR", 0x84, 0x0, 0x1, false},
            {"COMBOBOX", 0x85, 0x1 | kWsTabStop, 0x3, false},
            {"ICON", 0x82, 0x3, 0x1F, true},
        };

        TextOrId text, cls;
        uint32_t id = 0, style = 0, exStyle = 0, helpId = 0;
        int16_t x = 0, y = 0, cx = 0, cy = 0;
        auto coordinates = [&](bool sizeOptional) {
            x = static_cast<int16_t>(Expr());
            ExpectComma();
            y = static_cast<int16_t>(Expr());
            if (sizeOptional && !AcceptPunct(',')) return false;
            if (!sizeOptional) ExpectComma();
            cx = static_cast<int16_t>(Expr());
            ExpectComma();
            cy = static_cast<int16_t>(Expr());
            return true;
        };
        // [, exstyle [, helpid]] after the style.
        auto extended = [&] {
            if (AcceptPunct(',')) {
                exStyle = StyleExpr().Apply(0);
                if (AcceptPunct(',')) helpId = Expr();
            }
        };

        if (kw == "CONTROL") {
            text = TextOrOrdinal();
            ExpectComma();
            id = Expr();
            ExpectComma();
            // The class: a string or a bare name; the predefined ones become their ordinals.
            const Token& c = Peek();
            std::string clsName;
            if (c.kind == TokenKind::String) {
                clsName = Narrow(c.units);
                cls.text = Text();
            } else if (c.kind == TokenKind::Ident && !LookupConstantName(c.text)) {
                ++i_;
                clsName = c.text;
                for (char ch : c.text)
                    cls.text.push_back(static_cast<char16_t>(ch));
            } else {
                cls.isId = true;
                cls.id = Id16(c, Expr(), "class ordinal");
            }
            if (!cls.isId) {
                static const char* const kClasses[] = {"BUTTON",  "EDIT",      "STATIC",
                                                       "LISTBOX", "SCROLLBAR", "COMBOBOX"};
                for (int k = 0; k < 6; ++k)
                    if (Upper(clsName) == kClasses[k]) {
                        cls.isId = true;
                        cls.id = static_cast<uint16_t>(0x80 + k);
                    }
            }
            ExpectComma();
            Style s = StyleExpr();
            style = s.Apply(kWsChild | kWsVisible);
            ExpectComma();
            coordinates(false);
            extended();
        } else {
            const Kind* kind = nullptr;
            for (const Kind& k : kKinds)
                if (kw == k.name) kind = &k;
            if (!kind) Fail(kwTok, "unknown control statement '" + kwTok.text + "'");
            cls.isId = true;
            cls.id = kind->cls;
            if (kind->hasText) {
                text = TextOrOrdinal();
                ExpectComma();
            }
            id = Expr();
            ExpectComma();
            // [, style [, exstyle [, helpid]]]; the style adds to the statement's defaults.
            Style s;
            if (coordinates(kw == "ICON") && AcceptPunct(',')) {
                s = StyleExpr();
                extended();
            }
            uint32_t defaults = kind->defaults;
            if (s.value & kind->typeMask) defaults &= ~kind->typeMask;
            style = s.Apply(defaults | kWsChild | kWsVisible);
        }
        if (!ex && helpId) Fail(kwTok, "a help id needs DIALOGEX");
        if (!ex) id = Id16(kwTok, id, "control id");

        items.Align4();
        if (ex) {
            items.Dword(helpId);
            items.Dword(exStyle);
            items.Dword(style);
        } else {
            items.Dword(style);
            items.Dword(exStyle);
        }
        items.Word(static_cast<uint16_t>(x));
        items.Word(static_cast<uint16_t>(y));
        items.Word(static_cast<uint16_t>(cx));
        items.Word(static_cast<uint16_t>(cy));
        ex ? items.Dword(id) : items.Word(id);
        items.SzOrId(cls);
        items.SzOrId(text);
        items.Word(0); // no creation data
    }

    // ---- menus ----------------------------------------------------------------------------------
    std::vector<uint8_t> Menu(bool ex) {
        SkipMemoryOptions();
        while (SkipCommonStatement()) {
        }
        ExpectBegin();
        std::vector<MenuItem> items = MenuItems(ex);
        Bytes b;
        if (ex) {
            b.Word(1);
            b.Word(4);
            b.Dword(0);
        } else {
            b.Word(0);
            b.Word(0);
        }
        WriteMenu(items, ex, b);
        return std::move(b.v);
    }
    // MENUEX items end in optional fields, each introduced by a comma: reads as many as are given.
    void OptionalFields(std::initializer_list<uint32_t*> fields) {
        for (uint32_t* field : fields) {
            if (!AcceptPunct(',')) return;
            *field = Expr();
        }
    }

    std::vector<MenuItem> MenuItems(bool ex) {
        std::vector<MenuItem> items;
        while (!IsEnd(Peek())) {
            const Token& t = Next();
            MenuItem m;
            m.where = t.where;
            if (IsKeyword(t, "MENUITEM")) {
                if (AcceptKeyword("SEPARATOR")) {
                    if (ex) m.type = 0x800;
                } else {
                    m.text = Text();
                    if (ex) {
                        OptionalFields({&m.id, &m.type, &m.state});
                    } else {
                        ExpectComma();
                        m.id = Id16(t, Expr(), "menu id");
                        m.flags = MenuOptions();
                    }
                }
            } else if (IsKeyword(t, "POPUP")) {
                m.popup = true;
                m.text = Text();
                if (ex) {
                    OptionalFields({&m.id, &m.type, &m.state, &m.helpId});
                } else {
                    m.flags = MenuOptions();
                }
                ExpectBegin();
                m.children = MenuItems(ex);
                if (m.children.empty()) throw RcError(t.where, "empty POPUP");
            } else if (t.kind == TokenKind::End) {
                Fail(t, "END expected, found end of file");
            } else {
                Fail(t, "MENUITEM or POPUP expected, found " + Show(t));
            }
            items.push_back(std::move(m));
        }
        ++i_;
        return items;
    }
    // CHECKED, GRAYED ... after a classic menu item, with or without commas.
    uint32_t MenuOptions() {
        static const struct {
            const char* name;
            uint32_t flag;
        } kOptions[] = {{"GRAYED", 0x1},        {"INACTIVE", 0x2},   {"CHECKED", 0x8},
                        {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
        uint32_t flags = 0;
        for (;;) {
            size_t save = i_;
            AcceptPunct(',');
            bool found = false;
            for (const auto& o : kOptions)
                if (AcceptKeyword(o.name)) {
                    flags |= o.flag;
                    found = true;
                }
            if (!found) {
                i_ = save;
                return flags;
            }
        }
    }
    void WriteMenu(const std::vector<MenuItem>& items, bool ex, Bytes& b) {
        for (size_t k = 0; k < items.size(); ++k) {
            const MenuItem& m = items[k];
            bool last = k + 1 == items.size();
            if (ex) {
                b.Dword(m.type);
                b.Dword(m.state);
                b.Dword(m.id);
                b.Word((m.popup ? 0x01 : 0) | (last ? 0x80 : 0));
                b.Sz(m.text);
                b.Align4();
                if (m.popup) {
                    b.Dword(m.helpId);
                    WriteMenu(m.children, ex, b);
                }
            } else {
                b.Word(m.flags | (m.popup ? 0x10 : 0) | (last ? 0x80 : 0));
                if (!m.popup) b.Word(m.id);
                b.Sz(m.text);
                if (m.popup) WriteMenu(m.children, ex, b);
            }
        }
    }

    const std::vector<Token>& t_;
    const Lexer& lexer_;
    std::string rcPath_;
    size_t i_ = 0;
    std::vector<Resource> out_;
    uint16_t cursorImages_ = 0; // numbers of the RT_CURSOR images made so far
    uint16_t iconImages_ = 0;   // numbers of the RT_ICON images made so far
    std::map<std::pair<uint16_t, uint16_t>, std::pair<std::u16string, Location>> strings_; // (language, id)
    uint16_t language_ = 0;        // of the string tables that follow; 0 when no LANGUAGE was given
    uint16_t pendingLanguage_ = 0; // the value of the last LANGUAGE statement read
    bool havePendingLanguage_ = false;
};

std::string CString(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            r += buf;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

} // namespace

std::vector<Resource> Compile(const std::vector<Token>& tokens, const Lexer& lexer,
                              const std::string& rcPath) {
    return Parser(tokens, lexer, rcPath).Run();
}

std::string WriteCpp(const std::vector<Resource>& resources, const std::string& rawPrefix,
                     const std::string& sourceName) {
    std::string prefix;
    for (char c : rawPrefix)
        prefix += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    std::string o;
    o.reserve(1024);
    o += "// Generated by gxrc from " + sourceName + ". Do not edit.\n";
    o += "#include \"gxres.h\"\n\n#include <cstdlib>\n\nnamespace {\n\n";
    static const char kHex[] = "0123456789abcdef";
    for (size_t k = 0; k < resources.size(); ++k) {
        const std::vector<uint8_t>& d = resources[k].data;
        o += "alignas(8) const unsigned char " + prefix + "_data" + std::to_string(k) + "[] = {";
        if (d.empty()) o += "0";
        for (size_t j = 0; j < d.size(); ++j) {
            if (j % 20 == 0) o += "\n   ";
            o += " 0x";
            o += kHex[d[j] >> 4];
            o += kHex[d[j] & 15];
            o += ',';
        }
        o += "\n};\n";
    }
    o += "\nconst gx::ResourceEntry " + prefix + "_entries[] = {\n";
    auto field = [](const ResName& n) {
        return n.isId ? "nullptr, " + std::to_string(n.id) : CString(n.name) + ", 0";
    };
    for (size_t k = 0; k < resources.size(); ++k) {
        const Resource& r = resources[k];
        o += "    {" + field(r.type) + ", " + field(r.name) + ", " + prefix + "_data" + std::to_string(k) +
             ", " + std::to_string(r.data.size()) + "u, " + std::to_string(r.language) + "},\n";
    }
    if (resources.empty()) o += "    {nullptr, 0, nullptr, 0, nullptr, 0u},\n";
    o += "};\n\n";
    o +=
        "// Registers the resources with the binary this file is linked into, for as long as it is loaded.\n";
    o += "struct " + prefix + "_Registrar {\n";
    o += "    " + prefix + "_Registrar() {\n";
    o += "        if (!gx::RegisterModuleResources(" + prefix + "_entries, " + prefix + "_entries, " +
         std::to_string(resources.size()) + ", " + CString(sourceName) + "))\n";
    o += "            std::abort();\n";
    o += "    }\n";
    o += "    ~" + prefix + "_Registrar() { gx::UnregisterModuleResources(" + prefix + "_entries); }\n";
    o += "} const " + prefix + "_registrar;\n\n";
    o += "} // namespace\n";
    return o;
}

} // namespace gxrc
