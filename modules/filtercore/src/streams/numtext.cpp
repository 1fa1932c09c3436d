/*
 * Reads decimal numbers character by character from a stream's buffer and turns them into integers
 * or floating-point values. Both extractors follow one path: a sentry handles leading white space,
 * the scan consumes the longest run that fits the number's form, the value is checked against the
 * type's range, and Finish sets the collected state bits once at the end. Integers are accumulated
 * directly, while floating-point text is gathered in a NumberText and given to from_chars.
 */
#include "numtext.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace filterstreams {

namespace {

constexpr int kEof = std::char_traits<char>::eof();

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The characters of one number: on the stack, spilling to the heap only for very long texts.
class NumberText {
public:
    void Push(char c) {
        if (m_size < kSmall) {
            m_small[m_size] = c;
        } else {
            // The 65th character moves the first 64 to the heap. Up to and including 64 the text
            // is still whole in the small array, which is why Data tests with <=.
            if (m_size == kSmall) m_big.assign(m_small, kSmall);
            m_big.push_back(c);
        }
        ++m_size;
    }
    const char* Data() const { return m_size <= kSmall ? m_small : m_big.data(); }
    std::size_t Size() const { return m_size; }

private:
    static constexpr std::size_t kSmall = 64;
    char m_small[kSmall];
    std::size_t m_size = 0;
    std::string m_big;
};

// Sets the state bits of an extraction; a failure of the buffer itself becomes badbit, which the
// standard extractors rethrow only when the stream asks for it.
void Finish(std::istream& in, std::ios_base::iostate err, bool threw) {
    if (threw) {
        err |= std::ios_base::badbit;
        in.setstate(err);
        // The bare throw rethrows the exception being handled, so `threw` may be true only in a
        // call made from a catch block.
        if (in.exceptions() & std::ios_base::badbit) throw;
        return;
    }
    if (err) in.setstate(err);
}

} // namespace

template <class T>
void ExtractInteger(std::istream& in, T& value) {
    static_assert(std::is_integral_v<T>);
    std::istream::sentry ok(in, false);
    if (!ok) return;
    std::ios_base::iostate err = std::ios_base::goodbit;
    try {
        std::streambuf* sb = in.rdbuf();
        int c = sb->sgetc();
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = sb->snextc();
        }
        std::uint64_t magnitude = 0;
        bool digits = false;
        bool overflow = false;
        for (; IsDigit(c); c = sb->snextc()) {
            digits = true;
            unsigned d = static_cast<unsigned>(c - '0');
            // After an overflow the remaining digits are still consumed, so the stream ends up
            // behind the whole number.
            if (!overflow) {
                // Tests before multiplying, since the product would wrap. With magnitude
                // 1844674407370955161 a digit 5 still fits and gives 18446744073709551615, but for
                // a digit 6 the bound drops to 1844674407370955160 and overflow is set.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + d;
            }
        }
        if (c == kEof) err |= std::ios_base::eofbit;
        using U = std::make_unsigned_t<T>;
        if (!digits) {
            value = 0;
            err |= std::ios_base::failbit;
        } else if constexpr (std::is_signed_v<T>) {
            // The negative side reaches one further: for a 32-bit int the limit is 2147483647, or
            // 2147483648 after a minus.
            std::uint64_t limit =
                static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
            if (overflow || magnitude > limit) {
                value = negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
                err |= std::ios_base::failbit;
            } else {
                // Negating in unsigned arithmetic avoids signed overflow at the minimum:
                // 2147483648 becomes the bits 0x80000000, which is -2147483648 as a 32-bit int.
                U bits = static_cast<U>(negative ? 0 - magnitude : magnitude);
                value = static_cast<T>(bits);
            }
        } else {
            if (overflow || magnitude > std::numeric_limits<T>::max()) {
                value = std::numeric_limits<T>::max();
                err |= std::ios_base::failbit;
            } else {
                // A minus wraps around instead of failing: "-1" read into a 32-bit unsigned int
                // gives 4294967295.
                value = static_cast<T>(negative ? 0 - magnitude : magnitude);
            }
        }
    } catch (...) {
        Finish(in, err, true);
        return;
    }
    Finish(in, err, false);
}

template <class T>
void ExtractFloat(std::istream& in, T& value) {
    static_assert(std::is_floating_point_v<T>);
    std::istream::sentry ok(in, false);
    if (!ok) return;
    std::ios_base::iostate err = std::ios_base::goodbit;
    try {
        std::streambuf* sb = in.rdbuf();
        NumberText text;
        int c = sb->sgetc();
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            // A plus is consumed but not kept, because from_chars does not accept one in front of
            // the number.
            if (negative) text.Push('-');
            c = sb->snextc();
        }
        // The decimal magnitude of the number (integer digits, or minus the zeros after the point, plus
        // the exponent) tells an overflow from an underflow when the value is out of range.
        bool mantissa = false, point = false, exponent = false, exponentNegative = false, significant = false;
        long integerDigits = 0, fractionZeros = 0, exponentValue = 0;
        for (;;) {
            if (IsDigit(c)) {
                text.Push(static_cast<char>(c));
                if (exponent) {
                    // Stops growing at six digits, at most 999999, so that a very long exponent
                    // cannot overflow the long. That is far beyond the range of either type, so
                    // the sign of the sum below is still right.
                    if (exponentValue < 100000) exponentValue = exponentValue * 10 + (c - '0');
                } else {
                    mantissa = true;
                    if (c != '0') significant = true;
                    if (!point) {
                        if (significant) ++integerDigits;
                    } else if (!significant) {
                        ++fractionZeros;
                    }
                }
            } else if (c == '.' && !point && !exponent) {
                text.Push('.');
                point = true;
            } else if ((c == 'e' || c == 'E') && mantissa && !exponent) {
                text.Push('e');
                exponent = true;
                c = sb->snextc();
                if (c == '+' || c == '-') {
                    exponentNegative = c == '-';
                    text.Push(static_cast<char>(c));
                    c = sb->snextc();
                }
                // The character after the "e" or its sign has already been fetched. Going through
                // the fetch at the bottom of the loop would lose the first exponent digit.
                continue;
            } else {
                break;
            }
            c = sb->snextc();
        }
        if (c == kEof) err |= std::ios_base::eofbit;

        const char* first = text.Data();
        const char* last = first + text.Size();
        T result{};
        auto [end, ec] = std::from_chars(first, last, result, std::chars_format::general);
        // Leftover text is a failure too: for "1e" from_chars stops after the "1", so the value
        // becomes 0 with failbit.
        if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
            value = 0;
            err |= std::ios_base::failbit;
        } else if (ec == std::errc::result_out_of_range) {
            // "1e400" gives 1 + 400 = 401, an overflow; "0.001e-400" gives -2 - 400 = -402, an
            // underflow.
            long magnitude = (integerDigits > 0 ? integerDigits : -fractionZeros) +
                             (exponentNegative ? -exponentValue : exponentValue);
            if (magnitude > 0) {
                value = negative ? -std::numeric_limits<T>::max() : std::numeric_limits<T>::max();
                err |= std::ios_base::failbit;
            } else {
                value = negative ? -T(0) : T(0);
            }
        } else {
            value = result;
        }
    } catch (...) {
        Finish(in, err, true);
        return;
    }
    Finish(in, err, false);
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated here. A new type needs its own line.
template void ExtractInteger<int>(std::istream&, int&);
template void ExtractInteger<unsigned int>(std::istream&, unsigned int&);
template void ExtractInteger<long>(std::istream&, long&);
template void ExtractInteger<unsigned long>(std::istream&, unsigned long&);
template void ExtractFloat<float>(std::istream&, float&);
template void ExtractFloat<double>(std::istream&, double&);

} // namespace filterstreams
