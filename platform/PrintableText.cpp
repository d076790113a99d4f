#include "platform/PrintableText.h"

namespace platform {

namespace {

// The code point of the UTF-8 sequence at the start of text and its length
// in bytes; 0 when it is not a well-formed sequence (overlong, a surrogate,
// beyond U+10FFFF, or cut short).
std::size_t utf8Sequence(std::string_view text, char32_t* codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    if (first >= 0xC2 && first <= 0xDF) length = 2, value = first & 0x1Fu, least = 0x80;
    else if (first >= 0xE0 && first <= 0xEF) length = 3, value = first & 0x0Fu, least = 0x800;
    else if (first >= 0xF0 && first <= 0xF4) length = 4, value = first & 0x07u, least = 0x10000;
    else return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

// Characters that print nothing of their own but act on the terminal or on
// the text around them: the C1 controls, the zero-width and direction marks,
// the line and paragraph separators, the direction embeddings, overrides and
// isolates, and the byte-order mark.
bool isInvisibleControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

void appendEscaped(std::string* out, unsigned char byte) {
    static const char kHex[] = "0123456789abcdef";
    *out += "\\x";
    *out += kHex[byte >> 4];
    *out += kHex[byte & 0x0F];
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x80) {
            appendEscaped(&out, c);
            ++i;
        } else {
            char32_t codePoint = 0;
            const std::size_t length = utf8Sequence(text.substr(i), &codePoint);
            if (length == 0) {
                appendEscaped(&out, c);
                ++i;
            } else if (isInvisibleControl(codePoint)) {
                for (std::size_t k = 0; k < length; ++k) appendEscaped(&out, static_cast<unsigned char>(text[i + k]));
                i += length;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
        }
    }
    return out;
}


}  // namespace platform
