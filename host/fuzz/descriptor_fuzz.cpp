// Splits arbitrary text as a translator descriptor. A descriptor that parses must have the fields
// the host relies on: a non-empty identifier and stem, and nothing but trimmed text in each field.
#include <hostloader.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool Trimmed(const std::string& s) {
    return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto d = ParseTranslatorDescriptor(text);
    if (!d) return 0;
    if (d->identifier.empty() || d->stem.empty() || d->text != text) std::abort();
    if (!Trimmed(d->identifier) || !Trimmed(d->description) || !Trimmed(d->stem) || !Trimmed(d->extension))
        std::abort();
    return 0;
}
