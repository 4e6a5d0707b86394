/*
 * Converts token streams to and from a byte buffer with little-endian numbers. Decoding checks the
 * header, reads a counted list of trees, recursing into groups, and requires the list to end
 * exactly where the buffer does. Encoding writes the same layout, but can replace a group that
 * came unchanged from the input by its number in InputGroups; the Reader here rejects such
 * references as invalid tags. Both directions validate the tokens, bound the nesting by
 * kMaxNesting and stop at the first failure.
 */
#include "token/wire.h"

#include <cstring>
#include <iterator>
#include <string>

#include "token/text.h"

namespace ombrel::token::wire {

namespace {

constexpr uint8_t kMagic[4] = {'O', 'M', 'B', '1'};

bool is_rust_punct(uint8_t c) {
    switch (c) {
        case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/':
        case '%': case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':':
        case '#': case '$': case '?': case '\'':
            return true;
        default:
            return false;
    }
}

// A raw prefix is dropped only if something follows it: `r#match` is checked as `match`, while a
// bare `r#` fails at `#`, which cannot continue an identifier.
bool is_identifier_text(std::string_view t) {
    if (t.size() > 2 && t[0] == 'r' && t[1] == '#') t.remove_prefix(2);
    size_t i = 0;
    auto first = text::decode_utf8(t, i);
    if (!first || !text::is_ident_start(*first)) return false;
    while (i < t.size()) {
        auto c = text::decode_utf8(t, i);
        if (!c || !text::is_ident_continue(*c)) return false;
    }
    return true;
}

// The private readers return false on failure and leave the details in `error_`; buffer() turns
// that into the returned error. A caller must therefore stop at the first false.
class Reader {
public:
    Reader(const uint8_t* data, size_t len) : data_(data), len_(len) {}

    Result<TokenStream> buffer() {
        if (len_ < 4 || std::memcmp(data_, kMagic, 4) != 0) return fail("missing \"OMB1\" header");
        pos_ = 4;
        TokenStream s;
        if (!stream(s, 0)) return error_;
        if (pos_ != len_) return fail("trailing bytes after the token stream");
        return s;
    }

private:
    const uint8_t* data_;
    size_t len_;
    // Never exceeds `len_`: each read compares its size with the bytes left before advancing, so
    // `len_ - pos_` cannot wrap around.
    size_t pos_ = 0;
    Error error_;

    // Reports where reading stood when the check failed: at the start of a truncated number, but
    // just past a text that is not UTF-8.
    Error fail(std::string what) {
        error_ = Error{"malformed token stream at byte " + std::to_string(pos_) + ": " + what, Span::call_site()};
        return error_;
    }
    bool failed(std::string what) {
        fail(std::move(what));
        return false;
    }

    bool u8(uint8_t& v) {
        if (len_ - pos_ < 1) return failed("truncated");
        v = data_[pos_++];
        return true;
    }
    bool u32(uint32_t& v) {
        if (len_ - pos_ < 4) return failed("truncated");
        // Assembled byte by byte, so neither the host's byte order nor alignment matters: 2C 01 00
        // 00 gives 300. Each byte is widened first because shifting a promoted int by 24 could
        // reach its sign bit.
        v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
            static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool bytes(Text& out) {
        uint32_t n;
        if (!u32(n)) return false;
        // Compares with the bytes left instead of computing `pos_ + n`, which could overflow where
        // size_t has 32 bits.
        if (len_ - pos_ < n) return failed("text runs past the end");
        std::string_view t(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        if (!text::is_valid_utf8(t)) return failed("text is not UTF-8");
        if (t.empty()) return failed("empty text");
        // Copies the characters, so the decoded stream does not depend on the caller's buffer.
        out = Text(t);
        return true;
    }

    // The outermost stream has depth 0 and a group's contents one more than the group's own
    // stream. The limit keeps hostile or broken input from exhausting the call stack.
    bool stream(TokenStream& s, size_t depth) {
        if (depth > kMaxNesting) return failed("groups nested too deeply");
        uint32_t count;
        if (!u32(count)) return false;
        // Every tree takes at least 7 bytes; a larger count is a lie, not a reason to allocate.
        if (count > (len_ - pos_) / 7) return failed("tree count exceeds the buffer");
        s.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t tag;
            if (!u8(tag)) return false;
            TokenTree t;
            switch (tag) {
                case kIdent: {
                    t.kind = TokenKind::Ident;
                    if (!u32(t.span.id) || !bytes(t.text)) return false;
                    if (!is_identifier_text(t.text)) return failed("invalid identifier");
                    break;
                }
                case kPunct: {
                    uint8_t ch, spacing;
                    t.kind = TokenKind::Punct;
                    if (!u32(t.span.id) || !u8(ch) || !u8(spacing)) return false;
                    if (!is_rust_punct(ch)) return failed("invalid punctuation character");
                    if (spacing > 1) return failed("invalid spacing");
                    t.ch = static_cast<char>(ch);
                    t.spacing = spacing ? Spacing::Joint : Spacing::Alone;
                    break;
                }
                case kLiteral: {
                    t.kind = TokenKind::Literal;
                    if (!u32(t.span.id) || !bytes(t.text)) return false;
                    break;
                }
                case kGroup: {
                    uint8_t d;
                    t.kind = TokenKind::Group;
                    if (!u8(d)) return false;
                    // Checked before the cast, since Delimiter has just the values 0 to 3, in
                    // declaration order; reordering that enum would change the format.
                    if (d > 3) return failed("invalid delimiter");
                    t.delimiter = static_cast<Delimiter>(d);
                    if (!u32(t.span.id) || !u32(t.open.id) || !u32(t.close.id)) return false;
                    TokenStream inner;
                    if (!stream(inner, depth + 1)) return false;
                    t.stream = std::move(inner);
                    break;
                }
                default:
                    return failed("invalid tag " + std::to_string(tag));
            }
            s.push_back(std::move(t));
        }
        return true;
    }
};

// Appends to one growing buffer; after a failed stream() it holds a partial answer, which encode()
// drops.
class Writer {
public:
    // The buffer starts with its header.
    explicit Writer(const InputGroups* reuse) : reuse_(reuse), out_(std::begin(kMagic), std::end(kMagic)) {}

    Status stream(const TokenStream& s, size_t depth) {
        if (depth > kMaxNesting) return Error{"answer nests groups too deeply", Span::call_site()};
        u32(static_cast<uint32_t>(s.size()));
        for (const auto& t : s) {
            switch (t.kind) {
                case TokenKind::Ident:
                    if (!is_identifier_text(t.text)) return bad("identifier", t.text);
                    out_.push_back(kIdent);
                    u32(t.span.id);
                    text(t.text);
                    break;
                case TokenKind::Punct:
                    if (!is_rust_punct(static_cast<uint8_t>(t.ch))) return bad("punctuation character", std::string(1, t.ch));
                    out_.push_back(kPunct);
                    u32(t.span.id);
                    out_.push_back(static_cast<uint8_t>(t.ch));
                    out_.push_back(t.spacing == Spacing::Joint ? 1 : 0);
                    break;
                case TokenKind::Literal:
                    if (t.text.empty() || !text::is_valid_utf8(t.text)) return bad("literal", t.text);
                    out_.push_back(kLiteral);
                    u32(t.span.id);
                    text(t.text);
                    break;
                case TokenKind::Group: {
                    // The whole group is tried first because its reference is shortest, 5 bytes.
                    // Failing that, unchanged contents under a new delimiter or new spans take 18
                    // bytes: tag, delimiter, three spans and the number. Without a match the group
                    // is written out in full.
                    if (reuse_) {
                        if (auto k = reuse_->find(t)) {
                            out_.push_back(kInputGroup);
                            u32(*k);
                            break;
                        }
                        if (auto k = reuse_->find_contents(t.stream)) {
                            out_.push_back(kInputContents);
                            out_.push_back(static_cast<uint8_t>(t.delimiter));
                            u32(t.span.id);
                            u32(t.open.id);
                            u32(t.close.id);
                            u32(*k);
                            break;
                        }
                    }
                    out_.push_back(kGroup);
                    out_.push_back(static_cast<uint8_t>(t.delimiter));
                    u32(t.span.id);
                    u32(t.open.id);
                    u32(t.close.id);
                    if (auto st = stream(t.stream, depth + 1); !st.ok()) return st;
                    break;
                }
            }
        }
        return ok_status();
    }

    std::vector<uint8_t> take() { return std::move(out_); }

private:
    // Null when the caller wants each group written in full.
    const InputGroups* reuse_;
    std::vector<uint8_t> out_;

    static Error bad(const char* what, std::string_view t) {
        std::string msg = std::string("the answer holds an invalid ") + what + ": `";
        msg += t;
        msg += '`';
        return Error{std::move(msg), Span::call_site()};
    }
    // Lowest byte first, mirroring the Reader's u32: 300 becomes 2C 01 00 00.
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void text(std::string_view t) {
        u32(static_cast<uint32_t>(t.size()));
        out_.insert(out_.end(), t.begin(), t.end());
    }
};

}  // namespace

Result<TokenStream> decode(const uint8_t* data, size_t len) {
    if (data == nullptr && len != 0) return Error{"malformed token stream: null buffer", Span::call_site()};
    static const uint8_t kEmpty[1] = {0};
    Reader r(data ? data : kEmpty, len);
    return r.buffer();
}

Result<std::vector<uint8_t>> encode(const TokenStream& s, const InputGroups* reuse) {
    if (s.size() > UINT32_MAX) return Error{"answer too large", Span::call_site()};
    Writer w(reuse);
    if (auto st = w.stream(s, 0); !st.ok()) return std::move(st).error();
    return w.take();
}

// Numbering runs on from `args` into `item`: if `args` holds two groups, nested ones included, the
// first in `item` is number 2. The maps keep pointers into both streams, which must outlive this
// index and stay unmodified.
InputGroups::InputGroups(const TokenStream& args, const TokenStream& item) {
    index(args);
    index(item);
}

void InputGroups::index(const TokenStream& s) {
    for (const auto& t : s) {
        if (t.kind != TokenKind::Group) continue;
        // A group is numbered before its contents, so `(a [b]) {c}` gives the parentheses 0, the
        // brackets 1 and the braces 2. Whoever resolves the numbers must count in this order.
        uint32_t k = count_++;
        // With a repeated span the first group keeps the entry; the later one still uses up a
        // number, so the count stays in step.
        by_span_.try_emplace(t.span.id, k, &t);
        if (!t.stream.empty() && !t.stream.front().span.is_call_site()) {
            by_first_span_.try_emplace(t.stream.front().span.id, k, &t);
        }
        index(t.stream);
    }
}

std::optional<uint32_t> InputGroups::find(const TokenTree& g) const {
    if (g.kind != TokenKind::Group || g.span.is_call_site()) return std::nullopt;
    auto it = by_span_.find(g.span.id);
    if (it == by_span_.end()) return std::nullopt;
    // The span only proposes a candidate. The contents may have been edited under the same span,
    // so everything is compared before the number is used.
    if (!exactly_equal(g, *it->second.second)) return std::nullopt;
    return it->second.first;
}

// Looks up by the first token's span and ignores the enclosing delimiters, so contents moved into
// a different kind of group are still found. The number returned is that of the input group that
// held them.
std::optional<uint32_t> InputGroups::find_contents(const TokenStream& s) const {
    if (s.empty() || s.front().span.is_call_site()) return std::nullopt;
    auto it = by_first_span_.find(s.front().span.id);
    if (it == by_first_span_.end()) return std::nullopt;
    const TokenStream& in = it->second.second->stream;
    if (in.size() != s.size()) return std::nullopt;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!exactly_equal(s[i], in[i])) return std::nullopt;
    }
    return it->second.first;
}

}  // namespace ombrel::token::wire
