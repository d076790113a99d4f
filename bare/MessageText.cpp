/*
 * Appends text, escaped bytes and decimal numbers to a fixed buffer; every append goes through
 * character, whose bound check is the one place that limits the length, so a full buffer drops the
 * rest and the chained calls still work.
 */
#include "bare/MessageText.h"

namespace bare {

MessageText& MessageText::character(char c) {
    if (size_ < kCapacity) buffer_[size_++] = c;
    return *this;
}

MessageText& MessageText::text(const char* s) {
    while (*s != '\0') character(*s++);
    return *this;
}

MessageText& MessageText::text(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) character(s[i]);
    return *this;
}

MessageText& MessageText::printable(const char* s, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            text("\\\\");
        } else if (c >= 0x20 && c < 0x7F) {
            character(static_cast<char>(c));
        } else {
            text("\\x");
            character(kHex[c >> 4]);
            character(kHex[c & 15]);
        }
    }
    return *this;
}

MessageText& MessageText::number(std::int64_t v) {
    // The magnitude as unsigned, which holds that of INT64_MIN too.
    std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // The largest magnitude, 2^63, has 19 digits, so 20 places hold any value; digits come out
    // lowest first and are appended in reverse.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (v < 0) character('-');
    while (n > 0) character(digits[--n]);
    return *this;
}

}  // namespace bare
