// The calculator: a recursive-descent evaluator whose recursion grows only with the nesting of
// parentheses (bounded by CALC_MAX_DEPTH); signs and powers are read in loops.
#include "calculator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Evaluates arithmetic text to a double and keeps named variables in one process-wide map, shared
// by the parser and the exported functions. Text is trimmed and, when it has the form of an
// assignment, split at its '='; a new CalcParser then reads the expression once from left to
// right, descending from sums to products, signs, powers and finally numbers, names and groups.
// Failure comes back as HUGE_VAL, not as an error code. Only ProcessExpression stores a result, so
// a variable must be assigned through it before another expression can read it.
std::map<std::string, double>& CalcVariables() {
    static std::map<std::string, double> variables;
    return variables;
}

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which text
// outside ASCII can hold.
std::string CalcLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool CalcIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool CalcIsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool CalcIsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The result is a view into the caller's text, not a copy, so that text must outlive it.
std::string_view CalcTrim(std::string_view s) {
    while (!s.empty() && CalcIsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && CalcIsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool CalcIsName(std::string_view s) {
    if (s.empty() || !CalcIsNameStart(s.front())) return false;
    for (char c : s)
        if (!CalcIsNameChar(c)) return false;
    return true;
}

constexpr double kCalcPi = 3.14159265358979323846;
// The sine, cosine and tangent entries multiply by this and the inverse ones divide by it, so
// angles are in degrees: sin(30) takes the sine of 0.5236 and gives 0.5.
constexpr double kCalcDegree = kCalcPi / 180.0;

struct CalcFunction {
    const char* name;
    double (*apply)(double);
};

// Names must be lower case here, because Primary lowers the name it read before comparing. "log"
// has base 10 and "ln" base e: log(100) is 2.
const CalcFunction kCalcFunctions[] = {
    {"sin", [](double x) { return std::sin(x * kCalcDegree); }},
    {"cos", [](double x) { return std::cos(x * kCalcDegree); }},
    {"tan", [](double x) { return std::tan(x * kCalcDegree); }},
    {"asin", [](double x) { return std::asin(x) / kCalcDegree; }},
    {"acos", [](double x) { return std::acos(x) / kCalcDegree; }},
    {"atan", [](double x) { return std::atan(x) / kCalcDegree; }},
    {"sqrt", [](double x) { return std::sqrt(x); }},
    {"abs", [](double x) { return std::fabs(x); }},
    {"exp", [](double x) { return std::exp(x); }},
    {"ln", [](double x) { return std::log(x); }},
    {"log", [](double x) { return std::log10(x); }},
    {"floor", [](double x) { return std::floor(x); }},
    {"ceil", [](double x) { return std::ceil(x); }},
    {"round", [](double x) { return std::round(x); }},
};

// One evaluation: the text, the reading position and the nesting depth; any fault sets `failed`.
class CalcParser {
public:
    explicit CalcParser(std::string_view text) : m_text(text) {}

    // The value of the whole text, or false.
    bool Evaluate(double* value) {
        const double v = Sum();
        SkipSpace();
        // Text left over is a fault too: "2 3" stops at the 3 and fails. On failure *value is not
        // written.
        if (m_failed || m_pos != m_text.size()) return false;
        *value = v;
        return true;
    }

private:
    void SkipSpace() {
        while (m_pos < m_text.size() && CalcIsSpace(m_text[m_pos])) ++m_pos;
    }

    bool Take(char c) {
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // The flag is never cleared, so one fault fails the whole evaluation; the 0 only lets callers
    // write return Fail().
    double Fail() {
        m_failed = true;
        return 0;
    }

    // Groups from the left: 10-4-3 is (10-4)-3, which is 3.
    double Sum() {
        double v = Product();
        while (!m_failed) {
            if (Take('+')) v += Product();
            else if (Take('-')) v -= Product();
            else break;
        }
        return v;
    }

    // A zero divisor does not set m_failed: 1/0 becomes infinity and 0/0 NaN, which CalcValue
    // sorts out afterwards.
    double Product() {
        double v = Signed();
        while (!m_failed) {
            if (Take('*')) v *= Signed();
            else if (Take('/')) v /= Signed();
            else break;
        }
        return v;
    }

    // Leading signs, then a power: -2^2 is -(2^2).
    double Signed() {
        bool negative = false;
        for (;;) {
            if (Take('-')) negative = !negative;
            else if (!Take('+')) break;
        }
        const double v = Power();
        return negative ? -v : v;
    }

    // a ^ b ^ c is a ^ (b ^ c); an exponent may carry its own signs.
    double Power() {
        // Operands are collected in a list, so a long chain of powers does not deepen the
        // recursion.
        std::vector<double> operands{Primary()};
        while (!m_failed && Take('^')) {
            bool negative = false;
            for (;;) {
                if (Take('-')) negative = !negative;
                else if (!Take('+')) break;
            }
            const double v = Primary();
            operands.push_back(negative ? -v : v);
        }
        double v = operands.back();
        // Folds from the right: for 2^3^2 the list is 2, 3, 2; v starts at 2, becomes 3^2 = 9,
        // then 2^9 = 512. A single operand passes through unchanged.
        for (size_t i = operands.size() - 1; i-- > 0;) v = std::pow(operands[i], v);
        return v;
    }

    // Called with the opening parenthesis already read, for plain groups and for function
    // arguments alike.
    double Group() {
        if (++m_depth > CALC_MAX_DEPTH) return Fail();
        const double v = Sum();
        --m_depth;
        if (!m_failed && !Take(')')) return Fail();
        return v;
    }

    double Primary() {
        if (m_failed) return 0;
        SkipSpace();
        if (m_pos >= m_text.size()) return Fail();
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            return Group();
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
        if (!CalcIsNameStart(c)) return Fail();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && CalcIsNameChar(m_text[m_pos])) ++m_pos;
        const std::string name = CalcLower(m_text.substr(start, m_pos - start));
        // A parenthesis after a name makes it a function call, never a product: with x defined,
        // "x(2)" still fails.
        if (Take('(')) {
            for (const CalcFunction& f : kCalcFunctions)
                if (name == f.name) {
                    const double arg = Group();
                    return m_failed ? 0 : f.apply(arg);
                }
            return Fail();
        }
        if (name == "pi") return kCalcPi;
        auto& variables = CalcVariables();
        auto it = variables.find(name);
        if (it == variables.end()) return Fail();
        return it->second;
    }

    double Number() {
        double v = 0;
        const char* first = m_text.data() + m_pos;
        const char* last = m_text.data() + m_text.size();
        // Reads with '.' as the decimal point whatever the locale, and takes exponents: "1e3" is
        // 1000. In "2e" only the 2 is read, and the leftover e fails in Evaluate.
        auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
        if (end == first) return Fail();
        // A value too large for a double reads as an overflow: the result is then no number.
        if (ec == std::errc::result_out_of_range) v = HUGE_VAL;
        m_pos += static_cast<size_t>(end - first);
        return v;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
};

double CalcValue(std::string_view text) {
    double v = 0;
    CalcParser parser(text);
    // A syntax fault and an undefined result such as sqrt(-1) look the same to the caller.
    if (!parser.Evaluate(&v) || std::isnan(v)) return HUGE_VAL;
    if (std::isinf(v)) return v > 0 ? HUGE_VAL : -HUGE_VAL;
    return v;
}

// Splits "name = expression" (a single '='); false when the text is no assignment.
bool CalcSplitAssignment(std::string_view text, std::string_view* name, std::string_view* expression) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || text.find('=', eq + 1) != std::string_view::npos) return false;
    const std::string_view left = CalcTrim(text.substr(0, eq));
    // An assignment to pi in any letter case is refused; the text is then evaluated whole and
    // fails at the '='.
    if (!CalcIsName(left) || CalcLower(left) == "pi") return false;
    *name = left;
    *expression = CalcTrim(text.substr(eq + 1));
    return true;
}

// A non-null buffer must hold CALC_TEXT_SIZE bytes; longer text is cut to one less, leaving room
// for the terminator.
void CalcCopyOut(char* buffer, std::string_view text) {
    if (!buffer) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(CALC_TEXT_SIZE - 1));
    if (n) std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

} // namespace

extern "C" {

// An assignment is evaluated but not stored: "a = 2+3" gives 5 and leaves a as it was.
double CalcExpression(const char* text, int, void*) {
    if (!text) return HUGE_VAL;
    std::string_view name, expression;
    const std::string_view all = CalcTrim(text);
    if (CalcSplitAssignment(all, &name, &expression)) return CalcValue(expression);
    return CalcValue(all);
}

// Answers 1 in two cases: an assignment fills name and expression without evaluating it, and a
// stored variable fills name and value. The outputs are emptied first, so those that do not apply
// hold empty text.
int IsVariableDefined(const char* text, char* name, char* expression, char* value, int) {
    CalcCopyOut(name, {});
    CalcCopyOut(expression, {});
    CalcCopyOut(value, {});
    if (!text) return 0;
    const std::string_view all = CalcTrim(text);
    std::string_view left, right;
    if (CalcSplitAssignment(all, &left, &right)) {
        CalcCopyOut(name, left);
        CalcCopyOut(expression, right);
        return 1;
    }
    if (!CalcIsName(all)) return 0;
    auto& variables = CalcVariables();
    auto it = variables.find(CalcLower(all));
    if (it == variables.end()) return 0;
    CalcCopyOut(name, all);
    char number[64];
    // %G keeps six significant digits, so 1234567 is written as 1.23457E+06.
    std::snprintf(number, sizeof number, "%G", it->second);
    CalcCopyOut(value, number);
    return 1;
}

double ProcessExpression(const char* text, int mode, HWND) {
    if (!text) return HUGE_VAL;
    const std::string_view all = CalcTrim(text);
    std::string_view name, expression;
    if (!CalcSplitAssignment(all, &name, &expression)) return CalcExpression(text, mode, nullptr);
    const double v = CalcValue(expression);
    // A failed or overflowing result is not stored: after "x = 1/0" x keeps its earlier value, or
    // stays undefined.
    if (v != HUGE_VAL && v != -HUGE_VAL) CalcVariables()[CalcLower(name)] = v;
    return v;
}

} // extern "C"

void CalcResetVariables() {
    CalcVariables().clear();
}
