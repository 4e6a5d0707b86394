// Character-level helpers shared by the lexer and the literal functions: UTF-8 decoding,
// identifier characters, and the escapes of Rust literals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrel::token::text {

// Decodes the code point at `s[i]`, advancing `i`. Returns nullopt (and leaves `i`) on
// malformed UTF-8: overlong forms, surrogates, values above U+10FFFF, truncation.
std::optional<char32_t> decode_utf8(std::string_view s, size_t& i);
void encode_utf8(std::string& out, char32_t c);
bool is_valid_utf8(std::string_view s);

// Identifier characters: XID_Start (and `_`) / XID_Continue, from the Unicode tables.
bool is_ident_start(char32_t c);
bool is_ident_continue(char32_t c);
// Pattern_White_Space, what rustc skips between tokens.
bool is_whitespace(char32_t c);

// The source text of a string literal whose value is `value`, in double quotes. `\\`, `"`,
// `\n`, `\r`, `\t`, `\0` get their short escapes; then, by style:
//   Minimal:     other control characters (C0, DEL, C1) as `\u{..}`;
//   EscapeDebug: `'` as `\'`, and every character `char::escape_debug` escapes as `\u{..}`
//                (non-printable and grapheme-extending ones): the literal rustc makes of a
//                doc comment.
// A byte that is not UTF-8 is written as `\u{fffd}`.
enum class QuoteStyle : uint8_t { Minimal, EscapeDebug };
std::string quote_string(std::string_view value, QuoteStyle style);

enum class EscapeMode : uint8_t {
    Str,      // "..." and '...': \x up to 7F, \u{...}
    Byte,     // b"..." and b'...': \x up to FF, no \u, ASCII only
    CStr,     // c"...": \x up to FF, \u{...}, no NUL
};

// Resolves the escapes of the body of a quoted literal (the text between the quotes).
// `\`-newline skips the newline and following whitespace (strings only). On success the
// value is appended to `out` (a byte of a byte string above 7F is stored as that byte);
// on failure returns a message and the offset within `body` where rustc points: the backslash
// of a malformed escape, the character after it for an unknown one.
struct EscapeError {
    size_t offset;
    std::string message;
};
std::optional<EscapeError> unescape(std::string_view body, EscapeMode mode, bool allow_line_continuation,
                                    std::string& out);

}  // namespace ombrel::token::text
