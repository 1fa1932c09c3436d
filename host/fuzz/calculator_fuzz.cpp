// Any bytes as calculator text: evaluated, tested for a variable and processed (storing
// assignments). The answers are numbers or +-HUGE_VAL, never NaN; no crash or read past the text.
#include <calculator.h>

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    char name[CALC_TEXT_SIZE], expression[CALC_TEXT_SIZE], value[CALC_TEXT_SIZE];
    const double a = CalcExpression(text.c_str(), 1, nullptr);
    IsVariableDefined(text.c_str(), name, expression, value, 1);
    const double b = ProcessExpression(text.c_str(), 1, nullptr);
    if (std::isnan(a) || std::isnan(b)) __builtin_trap();
    // A second look sees what the first stored; then the calculator is emptied again.
    (void)CalcExpression(text.c_str(), 1, nullptr);
    CalcResetVariables();
    return 0;
}
