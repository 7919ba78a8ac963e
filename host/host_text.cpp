/*
 * Cuts UTF-16 text to a given number of units without splitting a surrogate pair.
 */
#include "host/host_text.h"

namespace zt::host {

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::u16string cutUtf16(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) {
        return std::u16string(text);
    }
    std::size_t n = maxUnits;
    // Reading text[n] stays in range, because the text is longer than maxUnits here.
    if (n > 0 && isHighSurrogate(text[n - 1]) && isLowSurrogate(text[n])) {
        --n;
    }
    return std::u16string(text.substr(0, n));
}

}  // namespace zt::host
