// A field of a text file (the characters between two blanks) read as one decimal number, whole: the
// readers of text formats refuse a field that is not one instead of reading as far as it goes.
#pragma once

#include <string_view>

// A sign, then a number as the C library writes it (digits with an optional point and exponent,
// "inf", "infinity" or "nan" in any case), ending exactly at the field's end. A number beyond a
// double's range reads as strtod reads it: +-infinity, or +-0 when too small. False for anything
// else ("", "abc", "1,5", "2mm", "--1", "0x10", "3.1+e2"), `value` then unchanged.
bool FilterFieldNumber(std::string_view field, double& value);
