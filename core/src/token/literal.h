// What the core needs to know about literal tokens: their kind, their suffix, the value of a
// string or integer literal, and how to write a value as a string literal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrel::token {

enum class LiteralKind : uint8_t {
    Str,         // "..."
    RawStr,      // r"...", r#"..."#
    ByteStr,     // b"..."
    RawByteStr,  // br"..."
    CStr,        // c"..."
    RawCStr,     // cr"..."
    Char,        // 'a'
    Byte,        // b'a'
    Integer,     // 1, 0x1f, 1u8, 1_000
    Float,       // 1.0, 1e3, 1f32
    Other,       // anything the classifier does not recognise
};

// The kind of a literal from its source text (a suffix does not change the kind).
LiteralKind classify_literal(std::string_view text);

// The suffix of a literal (`u8` of `1u8`, `foo` of `"x"foo`), or empty.
std::string_view literal_suffix(std::string_view text);

// The value of a plain or raw string literal with escapes resolved; nullopt for any other
// kind of literal or a malformed one.
std::optional<std::string> string_value(std::string_view text);

// The value of an integer literal as an unsigned 64-bit number: decimal, or 0x/0o/0b digits;
// `_` separators and a type suffix take no part. nullopt for another kind of literal, a
// value too large for 64 bits, or malformed digits.
std::optional<uint64_t> integer_value(std::string_view text);

// The source text of a plain string literal whose value is `value`: the quotes around it,
// and `\\`, `\"`, control characters and the like escaped as a Rust string literal needs.
std::string string_literal_text(std::string_view value);

}  // namespace ombrel::token
