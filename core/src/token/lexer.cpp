/*
 * Turns source text into a tree of tokens and records where each one starts. The text is first
 * decoded into an array of code points with their byte offsets and positions. A loop then skips
 * blanks and plain comments, turns doc comments into attribute tokens, and reads one token at a
 * time. A stack of frames holds the groups still open: an opening delimiter pushes a frame, and
 * the matching closer pops it and adds the finished group to the frame below. The first failure is
 * kept in error_ and ends the run.
 */
#include "token/lexer.h"

#include <string>

#include "token/literal.h"
#include "token/text.h"

namespace ombrel::token {

// Index 0 is taken by a default position, so the first call of add returns id 1.
SourceMap::SourceMap() { positions_.push_back(LineColumn{}); }

Span SourceMap::add(LineColumn at) {
    positions_.push_back(at);
    return Span{static_cast<uint32_t>(positions_.size() - 1)};
}

LineColumn SourceMap::position(Span span) const {
    // An id this map never gave out yields the default position instead of a read past the end.
    if (span.id >= positions_.size()) return LineColumn{};
    return positions_[span.id];
}

namespace {

// Deeper nesting is an error rather than a risk for the recursive code that walks trees.
constexpr size_t kMaxNesting = 1024;

// The single quote is left out, since it starts a character literal or a lifetime and has its own
// path in token().
bool is_punct_char(char32_t c) {
    switch (c) {
        case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/':
        case '%': case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':':
        case '#': case '$': case '?':
            return true;
        default:
            return false;
    }
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The path-segment keywords and `_`, which `r#` cannot make into identifiers.
bool cannot_be_raw(std::string_view n) { return n == "crate" || n == "self" || n == "super" || n == "Self" || n == "_"; }

// "`name`" then `rest`, built by appending (GCC 12 warns falsely, -Wrestrict, on a chain of
// `+` that starts from a string literal).
std::string backticked(std::string_view name, std::string_view rest) {
    std::string s;
    s.reserve(name.size() + rest.size() + 2);
    s += '`';
    s += name;
    s += '`';
    s += rest;
    return s;
}

class Lexer {
public:
    // rustc reads a source file with every CRLF turned into LF, before it lexes a thing.
    Lexer(std::string_view source, SourceMap& map) : src_(source), map_(map) {
        if (source.find("\r\n") == std::string_view::npos) return;
        normalized_.reserve(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            // Drops only a CR directly before an LF, so `a\r\nb` becomes `a\nb`. A lone CR stays,
            // to be refused later where it may not stand. The positions are counted on the changed
            // text.
            if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
            normalized_ += source[i];
        }
        src_ = normalized_;
    }

    Result<TokenStream> run() {
        if (auto st = decode(); !st.ok()) return std::move(st).error();
        // The bottom frame collects the top-level tokens. close() refuses to pop it, so out() has
        // a frame to write to throughout the loop.
        frames_.push_back(Frame{});
        // A byte order mark is skipped only as the very first character.
        if (peek() == 0xFEFF) ++pos_;
        while (true) {
            skip_trivia_and_docs_check();
            // The skipping step returns nothing, so its failure shows only in the message. An
            // empty message means no error, so each call of fail needs a text.
            if (!error_.message.empty()) return error_;
            if (pos_ >= chars_.size()) break;
            if (!token()) return error_;
        }
        if (frames_.size() > 1) {
            // The innermost open delimiter is reported: for `( [` that is the `[`.
            return Error{"this file contains an unclosed delimiter", map_.add(frames_.back().open_at)};
        }
        return std::move(frames_.back().stream);
    }

private:
    // A group still being read. Its opening position is kept as line and column, and becomes a
    // span only when the group closes.
    struct Frame {
        TokenStream stream;
        Delimiter delimiter = Delimiter::None;
        char32_t closer = 0;
        LineColumn open_at;
    };

    std::string normalized_;
    std::string_view src_;
    SourceMap& map_;
    // Scanning works on indexes into this array, not on bytes. For `é1` it holds two entries and
    // offsets_ holds 0, 2 and 3, so slice(1, 2) cuts the single byte `1`.
    std::vector<char32_t> chars_;
    std::vector<uint32_t> offsets_;  // byte offset of each char, plus one past the end
    std::vector<LineColumn> at_;     // position of each char, plus one past the end
    size_t pos_ = 0;
    std::vector<Frame> frames_;
    Error error_;

    Status decode() {
        // Keeps each byte offset within the 32 bits of offsets_. Nothing has been decoded yet, so
        // there is no position to report.
        if (src_.size() > UINT32_MAX / 2) return Error{"source too large", Span::call_site()};
        LineColumn lc{1, 1};
        size_t i = 0;
        while (i < src_.size()) {
            size_t start = i;
            auto c = text::decode_utf8(src_, i);
            if (!c) return Error{"invalid UTF-8 in source", map_.add(lc)};
            chars_.push_back(*c);
            offsets_.push_back(static_cast<uint32_t>(start));
            at_.push_back(lc);
            // The line feed itself still belongs to the line it ends. Columns start at 1 and count
            // code points, not bytes.
            if (*c == '\n') {
                ++lc.line;
                lc.column = 1;
            } else {
                ++lc.column;
            }
        }
        // The extra entry lets slice() end at the end of the source and lets an error point there.
        offsets_.push_back(static_cast<uint32_t>(src_.size()));
        at_.push_back(lc);
        return ok_status();
    }

    // Gives 0 past the end, but a NUL in the source reads as 0 too, so loops that must stop at the
    // end compare pos_ as well.
    char32_t peek(size_t k = 0) const { return pos_ + k < chars_.size() ? chars_[pos_ + k] : 0; }
    std::string_view slice(size_t from, size_t to) const { return src_.substr(offsets_[from], offsets_[to] - offsets_[from]); }
    Span span_at(size_t index) { return map_.add(at_[index]); }
    TokenStream& out() { return frames_.back().stream; }

    // Returns false so that a caller can report and leave in one statement.
    bool fail(std::string message, size_t index) {
        error_ = Error{std::move(message), span_at(index)};
        return false;
    }

    // Whitespace and plain comments; doc comments become tokens. Sets error_ on an
    // unterminated block comment.
    void skip_trivia_and_docs_check() {
        while (pos_ < chars_.size()) {
            char32_t c = peek();
            if (text::is_whitespace(c)) {
                ++pos_;
                continue;
            }
            if (c == '/' && peek(1) == '/') {
                size_t start = pos_;
                size_t end = pos_;
                while (end < chars_.size() && chars_[end] != '\n') ++end;
                // Three slashes make an outer doc comment, four or more a plain one. Both tests
                // must come before pos_ moves, since peek() counts from it.
                bool outer = peek(2) == '/' && peek(3) != '/';
                bool inner = peek(2) == '!';
                pos_ = end;
                if (outer || inner) {
                    doc_comment(start, start + 3, end, inner, false);
                    if (!error_.message.empty()) return;
                }
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                size_t start = pos_;
                size_t depth = 1;
                size_t i = pos_ + 2;
                while (i < chars_.size() && depth > 0) {
                    if (chars_[i] == '/' && i + 1 < chars_.size() && chars_[i + 1] == '*') {
                        ++depth;
                        i += 2;
                    } else if (chars_[i] == '*' && i + 1 < chars_.size() && chars_[i + 1] == '/') {
                        --depth;
                        i += 2;
                    } else {
                        ++i;
                    }
                }
                if (depth > 0) {
                    fail("unterminated block comment", start);
                    return;
                }
                pos_ = i;
                // `/**/` and `/***...` are plain comments.
                bool outer = i - start > 4 && chars_[start + 2] == '*' && chars_[start + 3] != '*';
                bool inner = chars_[start + 2] == '!';
                if (outer || inner) {
                    doc_comment(start, start + 3, i - 2, inner, true);
                    if (!error_.message.empty()) return;
                }
                continue;
            }
            return;
        }
    }

    // The doc comment at `start` whose text is chars [from, to).
    void doc_comment(size_t start, size_t from, size_t to, bool inner, bool block) {
        for (size_t k = from; k < to; ++k) {
            if (chars_[k] == '\r') {
                fail(block ? "bare CR not allowed in block doc-comment" : "bare CR not allowed in doc-comment", k);
                return;
            }
        }
        std::string_view doc = slice(from, to);
        Span s = span_at(start);
        // `/// hi` becomes `#` and `[doc = " hi"]`, with the leading blank kept; `//! hi` has a
        // `!` between the two. The tokens share one span, the start of the comment.
        out().push_back(TokenTree::punct('#', Spacing::Alone, s));
        if (inner) out().push_back(TokenTree::punct('!', Spacing::Alone, s));
        TokenStream attr;
        attr.push_back(TokenTree::ident("doc", s));
        attr.push_back(TokenTree::punct('=', Spacing::Alone, s));
        attr.push_back(TokenTree::literal(text::quote_string(doc, text::QuoteStyle::EscapeDebug), s));
        out().push_back(TokenTree::group(Delimiter::Bracket, std::move(attr), s));
    }

    bool punct_follows() const {
        // Called once pos_ is past the punctuation character. In `+=` the plus is therefore Joint,
        // while in `+ =` it is Alone, and so is the plus in `+// x`, where a comment follows.
        char32_t c = peek();
        if (!is_punct_char(c)) return false;
        if (c == '/' && (peek(1) == '/' || peek(1) == '*')) return false;
        return true;
    }

    bool token() {
        size_t start = pos_;
        char32_t c = peek();
        // Expects pos_ on a character that skipping left in place. Delimiters and quotes go first,
        // and digits are tried before identifiers.
        switch (c) {
            case '(': return open(Delimiter::Parenthesis, ')');
            case '[': return open(Delimiter::Bracket, ']');
            case '{': return open(Delimiter::Brace, '}');
            case ')': case ']': case '}': return close(c);
            case '"': return quoted(start, 0, '"', text::EscapeMode::Str, "unterminated double quote string");
            case '\'': return quote_or_lifetime(start);
            default: break;
        }
        if (is_punct_char(c)) {
            ++pos_;
            Spacing spacing = punct_follows() ? Spacing::Joint : Spacing::Alone;
            // The narrowing is lossless, as is_punct_char accepts only ASCII characters.
            out().push_back(TokenTree::punct(static_cast<char>(c), spacing, span_at(start)));
            return true;
        }
        if (is_digit(c)) return number(start);
        if (text::is_ident_start(c)) return ident_or_prefixed(start);
        std::string shown;
        text::encode_utf8(shown, c);
        return fail("unknown start of token: " + shown, start);
    }

    bool open(Delimiter d, char32_t closer) {
        // The bottom frame counts as one, so the size is 1 before the first group opens. Group
        // 1024 still fits, and group 1025 is refused.
        if (frames_.size() > kMaxNesting) return fail("delimiters nested too deeply", pos_);
        Frame f;
        f.delimiter = d;
        f.closer = closer;
        f.open_at = at_[pos_];
        frames_.push_back(std::move(f));
        ++pos_;
        return true;
    }

    bool close(char32_t c) {
        std::string shown(1, static_cast<char>(c));
        // With only the bottom frame left there is no group to close.
        if (frames_.size() == 1) return fail("unexpected closing delimiter: `" + shown + "`", pos_);
        if (frames_.back().closer != c) return fail("mismatched closing delimiter: `" + shown + "`", pos_);
        Frame f = std::move(frames_.back());
        // The pop must come before out() is used below, so that the group lands in its parent's
        // stream.
        frames_.pop_back();
        // The whole group and its opener start at the same place but get separate ids.
        Span whole = map_.add(f.open_at);
        Span open = map_.add(f.open_at);
        Span close = span_at(pos_);
        ++pos_;
        out().push_back(TokenTree::group(f.delimiter, std::move(f.stream), whole, open, close));
        return true;
    }

    void eat_ident_continue() {
        while (pos_ < chars_.size() && text::is_ident_continue(peek())) ++pos_;
    }

    // A literal suffix: an identifier right after the literal.
    void eat_suffix() {
        // The suffix stays part of the literal's text, so `1u8` is one token. Without an
        // identifier directly after the literal nothing is consumed.
        if (text::is_ident_start(peek())) {
            ++pos_;
            eat_ident_continue();
        }
    }

    bool push_literal(size_t start) {
        out().push_back(TokenTree::literal(slice(start, pos_), span_at(start)));
        return true;
    }

    // Validates the escapes of a quoted body spanning chars [from, to).
    bool check_escapes(size_t from, size_t to, text::EscapeMode mode, bool strings) {
        std::string value;
        auto err = text::unescape(slice(from, to), mode, strings, value);
        if (!err) return true;
        // The failure is given as a byte offset into the body, while fail() wants a character
        // index. With a body at byte 10 and an offset of 2, the loop stops at the first character
        // at or past byte 12.
        size_t byte = offsets_[from] + err->offset;
        size_t i = from;
        while (i < to && offsets_[i] < byte) ++i;
        return fail(err->message, i);
    }

    // A "..." literal after a prefix of `prefix_len` chars.
    bool quoted(size_t start, size_t prefix_len, char32_t quote, text::EscapeMode mode, const char* unterminated) {
        pos_ = start + prefix_len + 1;
        size_t body = pos_;
        while (pos_ < chars_.size() && peek() != quote) {
            // A backslash takes the next character with it, so `\"` does not end the literal. At
            // the end of the source this can carry pos_ past the last index, which the check after
            // the loop also covers.
            if (peek() == '\\') ++pos_;
            ++pos_;
        }
        if (pos_ >= chars_.size()) return fail(unterminated, start);
        size_t body_end = pos_;
        ++pos_;
        // The body range leaves out both quotes. The escapes are checked before the suffix is
        // read, so an invalid body is reported first.
        if (!check_escapes(body, body_end, mode, true)) return false;
        eat_suffix();
        return push_literal(start);
    }

    // r"..." / r#"..."# after a prefix of `prefix_len` chars (the `r` included).
    bool raw(size_t start, size_t prefix_len, bool bytes) {
        // The prefix covers the letters only: 1 for `r`, 2 for `br` or `cr`. The hashes are
        // counted next.
        pos_ = start + prefix_len;
        size_t hashes = 0;
        while (peek() == '#') {
            ++hashes;
            ++pos_;
        }
        if (hashes > 255) return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start);
        if (peek() != '"') return fail("found invalid character; only `#` is allowed in raw string delimitation", pos_);
        ++pos_;
        size_t body = pos_;
        while (true) {
            if (pos_ >= chars_.size()) return fail("unterminated raw string", start);
            if (peek() == '"') {
                size_t k = 0;
                while (k < hashes && peek(1 + k) == '#') ++k;
                // A quote ends the literal only if as many hashes follow as opened it. In `r##"a"#
                // b"##` the first inner quote has one hash of two and stays in the text.
                if (k == hashes) break;
            }
            // A raw body has no escapes and does not go through check_escapes, so its character
            // rules are tested here.
            if (peek() == '\r' && peek(1) != '\n') return fail("bare CR not allowed in raw string", pos_);
            if (bytes && peek() >= 0x80) return fail("non-ASCII character in raw byte string literal", pos_);
            ++pos_;
        }
        (void)body;
        // pos_ stands on the closing quote, so this steps over it and its hashes.
        pos_ += 1 + hashes;
        eat_suffix();
        return push_literal(start);
    }

    // '...' after a prefix of `prefix_len` chars (0 for a char, 1 for b'').
    bool char_literal(size_t start, size_t prefix_len, text::EscapeMode mode) {
        pos_ = start + prefix_len + 1;
        size_t body = pos_;
        // One plain character and a quote is the simple form. It also takes in `'''`, whose middle
        // quote would otherwise look like an empty literal. Escapes and longer bodies are scanned
        // up to the closing quote or the end of the line.
        if (peek() != '\\' && peek(1) == '\'' && peek() != '\n' && pos_ < chars_.size()) {
            pos_ += 2;
        } else {
            while (true) {
                if (pos_ >= chars_.size() || peek() == '\n') return fail("unterminated character literal", start);
                if (peek() == '\'') break;
                if (peek() == '\\') ++pos_;
                ++pos_;
            }
            ++pos_;
        }
        // Both branches leave pos_ just past the closing quote, so this is the index of that
        // quote.
        size_t body_end = pos_ - 1;
        if (body_end == body) return fail("empty character literal", start);
        std::string value;
        if (auto err = text::unescape(slice(body, body_end), mode, false, value)) {
            // Runs the same check again, because check_escapes turns the byte offset into a source
            // position and reports it.
            return check_escapes(body, body_end, mode, false);
        }
        size_t k = 0;
        // The value must be exactly one unit long. A byte literal may hold a value such as 0xFF
        // that is not UTF-8 by itself, so its unit is one byte. Otherwise it is one decoded code
        // point: `'ab'` gives k 1 against a size of 2 and fails.
        if (mode == text::EscapeMode::Byte) k = 1;
        else (void)text::decode_utf8(value, k);
        if (k != value.size()) return fail("character literal may only contain one codepoint", start);
        // A body of one source character cannot be an escape, so a tab here was typed as such.
        // Written as backslash and `t` it has two characters and passes.
        if (body_end - body == 1) {
            const char* shown = nullptr;
            switch (chars_[body]) {
                case '\t': shown = "\\t"; break;
                case '\n': shown = "\\n"; break;
                case '\r': shown = "\\r"; break;
                case '\'': shown = "'"; break;
                default: break;
            }
            if (shown) {
                std::string what = mode == text::EscapeMode::Byte ? "byte" : "character";
                return fail(what + " constant must be escaped: `" + shown + "`", body);
            }
        }
        eat_suffix();
        return push_literal(start);
    }

    bool quote_or_lifetime(size_t start) {
        char32_t c1 = peek(1);
        // A quote two places on means a one-character literal such as `'a'`. Digits are let
        // through so that `'1x` gets its own message below.
        bool can_be_lifetime = peek(2) != '\'' && (text::is_ident_start(c1) || is_digit(c1));
        if (!can_be_lifetime) return char_literal(start, 0, text::EscapeMode::Str);
        if (c1 == 'r' && peek(2) == '#' && text::is_ident_start(peek(3))) {
            pos_ += 3;
            size_t name = pos_;
            eat_ident_continue();
            std::string_view n = slice(name, pos_);
            if (cannot_be_raw(n) || n == "static") return fail(backticked(n, " cannot be a raw lifetime"), start);
            // The name starts right after the quote, so the identifier keeps its `r#`.
            return push_lifetime(start, start + 1);
        }
        ++pos_;
        size_t name = pos_;
        eat_ident_continue();
        // `'ab'` looks like a lifetime until its closing quote turns up. It is then read again as
        // a character literal, which gives the fitting error.
        if (peek() == '\'') {
            pos_ = start;
            return char_literal(start, 0, text::EscapeMode::Str);
        }
        if (is_digit(chars_[name])) return fail("lifetimes cannot start with a number", start);
        return push_lifetime(start, name);
    }

    // A lifetime is a quote joint with an identifier; as rustc hands it over, both carry
    // the span of the whole lifetime.
    bool push_lifetime(size_t start, size_t name) {
        Span s = span_at(start);
        out().push_back(TokenTree::punct('\'', Spacing::Joint, s));
        out().push_back(TokenTree::ident(slice(name, pos_), s));
        return true;
    }

    bool ident_or_prefixed(size_t start) {
        char32_t c = peek();
        char32_t c1 = peek(1);
        char32_t c2 = peek(2);
        // Literal prefixes are tested before plain identifiers; otherwise the `b` of `b"x"` would
        // be read as a name and end in the unknown prefix error.
        if (c == 'b') {
            if (c1 == '\'') return char_literal(start, 1, text::EscapeMode::Byte);
            if (c1 == '"') return quoted(start, 1, '"', text::EscapeMode::Byte, "unterminated double quote byte string");
            if (c1 == 'r' && (c2 == '"' || c2 == '#')) return raw(start, 2, true);
        } else if (c == 'c') {
            if (c1 == '"') return quoted(start, 1, '"', text::EscapeMode::CStr, "unterminated double quote string");
            if (c1 == 'r' && (c2 == '"' || c2 == '#')) return raw(start, 2, false);
        } else if (c == 'r') {
            // After `r#`, a quote or another hash means a raw string, and a letter means a raw
            // identifier such as `r#type`.
            if (c1 == '"' || (c1 == '#' && (c2 == '"' || c2 == '#'))) return raw(start, 1, false);
            if (c1 == '#' && text::is_ident_start(c2)) {
                pos_ += 2;
                size_t name = pos_;
                eat_ident_continue();
                std::string_view n = slice(name, pos_);
                if (cannot_be_raw(n)) return fail(backticked(n, " cannot be a raw identifier"), start);
                // The keyword test sees the bare name, but the token's text keeps the `r#`.
                out().push_back(TokenTree::ident(slice(start, pos_), span_at(start)));
                return true;
            }
        }
        ++pos_;
        eat_ident_continue();
        char32_t next = peek();
        // A quote or hash directly after a name is refused as an unknown prefix, as in `foo"x"` or
        // `a#b`. A blank between the two avoids this.
        if (next == '"' || next == '\'' || next == '#') {
            return fail("prefix `" + std::string(slice(start, pos_)) + "` is unknown", start);
        }
        out().push_back(TokenTree::ident(slice(start, pos_), span_at(start)));
        return true;
    }

    // Digits and `_`; returns whether at least one digit was seen.
    bool eat_digits(bool hex) {
        bool any = false;
        while (pos_ < chars_.size()) {
            char32_t c = peek();
            // Underscores are consumed but do not count as digits, so `0x_` still has none.
            if (c == '_') {
                ++pos_;
            } else if (hex ? is_hex_digit(c) : is_digit(c)) {
                any = true;
                ++pos_;
            } else {
                break;
            }
        }
        return any;
    }

    bool eat_exponent() {
        ++pos_;  // e / E
        // The sign is optional, but a digit must follow: `1e+5` passes and `1e+` fails.
        if (peek() == '+' || peek() == '-') ++pos_;
        return eat_digits(false);
    }

    bool number(size_t start) {
        const char* base = nullptr;
        ++pos_;
        if (chars_[start] == '0') {
            char32_t p = peek();
            if (p == 'b' || p == 'o' || p == 'x') {
                base = p == 'b' ? "binary" : p == 'o' ? "octal" : "hexadecimal";
                ++pos_;
                if (!eat_digits(p == 'x')) {
                    eat_suffix();
                    return fail("no valid digits found for number", start);
                }
            } else {
                eat_digits(false);
            }
        } else {
            eat_digits(false);
        }
        bool is_float = false;
        // The dot belongs to the number only if neither a second dot nor a name follows. `1..2`
        // and `1.max(2)` keep the integer `1`, while `1.` and `1.5` are floats.
        if (peek() == '.' && peek(1) != '.' && !text::is_ident_start(peek(1))) {
            ++pos_;
            is_float = true;
            // An exponent after a dot needs a digit in between, so `1.e5` reads as `1`, `.` and
            // `e5`.
            if (is_digit(peek())) {
                eat_digits(false);
                if ((peek() == 'e' || peek() == 'E') && !eat_exponent()) {
                    return fail("expected at least one digit in exponent", start);
                }
            }
        } else if (peek() == 'e' || peek() == 'E') {
            // In `0x1e5` the `e` was already eaten as a hexadecimal digit, so that number does not
            // come here.
            is_float = true;
            if (!eat_exponent()) return fail("expected at least one digit in exponent", start);
        }
        // Reached by forms such as `0x1.5` or `0b1e5`, where a base prefix meets a dot or an
        // exponent.
        if (is_float && base) return fail(std::string(base) + " float literal is not supported", start);
        eat_suffix();
        return push_literal(start);
    }
};

}  // namespace

Result<TokenStream> lex(std::string_view source, SourceMap& map) {
    Lexer lexer(source, map);
    return lexer.run();
}

Result<TokenStream> lex_at_call_site(std::string_view source) {
    // This map is dropped on return, so ids it gave out would mean nothing to the caller. The
    // error's span and those of the tokens are therefore replaced with the call site.
    SourceMap map;
    auto r = lex(source, map);
    if (!r.ok()) {
        Error e = std::move(r).error();
        e.span = Span::call_site();
        return e;
    }
    respan(r.value(), Span::call_site());
    return r;
}

}  // namespace ombrel::token
