/*
 * Converts between UTF-8 bytes, code points and Rust's escaped string syntax. decode_utf8 is the
 * base: validation, unescape and quote_string all walk their input through it, relying on its
 * index moving only when a character was decoded. unescape turns a literal's body into its value
 * and stops at the first error, while quote_string goes the other way and replaces bad bytes
 * instead of failing. Identifier tests answer ASCII directly and look up everything else in sorted
 * range tables.
 */
#include "token/text.h"

#include <algorithm>

#include "token/unicode_tables.h"

namespace ombrel::token::text {

// The table must be sorted by lo with no overlaps. upper_bound gives the first range starting
// after c, so only the range before it can hold c; if there is none, c lies below the whole table.
bool tables::contains(const Range* table, size_t size, char32_t c) {
    const Range* end = table + size;
    const Range* r = std::upper_bound(table, end, c, [](char32_t v, const Range& x) { return v < x.lo; });
    return r != table && c <= (r - 1)->hi;
}

// On failure i stays where it was, so the caller decides how far to skip.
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
    // The whole sequence, lead byte plus n continuation bytes, must be present before any of it is
    // read.
    if (s.size() - i < static_cast<size_t>(n) + 1) return std::nullopt;
    for (int k = 1; k <= n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by the number of continuation bytes, this is the smallest code point that needs that
    // length. It rejects overlong forms such as C0 80, which would otherwise decode to 0.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += n + 1;
    return c;
}

// Does no range check, so callers must pass a valid code point. As an example, 0xE9 becomes C3 A9.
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

bool is_ident_start(char32_t c) {
    // The underscore is accepted here by hand, as Unicode's XID_Start does not include it.
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return tables::contains(tables::kXidStart, tables::kXidStart_size, c);
}

bool is_ident_continue(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return tables::contains(tables::kXidContinue, tables::kXidContinue_size, c);
}

// This is Unicode's Pattern_White_Space set, so a no-break space (U+00A0) does not count.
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

// Returns nothing on success. Text is appended to out as it is decoded, so after an error out
// holds the part before it. Error offsets are relative to body, not to the whole literal.
std::optional<EscapeError> unescape(std::string_view body, EscapeMode mode, bool allow_line_continuation,
                                    std::string& out) {
    size_t i = 0;
    while (i < body.size()) {
        size_t start = i;
        if (body[i] != '\\') {
            // Checked before decoding, so that any CR reaching the test below is known to be
            // followed by LF and can be dropped.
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
        // From here i is past the backslash and the escape letter, while start still marks the
        // backslash for error positions.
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
                // A Str value must remain UTF-8, where a lone byte above 0x7F is invalid. The
                // other modes append the raw byte, so their output need not be UTF-8.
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
                // Underscores don't count towards the limit of six digits, which keeps v within 24
                // bits, so it cannot overflow before the range checks below.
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
                // The loop ends at the closing brace or at the end of the body; only the first is
                // valid.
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
                // A backslash at the end of a line swallows the newline and all the blanks and
                // newlines after it, so the text resumes at the next visible character.
                if (!allow_line_continuation) return EscapeError{start + 1, "unknown character escape: `\\n`"};
                while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
                break;
            case '\r': return EscapeError{start + 1, "unknown character escape: `\\r`"};
            case '\t': return EscapeError{start + 1, "unknown character escape: `\\t`"};
            default: {
                // Decodes the whole character so that the message quotes it in full and not just
                // its first byte.
                size_t k = start + 1;
                if (!decode_utf8(body, k)) return EscapeError{start, "invalid UTF-8 in literal"};
                return EscapeError{start + 1, "unknown character escape: `" + std::string(body.substr(start + 1, k - start - 1)) + "`"};
            }
        }
    }
    return std::nullopt;
}

std::string quote_string(std::string_view value, QuoteStyle style) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(value.size() + 2);
    size_t i = 0;
    while (i < value.size()) {
        size_t start = i;
        auto c = decode_utf8(value, i);
        if (!c) {
            // Steps one byte at a time, so each undecodable byte gets its own replacement: a
            // truncated E2 82 yields two.
            i = start + 1;
            out += "\\u{fffd}";
            continue;
        }
        // In this switch, continue moves on to the next character, while break falls through to
        // the general escape test below.
        switch (*c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\0': out += "\\0"; continue;
            case '\'':
                if (style == QuoteStyle::EscapeDebug) {
                    out += "\\'";
                    continue;
                }
                break;
            default: break;
        }
        bool control = *c < 0x20 || *c == 0x7F || (*c >= 0x80 && *c < 0xA0);
        // The table decides only for non-ASCII characters in EscapeDebug style. Minimal style
        // escapes just control characters and leaves other non-ASCII text as it is.
        bool escape = style == QuoteStyle::EscapeDebug && *c >= 0x80
                          ? tables::contains(tables::kDebugEscaped, tables::kDebugEscaped_size, *c)
                          : control;
        if (!escape) {
            out.append(value.substr(start, i - start));
            continue;
        }
        out += "\\u{";
        bool digits = false;
        for (int shift = 20; shift >= 0; shift -= 4) {
            unsigned d = (*c >> shift) & 0xF;
            if (d == 0 && !digits && shift > 0) continue;
            digits = true;
            out += kHex[d];
        }
        out += '}';
    }
    out += '"';
    return out;
}

}  // namespace ombrel::token::text
