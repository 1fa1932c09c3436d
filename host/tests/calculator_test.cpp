// The host's calculator: values and their "%G" texts checked against python's math, the texts that
// are no expression, the nesting bound, and variables.
#include <calculator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each row pairs a calculator text with the same value written in Python. PythonAnswers turns the
// rows into a script, runs it and returns one line per row, which the first test compares by
// position with the results of CalcExpression. The other tests need no Python and cover failures,
// which show as plus or minus HUGE_VAL, deep nesting, and variables. Variables live in the
// calculator between calls, so the test that uses them resets them at its start and end.
struct CalcRow {
    const char* text;
    const char* python; // the same value in python
};

// The Python side spells out the calculator's rules where the two differ or could be misread.
// Angles are in degrees, function names ignore case, and a sign binds weaker than a power, so -2^2
// is -4. Powers group from the right: 2^3^2 is 2^9 = 512, not 8^2 = 64.
const CalcRow kRows[] = {
    {"1+2*3", "1+2*3"},
    {" 7 - 10 / 4 ", "7-10/4"},
    {"(1+2)*(3-4)/5", "(1+2)*(3-4)/5"},
    {"2^10", "2**10"},
    {"2^3^2", "2**3**2"},
    {"-2^2", "-(2**2)"},
    {"2^-1", "2**-1"},
    {"--3+-+2", "3-2"},
    {"sqrt(2)", "math.sqrt(2)"},
    {"SIN(30)", "math.sin(math.radians(30))"},
    {"cos(60)+tan(45)", "math.cos(math.radians(60))+math.tan(math.radians(45))"},
    {"asin(0.5)+acos(0)+atan(1)", "math.degrees(math.asin(0.5)+math.acos(0)+math.atan(1))"},
    {"ln(10)", "math.log(10)"},
    {"log(1000)", "math.log10(1000)"},
    {"exp(1)", "math.exp(1)"},
    {"pi*2", "math.pi*2"},
    {"abs(-3.5)+floor(-2.5)+ceil(2.1)+round(3.7)", "abs(-3.5)+math.floor(-2.5)+math.ceil(2.1)+4"},
    {"1/3", "1/3"},
    {"123456789", "123456789"},
    {"0.0001234", "0.0001234"},
    {"1.5e-7", "1.5e-7"},
    {".5e3", ".5e3"},
    {"1e100*1e100", "1e100*1e100"},
};

// What python answers for the rows: repr of the value and '%G' of it, one row a line. Empty when
// python3 is missing (a failure under CI).
std::vector<std::string> PythonAnswers() {
    if (!std::filesystem::exists("/usr/bin/python3")) {
        if (std::getenv("CI")) ADD_FAILURE() << "python3 is missing";
        return {};
    }
    const std::string dir = std::string(GX_BIN_DIR) + "/../test-output/calculator";
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/rows.py", out = dir + "/rows.out";
    {
        // The stream lives in a block of its own so that it is closed, and the script fully
        // written, before Python is started.
        std::ofstream py(script);
        py << "import math\n";
        // float(x) makes whole results print as floats too, so 1+2*3 gives the line "7.0 7".
        for (const CalcRow& row : kRows) py << "x = " << row.python << "\nprint(repr(float(x)), '%G' % x)\n";
    }
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " > " + out).c_str()), 0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// %G keeps six significant digits, so 123456789 becomes 1.23457E+08.
std::string FormatG(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%G", v);
    return text;
}

TEST(Calculator, ValuesAndTextsMatchPython) {
    const std::vector<std::string> answers = PythonAnswers();
    if (answers.empty()) GTEST_SKIP() << "python3 is missing";
    // Must stop the test, because the loop indexes answers by row; a script that broke off early
    // would leave fewer lines than rows.
    ASSERT_EQ(answers.size(), std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(kRows[i].text);
        std::istringstream line(answers[i]);
        std::string repr, g;
        line >> repr >> g;
        const double expected = std::strtod(repr.c_str(), nullptr);
        const double got = CalcExpression(kRows[i].text, 1, nullptr);
        // The tolerance is relative above 1 and a flat 1e-12 below it. For 1e200 it allows 1e188.
        // For small values such as 1.5e-7 the comparison of the texts adds a check of six digits.
        EXPECT_NEAR(got, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
        EXPECT_EQ(FormatG(got), g);
    }
}

// Failure has no separate signal: the value itself is infinite. Overflow looks the same, so 1e999
// belongs here with the malformed texts, and only -1/0 is pinned to the negative sign.
TEST(Calculator, TextsThatAreNoExpression) {
    for (const char* text : {"", "  ", "1+", "foo", "(1", "1)", "2 3", "1..2", "sqrt(-1)", "1/0", "-1/0",
                             "nosuch(3)", "sqrt 2", "pi(1)", "3#", "1e999", "=5", "a==1"}) {
        SCOPED_TRACE(text);
        const double v = CalcExpression(text, 1, nullptr);
        EXPECT_TRUE(v == HUGE_VAL || v == -HUGE_VAL) << v;
    }
    EXPECT_EQ(CalcExpression("-1/0", 1, nullptr), -HUGE_VAL);
    EXPECT_EQ(CalcExpression(nullptr, 1, nullptr), HUGE_VAL);
}

TEST(Calculator, NestingStopsPastTheBound) {
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // The bound is inclusive: CALC_MAX_DEPTH brackets still give a value, one more does not.
    EXPECT_EQ(CalcExpression(nested(CALC_MAX_DEPTH).c_str(), 1, nullptr), 1.0);
    EXPECT_EQ(CalcExpression(nested(CALC_MAX_DEPTH + 1).c_str(), 1, nullptr), HUGE_VAL);
    // A pasted line of 10^5 '(' ends at the bound instead of exhausting the stack; long chains of
    // signs and powers need no nesting.
    EXPECT_EQ(CalcExpression(std::string(100000, '(').c_str(), 1, nullptr), HUGE_VAL);
    // An odd number of minus signs leaves one in effect, so the result is -2.
    EXPECT_EQ(CalcExpression((std::string(100001, '-') + "2").c_str(), 1, nullptr), -2.0);
    std::string powers = "1";
    for (int i = 0; i < 10000; ++i) powers += "^1";
    EXPECT_EQ(CalcExpression(powers.c_str(), 1, nullptr), 1.0);
}

TEST(Calculator, VariablesAreSetByAssignmentsAndFoundWithoutCase) {
    CalcResetVariables();
    char name[CALC_TEXT_SIZE], expression[CALC_TEXT_SIZE], value[CALC_TEXT_SIZE];
    EXPECT_EQ(IsVariableDefined("a", name, expression, value, 1), 0);
    // Recognising an assignment is not evaluating it: the name and the expression come back
    // without their outer blanks, and the value stays empty because nothing has been computed.
    EXPECT_EQ(IsVariableDefined(" a = 2+3 ", name, expression, value, 1), 1);
    EXPECT_STREQ(name, "a");
    EXPECT_STREQ(expression, "2+3");
    EXPECT_STREQ(value, "");
    EXPECT_EQ(IsVariableDefined("a", nullptr, nullptr, nullptr, 1), 0) << "IsVariableDefined stores nothing";
    EXPECT_EQ(CalcExpression("a=2+3", 1, nullptr), 5.0);
    EXPECT_EQ(IsVariableDefined("a", nullptr, nullptr, nullptr, 1), 0) << "CalcExpression stores nothing";

    // Of the three functions used here, ProcessExpression is the one that stores. CalcExpression
    // returned the same 5 above and left the variable undefined.
    EXPECT_EQ(ProcessExpression("a=2+3", 1, nullptr), 5.0);
    EXPECT_EQ(IsVariableDefined("A", name, expression, value, 1), 1);
    EXPECT_STREQ(value, "5");
    EXPECT_EQ(CalcExpression("a*2", 1, nullptr), 10.0);
    EXPECT_EQ(ProcessExpression("A", 1, nullptr), 5.0);
    // A text that merely uses a variable is neither a name nor an assignment, so the answer is 0
    // although a is defined.
    EXPECT_EQ(IsVariableDefined("a*2", nullptr, nullptr, nullptr, 1), 0);

    // A failed assignment stores nothing and keeps an earlier value.
    EXPECT_EQ(ProcessExpression("b=nothing+1", 1, nullptr), HUGE_VAL);
    EXPECT_EQ(IsVariableDefined("b", nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(ProcessExpression("a=1/0", 1, nullptr), HUGE_VAL);
    EXPECT_EQ(CalcExpression("a", 1, nullptr), 5.0);
    // pi is no variable to assign; a name's text is cut to the buffer.
    EXPECT_EQ(IsVariableDefined("pi=3", nullptr, nullptr, nullptr, 1), 0);
    const std::string longName(300, 'x');
    EXPECT_EQ(IsVariableDefined((longName + "=1").c_str(), name, nullptr, nullptr, 1), 1);
    // One byte of the buffer goes to the terminator, hence CALC_TEXT_SIZE - 1 characters.
    EXPECT_EQ(std::string(name), longName.substr(0, CALC_TEXT_SIZE - 1));
    CalcResetVariables();
    EXPECT_EQ(IsVariableDefined("a", nullptr, nullptr, nullptr, 1), 0);
}

} // namespace
