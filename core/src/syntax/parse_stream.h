// A parse stream over token trees, with the error texts and positions that users see.
//
// Positions: an error at the current position stands at the next token (a delimited group is
// represented by its opening delimiter). With no token left, the message gets the prefix
// "unexpected end of input, " and stands at the stream's end span: Span::call_site() at top
// level, the closing delimiter inside a group. Errors for a missing punctuation token
// ("expected `=`") never get that prefix.
//
// Token accessors look through invisible (none-delimited) groups, as rustc's own macro input
// does: an invisible group's contents are read as if the group were not there, except where
// the grammar asks for the raw next tree (peek_raw / next_raw).
#pragma once

#include <memory>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "token/result.h"
#include "token/token.h"

namespace ombrel::syntax {

using token::Span;
using token::TokenStream;
using token::TokenTree;

// State shared by all streams of one whole-input parse.
struct ParseContext {
    // The first group whose contents were left with unread tokens:
    // "unexpected token, expected `)`" / "... `}`" / "... `]`" at the first unread token.
    std::optional<Error> unread;
    // Nesting depth of the grammar's recursion, bounded by kMaxDepth.
    int depth = 0;
    // Unread-token records made inside forks, keyed by fork id; a record moves to the
    // stream a fork is advanced into (id 0: `unread` above), and is dropped with the fork.
    std::vector<std::pair<uint32_t, Error>> fork_unread;
    uint32_t next_fork_id = 1;
};

// Nesting deeper than this is a parse error ("nesting too deep"), never a stack overflow.
inline constexpr int kMaxDepth = 256;

class ParseStream {
public:
    // A stream over `tokens` (which must outlive it) ending at `end_span`.
    ParseStream(const TokenStream& tokens, Span end_span, ParseContext& ctx);
    // Trees parsed from a stream refer to its tokens: a temporary stream is refused.
    ParseStream(TokenStream&&, Span, ParseContext&) = delete;
    ~ParseStream() {
        if (record_unread_ && !is_empty()) record_unread();
    }
    ParseStream(const ParseStream& other);             // a fork: never records unread tokens
    ParseStream& operator=(const ParseStream& other);  // likewise
    ParseStream(ParseStream&& other) noexcept;
    ParseStream& operator=(ParseStream&& other) noexcept;

    // No token left (invisible groups looked through; an empty one counts as nothing).
    bool is_empty() const { return frames_.back().cur == frames_.back().end; }
    // The next token tree, looking through invisible groups, or nullptr at the end; `n` skips
    // that many trees first.
    const TokenTree* peek(size_t n = 0) const {
        const Frame& f = frames_.back();
        // The top frame never stands at an invisible group: only the trees after it need a look.
        if (n == 0) return f.cur != f.end ? f.cur : nullptr;
        if (n == 1) {
            if (f.end - f.cur > 1) {
                if (!is_invisible(f.cur[1])) return f.cur + 1;
            } else if (f.cur != f.end && frames_.size() == 1) {
                return nullptr;  // the next tree is the stream's last
            }
        }
        return peek_far(n);
    }
    // The next token tree as it stands (an invisible group is returned as the group).
    const TokenTree* peek_raw() const {
        if (frames_.size() == 1) return peek();  // no invisible group entered
        return peek_raw_nested();
    }
    // The identifier `text` is next. Inlined, so that a literal `text` is compared without a
    // call.
    [[gnu::always_inline]] bool peek_ident(std::string_view text) const {
        const TokenTree* t = peek();
        return t && t->is_ident(text);
    }
    bool peek_punct(char c) const {
        const TokenTree* t = peek();
        return t && t->is_punct(c);
    }
    // `text` of one or more punctuation characters, each joint to the next: "::", "->", "..=".
    bool peek_puncts(std::string_view text) const {
        const TokenTree* t = peek();
        if (!t || text.empty() || !t->is_punct(text[0])) return false;
        if (text.size() == 1) return true;
        if (t->spacing != token::Spacing::Joint) return false;
        if (text.size() == 2) {
            const TokenTree* u = peek(1);
            return u && u->is_punct(text[1]);
        }
        return peek_puncts_rest(text);
    }

    // Consumes and returns the next token tree (through invisible groups), nullptr at the end.
    const TokenTree* next() {
        Frame& f = frames_.back();
        if (f.cur == f.end) return nullptr;
        const TokenTree* t = f.cur++;
        if (f.cur == f.end) {
            // The invariant (see skip_empty_invisible) needs work at a frame's end...
            if (frames_.size() > 1) skip_empty_invisible_slow();
        } else if (is_invisible(*f.cur)) {
            skip_empty_invisible_slow();  // ...and before an invisible group
        }
        return t;
    }
    // Consumes the next tree as it stands.
    const TokenTree* next_raw();

    ParseStream fork() const { return *this; }
    // Moves this stream to where `fork` (made from it) stands.
    void advance_to(const ParseStream& fork);

    // Errors at the current position.
    Error error(std::string_view message) const;             // with the end-of-input prefix
    Error error_no_prefix(std::string_view message) const;  // for missing punctuation
    // "expected `text`" for missing punctuation (no prefix) and a missing keyword (prefix).
    Error missing_puncts(std::string_view text) const;
    Error missing_keyword(std::string_view text) const;
    Span current_span() const;  // the next token's diagnostic span, or the end span
    Span end_span() const { return end_span_; }

    // Consumes the punctuation `text` ("=", "::", "->"), or fails with "expected `text`".
    Result<TokenStream> expect_puncts(std::string_view text);
    // Consumes the identifier `text` (a keyword), or fails with "expected `text`".
    Result<TokenTree> expect_ident(std::string_view text);

    // Enters the contents of the next group with that delimiter, consuming the group; fails
    // with "expected parentheses" / "expected curly braces" / "expected square brackets".
    // The returned stream records its first unread token in the context when it is destroyed
    // with tokens left (unless it was disarmed with `finish`).
    Result<ParseStream> parens();
    Result<ParseStream> braces();
    Result<ParseStream> brackets();
    // The trees that follow in the current token sequence, the next one first, to the end
    // of that sequence. They are what peek(0), peek(1), ... give up to the first invisible
    // group among them (which peek looks into): callers stop there.
    std::pair<const TokenTree*, const TokenTree*> ahead() const { return {frames_.back().cur, frames_.back().end}; }
    // The group token just entered by the last parens/braces/brackets call.
    const TokenTree* entered_group() const { return entered_; }
    // Whether the next tree is a group with delimiter `d` (never an invisible one).
    bool peek_group(token::Delimiter d) const {
        const TokenTree* t = peek();
        return t && t->is_group(d);
    }
    // As parens/braces/brackets for a group the caller saw next (peek_group(d) is true):
    // the stream is made in place, with no result around it.
    ParseStream enter_group(token::Delimiter d) {
        const TokenTree* t = next();
        entered_ = t;
        return ParseStream(GroupTag{}, *t, d, *this);
    }
    // "expected parentheses" / "expected curly braces" / "expected square brackets".
    Error missing_group(token::Delimiter d) const;

    ParseContext& context() const { return *ctx_; }
    // Disarms a group stream: it records no unread tokens when destroyed.
    void finish() { record_unread_ = false; }

private:
    struct GroupTag {};
    // The contents of `group`, just consumed from `outer`.
    ParseStream(GroupTag, const TokenTree& group, token::Delimiter d, const ParseStream& outer);
    Result<ParseStream> enter(token::Delimiter d);
    // Keeps the invariant (see the slow path) after the top frame moved.
    void skip_empty_invisible() {
        const Frame& f = frames_.back();
        if (f.cur != f.end ? !is_invisible(*f.cur) : frames_.size() == 1) return;
        skip_empty_invisible_slow();
    }
    void skip_empty_invisible_slow();
    const TokenTree* peek_far(size_t n) const;
    const TokenTree* peek_raw_nested() const;
    // peek_puncts once the first character matched.
    bool peek_puncts_rest(std::string_view text) const;
    void record_unread();
    void record(uint32_t id, Error e) const;
    static bool is_invisible(const TokenTree& t) {
        return t.kind == token::TokenKind::Group && t.delimiter == token::Delimiter::None;
    }

    // One token sequence being read: the stream itself or an invisible group looked into.
    struct Frame {
        const TokenTree* begin;
        const TokenTree* cur;
        const TokenTree* end;
    };
    // The stack of frames: the stream itself, then invisible groups currently looked into.
    // The top frame, which every token access reads, is a member of its own; the next few
    // live inline, so making, copying and forking a stream never allocates unless invisible
    // groups nest deeper than that.
    class Frames {
    public:
        size_t size() const { return size_; }
        Frame& back() { return top_; }
        const Frame& back() const { return top_; }
        Frame& operator[](size_t k) { return k + 1 == size_ ? top_ : below(k); }
        const Frame& operator[](size_t k) const { return k + 1 == size_ ? top_ : below(k); }
        void push_back(Frame f) {
            if (size_ > 0) {
                size_t k = size_ - 1;  // the current top's index
                if (k < kInline) inline_[k] = top_;
                else deep_.push_back(top_);
            }
            top_ = f;
            ++size_;
        }
        void pop_back() {
            --size_;
            if (size_ == 0) return;
            size_t k = size_ - 1;  // the new top's index
            if (k < kInline) {
                top_ = inline_[k];
            } else {
                top_ = deep_.back();
                deep_.pop_back();
            }
        }
        void shrink_to(size_t n) {  // 0 < n <= size()
            while (size_ > n) pop_back();
        }

    private:
        Frame& below(size_t k) { return k < kInline ? inline_[k] : deep_[k - kInline]; }
        const Frame& below(size_t k) const { return k < kInline ? inline_[k] : deep_[k - kInline]; }
        static constexpr size_t kInline = 2;
        Frame top_{};
        Frame inline_[kInline];
        uint32_t size_ = 0;
        std::vector<Frame> deep_;
    };
    Frames frames_;
    Span end_span_;
    ParseContext* ctx_;
    const TokenTree* entered_ = nullptr;
    bool record_unread_ = false;
    char close_char_ = 0;
    uint32_t fork_id_ = 0;  // 0: the main line of the parse; otherwise the fork that made it
};

// Records the display texts of the alternatives a grammar tested, in order, and builds the
// error when none matched: "unexpected token" (none recorded), "expected X", "expected X or Y",
// "expected one of: X, Y, Z" — at the current position, with the end-of-input rule.
class Lookahead {
public:
    explicit Lookahead(const ParseStream& s) : stream_(&s) {}
    // Records `display` when `matched` is false; returns `matched`.
    bool test(bool matched, std::string_view display);
    bool peek_ident(std::string_view word, std::string_view display);
    bool peek_punct(char c, std::string_view display);
    Error error() const;

private:
    const ParseStream* stream_;
    std::vector<std::string> expected_;
};

// Runs `parse` over the whole of `tokens` (end span: the call site). Afterwards the first
// group left with unread tokens is reported, then any leftover token as "unexpected token".
template <typename T, typename F>
Result<T> parse_whole(TokenStream&&, F&&) = delete;  // trees refer to the tokens they were read from
template <typename T, typename F>
Result<T> parse_whole(const TokenStream& tokens, F&& parse) {
    ParseContext ctx;
    Result<T> out = [&]() -> Result<T> {
        ParseStream s(tokens, Span::call_site(), ctx);
        Result<T> r = parse(s);
        if (!r.ok()) return r;
        if (ctx.unread) return *ctx.unread;
        if (!s.is_empty()) return Error{"unexpected token", s.current_span()};
        return r;
    }();
    if (out.ok() && ctx.unread) return *ctx.unread;
    return out;
}

// Rust's keywords, reserved words and `_`: the words that are no identifier where the
// grammar asks for one with keywords rejected. A raw identifier (`r#type`) is not among them.
bool is_keyword(std::string_view word);

}  // namespace ombrel::syntax
