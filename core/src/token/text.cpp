#include "token/text.h"

namespace ombrel::token::text {

std::optional<char32_t> decode_utf8(std::string_view s, size_t& i) {
    if (i >= s.size()) return std::nullopt;
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n;
    char32_t c;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        c = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    if (s.size() - i < static_cast<size_t>(n) + 1) return std::nullopt;
    for (int k = 1; k <= n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += n + 1;
    return c;
}

void encode_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (!decode_utf8(s, i)) return false;
    }
    return true;
}

namespace {

// Blocks outside ASCII whose characters are never part of an identifier.
bool is_non_ident_block(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range kRanges[] = {
        {0x80, 0xA9},     {0xAB, 0xB4},     {0xB6, 0xB6},     {0xB8, 0xB9},   {0xBB, 0xBF},
        {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2000, 0x203E}, {0x2041, 0x2053}, {0x2055, 0x206F},
        {0x20A0, 0x20CF}, {0x2100, 0x2101}, {0x2190, 0x2BFF}, {0x2E00, 0x2E7F}, {0x3000, 0x3004},
        {0x3008, 0x3020}, {0x3030, 0x3030}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF}, {0xFE10, 0xFE2F},
        {0xFE30, 0xFE32}, {0xFE35, 0xFE4C}, {0xFE50, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F},
        {0xFF1A, 0xFF20}, {0xFF3B, 0xFF3E}, {0xFF40, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF},
        {0x1F000, 0x1FAFF}, {0xE0000, 0x10FFFF},
    };
    for (const auto& r : kRanges) {
        if (c >= r.lo && c <= r.hi) return true;
    }
    return false;
}

// Combining marks and digits: may continue but not start an identifier.
bool is_continue_only(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range kRanges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x0669},
        {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x203F, 0x2040},
        {0x2054, 0x2054}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE33, 0xFE34},
        {0xFE4D, 0xFE4F}, {0xFF10, 0xFF19}, {0xFF3F, 0xFF3F}, {0x00B7, 0x00B7},
    };
    for (const auto& r : kRanges) {
        if (c >= r.lo && c <= r.hi) return true;
    }
    return false;
}

}  // namespace

bool is_ident_start(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return !is_whitespace(c) && !is_non_ident_block(c) && !is_continue_only(c);
}

bool is_ident_continue(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (is_continue_only(c)) return true;
    return !is_whitespace(c) && !is_non_ident_block(c);
}

bool is_whitespace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0x200E: case 0x200F: case 0x2028: case 0x2029:
            return true;
        default:
            return false;
    }
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<EscapeError> unescape(std::string_view body, EscapeMode mode, bool allow_line_continuation,
                                    std::string& out) {
    size_t i = 0;
    while (i < body.size()) {
        size_t start = i;
        if (body[i] != '\\') {
            if (body[i] == '\r' && (i + 1 >= body.size() || body[i + 1] != '\n')) {
                return EscapeError{start, "bare CR not allowed in string, use \\r instead"};
            }
            if (mode == EscapeMode::Byte && static_cast<unsigned char>(body[i]) >= 0x80) {
                return EscapeError{start, "non-ASCII character in byte string literal"};
            }
            auto c = decode_utf8(body, i);
            if (!c) return EscapeError{start, "invalid UTF-8 in literal"};
            if (*c == '\r') continue;  // CR of a CRLF: rustc normalises line endings
            encode_utf8(out, *c);
            continue;
        }
        if (i + 1 >= body.size()) return EscapeError{start, "unterminated escape"};
        char e = body[i + 1];
        i += 2;
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '0':
                if (mode == EscapeMode::CStr) return EscapeError{start, "null characters in C string literals are not supported"};
                out += '\0';
                break;
            case '\'': out += '\''; break;
            case '"': out += '"'; break;
            case 'x': {
                if (i + 2 > body.size()) return EscapeError{start, "numeric character escape is too short"};
                int hi = hex_digit(body[i]);
                int lo = hex_digit(body[i + 1]);
                if (hi < 0 || lo < 0) return EscapeError{start, "invalid character in numeric character escape"};
                int v = hi * 16 + lo;
                if (mode == EscapeMode::Str && v > 0x7F) return EscapeError{start, "out of range hex escape"};
                if (mode == EscapeMode::CStr && v == 0) return EscapeError{start, "null characters in C string literals are not supported"};
                out += static_cast<char>(v);
                i += 2;
                break;
            }
            case 'u': {
                if (mode == EscapeMode::Byte) return EscapeError{start, "unicode escape in byte string"};
                if (i >= body.size() || body[i] != '{') return EscapeError{start, "incorrect unicode escape sequence"};
                ++i;
                uint32_t v = 0;
                int digits = 0;
                while (i < body.size() && body[i] != '}') {
                    if (body[i] == '_') {
                        if (digits == 0) return EscapeError{start, "invalid start of unicode escape: `_`"};
                        ++i;
                        continue;
                    }
                    int d = hex_digit(body[i]);
                    if (d < 0) return EscapeError{start, "invalid character in unicode escape"};
                    if (++digits > 6) return EscapeError{start, "overlong unicode escape"};
                    v = v * 16 + static_cast<uint32_t>(d);
                    ++i;
                }
                if (i >= body.size()) return EscapeError{start, "unterminated unicode escape"};
                ++i;  // '}'
                if (digits == 0) return EscapeError{start, "empty unicode escape"};
                if (v > 0x10FFFF) return EscapeError{start, "invalid unicode character escape"};
                if (v >= 0xD800 && v <= 0xDFFF) return EscapeError{start, "unicode escape must not be a surrogate"};
                if (mode == EscapeMode::CStr && v == 0) return EscapeError{start, "null characters in C string literals are not supported"};
                encode_utf8(out, v);
                break;
            }
            case '\n':
            case '\r':
                if (!allow_line_continuation) return EscapeError{start, "unknown character escape"};
                --i;
                while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
                break;
            default:
                return EscapeError{start, "unknown character escape"};
        }
    }
    return std::nullopt;
}

}  // namespace ombrel::token::text
