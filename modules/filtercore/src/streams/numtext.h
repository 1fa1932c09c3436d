// Decimal number extraction in the "C" convention, straight from a stream's buffer: no locale facet is
// consulted for the number itself and nothing is allocated for numbers of ordinary length.
#pragma once

#include <istream>

namespace filterstreams {

// Formatted extraction of a decimal integer (int, unsigned int, long, unsigned long) with the results
// and state bits of the standard extractor: leading white space skipped only when the stream's
// skip-white-space flag is set; failbit (value 0) without digits; failbit and the type's limit on
// overflow; eofbit when the end of data was reached.
template <class T>
void ExtractInteger(std::istream& in, T& value);

// Formatted extraction of a float or double: sign, digits, optional '.' fraction and exponent.
// failbit (value 0) when the text is not a number; failbit and +-max on overflow; an underflow gives
// +-0 without failure.
template <class T>
void ExtractFloat(std::istream& in, T& value);

} // namespace filterstreams
