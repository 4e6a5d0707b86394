/*
 * Reads Rust literals from their source text and writes strings back as literals. Two scanners do
 * the groundwork: quoted_length finds where a quoted literal closes, and number_suffix_start finds
 * where a number's digits end. classify_literal picks a candidate kind from the first characters
 * and confirms it with a scanner. The suffix and value functions classify first and then run the
 * same scanner again, so they slice at offsets already known to be valid. Nothing is cached
 * between calls.
 */
#include "token/literal.h"

#include "token/text.h"

namespace ombrel::token {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the quoted part of a literal (prefix, quotes, hashes), or 0 when `text` is not
// a well-formed quoted literal. A suffix may follow.
size_t quoted_length(std::string_view text, LiteralKind kind) {
    // Here i counts only the letters before the hashes or the quote: 0 for "x", 1 for b"x" and 2
    // for br"x".
    size_t i = 0;
    switch (kind) {
        case LiteralKind::Str: case LiteralKind::Char: break;
        case LiteralKind::ByteStr: case LiteralKind::Byte: case LiteralKind::CStr: i = 1; break;
        case LiteralKind::RawStr: i = 1; break;
        case LiteralKind::RawByteStr: case LiteralKind::RawCStr: i = 2; break;
        default: return 0;
    }
    bool raw = kind == LiteralKind::RawStr || kind == LiteralKind::RawByteStr || kind == LiteralKind::RawCStr;
    if (raw) {
        // A raw literal closes only at a quote followed by as many hashes as opened it, so a quote
        // with fewer hashes belongs to the body. In r#"a"# the opening quote is at 2 and the
        // closing one at 4, giving 4 + 1 + 1 = 6.
        size_t hashes = 0;
        while (i < text.size() && text[i] == '#') ++hashes, ++i;
        if (i >= text.size() || text[i] != '"') return 0;
        ++i;
        for (; i < text.size(); ++i) {
            if (text[i] != '"') continue;
            size_t k = 0;
            while (k < hashes && i + 1 + k < text.size() && text[i + 1 + k] == '#') ++k;
            if (k == hashes) return i + 1 + hashes;
        }
        return 0;
    }
    char q = (kind == LiteralKind::Char || kind == LiteralKind::Byte) ? '\'' : '"';
    if (i >= text.size() || text[i] != q) return 0;
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Together with the loop's own step this passes over the escaped character, so \"
            // doesn't close the literal.
            ++i;
            continue;
        }
        if (text[i] == q) return i + 1;
    }
    return 0;
}

// Where a number's suffix starts (text.size() if none).
size_t number_suffix_start(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    if (text.size() >= i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'o' || text[i + 1] == 'b')) {
        // Hex takes a to f as digits, so 0x1f32 has no suffix, while 0b1f32 ends its digits after
        // 0b1. Decimal digits too large for the base are let through here; integer_value refuses
        // them.
        bool hex = text[i + 1] == 'x';
        i += 2;
        while (i < text.size() && (is_digit(text[i]) || text[i] == '_' ||
                                   (hex && ((text[i] >= 'a' && text[i] <= 'f') || (text[i] >= 'A' && text[i] <= 'F')))))
            ++i;
        return i;
    }
    while (i < text.size() && (is_digit(text[i]) || text[i] == '_')) ++i;
    if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
        ++i;
        while (i < text.size() && (is_digit(text[i]) || text[i] == '_')) ++i;
    } else if (i < text.size() && text[i] == '.') {
        return i + 1;  // `1.`
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent counts only if a digit follows, otherwise the e begins a suffix: 1e3 ends
        // at 3, but 1em ends at 1 with the suffix em.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t digits_at = j;
        while (j < text.size() && (is_digit(text[j]) || text[j] == '_')) ++j;
        bool any_digit = false;
        for (size_t k = digits_at; k < j; ++k) any_digit |= is_digit(text[k]);
        if (any_digit) return j;
    }
    return i;
}

bool is_float_suffix(std::string_view s) { return s == "f16" || s == "f32" || s == "f64" || s == "f128"; }

}  // namespace

LiteralKind classify_literal(std::string_view text) {
    if (text.empty()) return LiteralKind::Other;
    // Reading past the end yields NUL, which matches no prefix, so the short texts b or br need no
    // length checks.
    auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    LiteralKind kind = LiteralKind::Other;
    switch (text[0]) {
        case '"': kind = LiteralKind::Str; break;
        case '\'': kind = LiteralKind::Char; break;
        case 'r':
            if (at(1) == '"' || at(1) == '#') kind = LiteralKind::RawStr;
            break;
        case 'b':
            if (at(1) == '"') kind = LiteralKind::ByteStr;
            else if (at(1) == '\'') kind = LiteralKind::Byte;
            else if (at(1) == 'r' && (at(2) == '"' || at(2) == '#')) kind = LiteralKind::RawByteStr;
            break;
        case 'c':
            if (at(1) == '"') kind = LiteralKind::CStr;
            else if (at(1) == 'r' && (at(2) == '"' || at(2) == '#')) kind = LiteralKind::RawCStr;
            break;
        default: break;
    }
    // The prefix only nominates a kind. An unclosed literal has quoted length 0 and falls back to
    // Other.
    if (kind != LiteralKind::Other) return quoted_length(text, kind) ? kind : LiteralKind::Other;

    size_t i = text[0] == '-' ? 1 : 0;
    if (!is_digit(at(i))) return LiteralKind::Other;
    size_t end = number_suffix_start(text);
    std::string_view digits = text.substr(0, end);
    std::string_view suffix = text.substr(end);
    bool non_decimal = digits.size() >= i + 2 && digits[i] == '0' &&
                       (digits[i + 1] == 'x' || digits[i + 1] == 'o' || digits[i + 1] == 'b');
    // Whatever follows the digits must begin like an identifier, so 1u8 passes and 1+ is Other.
    if (!suffix.empty()) {
        size_t k = 0;
        auto c = text::decode_utf8(suffix, k);
        if (!c || !text::is_ident_start(*c)) return LiteralKind::Other;
    }
    // Prefixed numbers are left out because e is a digit in 0xe, and 0b1f32 stays an Integer
    // despite its float-like suffix.
    if (!non_decimal && digits.find_first_of(".eE") != std::string_view::npos) return LiteralKind::Float;
    if (!non_decimal && is_float_suffix(suffix)) return LiteralKind::Float;
    return LiteralKind::Integer;
}

std::string_view literal_suffix(std::string_view text) {
    LiteralKind kind = classify_literal(text);
    switch (kind) {
        case LiteralKind::Other: return {};
        case LiteralKind::Integer: case LiteralKind::Float: return text.substr(number_suffix_start(text));
        default: return text.substr(quoted_length(text, kind));
    }
}

std::optional<std::string> string_value(std::string_view text) {
    LiteralKind kind = classify_literal(text);
    if (kind != LiteralKind::Str && kind != LiteralKind::RawStr) return std::nullopt;
    size_t len = quoted_length(text, kind);
    std::string out;
    if (kind == LiteralKind::RawStr) {
        // This loop needs no bound, since classification has already found the opening quote after
        // the hashes.
        size_t hashes = 0;
        while (text[1 + hashes] == '#') ++hashes;
        // The 3 stands for the r and two quotes. For r#"ab"# the length is 7 with one hash, so the
        // body starts at 3 and has 7 - 2 - 3 = 2 characters.
        std::string_view body = text.substr(2 + hashes, len - 2 * hashes - 3);
        // A raw string keeps its text, but rustc turns CRLF into LF.
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
            out += body[i];
        }
        if (!text::is_valid_utf8(out)) return std::nullopt;
        return out;
    }
    // unescape returns an error or nothing, so a result that tests true means the body is
    // malformed.
    if (text::unescape(text.substr(1, len - 2), text::EscapeMode::Str, true, out)) return std::nullopt;
    return out;
}

std::optional<uint64_t> integer_value(std::string_view text) {
    if (classify_literal(text) != LiteralKind::Integer || text[0] == '-') return std::nullopt;
    size_t end = number_suffix_start(text);
    std::string_view digits = text.substr(0, end);
    unsigned base = 10;
    if (digits.size() >= 2 && digits[0] == '0') {
        if (digits[1] == 'x') base = 16;
        else if (digits[1] == 'o') base = 8;
        else if (digits[1] == 'b') base = 2;
        if (base != 10) digits.remove_prefix(2);
    }
    uint64_t v = 0;
    bool any = false;
    for (char c : digits) {
        if (c == '_') continue;
        unsigned d;
        if (is_digit(c)) d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // Catches digits the scanner let through, such as the 2 in 0b12.
        if (d >= base) return std::nullopt;
        // Tests for overflow before multiplying. In decimal, with v at 1844674407370955161, a next
        // digit of 5 just fits and 6 is refused.
        if (v > (UINT64_MAX - d) / base) return std::nullopt;
        v = v * base + d;
        any = true;
    }
    // A prefix without digits, such as 0x or 0x_, has no value.
    if (!any) return std::nullopt;
    return v;
}

std::string string_literal_text(std::string_view value) {
    return text::quote_string(value, text::QuoteStyle::Minimal);
}

}  // namespace ombrel::token
