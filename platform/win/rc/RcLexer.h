// Tokens and preprocessing of the .rc subset: comments, string and number literals, #include,
// #define (object-like), #undef, #if/#ifdef/#ifndef/#elif/#else/#endif. Macros are expanded as the
// tokens are produced, so the parser sees the same stream the C preprocessor would give it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gxrc {

// Where a token or an error comes from.
struct Location {
    int file = -1; // index into Lexer::FileNames(), -1 when unknown
    int line = 0;
};

// A compile error; the driver prints it as "file:line: error: message".
struct RcError : std::runtime_error {
    Location where;
    RcError(Location at, const std::string& message) : std::runtime_error(message), where(at) {}
};

enum class TokenKind { End, Ident, Number, String, Punct };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // identifier name; punctuation character
    std::u16string units; // string literal: bytes of a narrow literal, UTF-16 units of an L"" literal
    bool wide = false;    // L"" literal
    uint32_t value = 0;   // number literal
    bool isLong = false;  // number literal with an L suffix
    Location where;

    bool Is(TokenKind k, const char* s) const { return kind == k && text == s; }
    bool IsPunct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
};

class Lexer {
public:
    // Reads the whole translation unit starting at `path` and returns its tokens, macros expanded.
    std::vector<Token> Run(const std::string& path);

    const std::vector<std::string>& FileNames() const { return fileNames_; }
    std::string Describe(Location at) const;

private:
    struct Macro {
        std::vector<Token> body;
        bool functionLike = false;
        Location where;
    };
    struct Cond {
        bool active;     // this branch is taken
        bool anyTaken;   // some branch of this #if was taken
        bool parentLive; // the enclosing context is live
        bool sawElse;
    };

    void ProcessFile(const std::string& path, Location includedFrom, int depth);
    // Scans tokens of text[pos, end) up to the end of the line (or of the range), advancing `line`
    // over the newlines it passes. Directives are not recognised here.
    void Scan(const std::string& text, size_t& pos, size_t end, int file, int& line, std::vector<Token>& out);
    // Appends `t` to `out`, replacing a defined macro by its expansion.
    void Emit(const Token& t, std::vector<Token>& out, Location use);
    int64_t EvalCondition(const std::vector<Token>& toks, Location at);

    std::vector<std::string> fileNames_;
    std::map<std::string, Macro> macros_;
    std::vector<std::string> expanding_;
    std::vector<Token> out_;
};

// Windows-1252 byte to UTF-16 (the five unassigned bytes map to the C1 controls of the same value).
char16_t Cp1252ToUnit(uint8_t b);

} // namespace gxrc
