// The host's calculator library: expressions of numbers, + - * / ^ (power, right to left),
// parentheses, the functions sin cos tan (degrees) asin acos atan (answering degrees) sqrt abs exp
// ln log (base 10) floor ceil round, the constant pi, and variables set with "name=expression".
// Names of variables and functions are compared without case. Numbers are read in the C convention
// ("1.5", "2e3"). A text that is no expression, a result that is no finite number, or a nesting of
// parentheses deeper than CALC_MAX_DEPTH answers HUGE_VAL (-HUGE_VAL when its value overflowed to
// the negative side).
#pragma once

#include "wintypes.h"

extern "C" {

// The deepest nesting of parentheses (and function arguments) an expression may have.
#define CALC_MAX_DEPTH 256
// The size that IsVariableDefined's out buffers have at least.
#define CALC_TEXT_SIZE 256

// The value of an expression; an assignment is evaluated without storing. `mode` is accepted as
// callers pass it (1); `variables` is reserved (null: the calculator's own variables).
GX_API double CalcExpression(const char* text, int mode, void* variables);

// Non-zero when the text is an assignment "name=expression" or the name of a defined variable.
// Each out buffer (null or at least CALC_TEXT_SIZE bytes) receives, cut to fit: the name, the
// expression after '=' (empty for a name), and the value formatted with "%G" (empty for an
// assignment, which is not evaluated here).
GX_API int IsVariableDefined(const char* text, char* name, char* expression, char* value, int mode);

// Evaluates the text; an assignment whose expression has a value stores it under the name (a
// failed one stores nothing). Answers the value, or +-HUGE_VAL as CalcExpression.
GX_API double ProcessExpression(const char* text, int mode, HWND sender);

} // extern "C"

// ---- the stand-in host's own controls -----------------------------------------------------------
// Forgets every variable (tests start from an empty calculator).
GX_API void CalcResetVariables();
