// Token-stream layer: the token trees the core receives from the bridge (or the lexer),
// works on and hands back. Tokens compare by text; spans are opaque handles that the
// producer of the tokens (the bridge's span table, or the lexer's SourceMap) resolves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "token/text_value.h"

namespace ombrel::token {

// An opaque source position. Id 0 is the call site of the macro; every other id indexes
// the producer's table. The core never invents a span: it copies the ones it received.
struct Span {
    uint32_t id = 0;
    static constexpr Span call_site() { return Span{0}; }
    constexpr bool is_call_site() const { return id == 0; }
    friend constexpr bool operator==(Span, Span) = default;
};

enum class Spacing : uint8_t { Alone, Joint };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };

struct TokenTree;
using TokenStream = std::vector<TokenTree>;

// The contents of a group: a TokenStream behind one owning pointer, null while empty, so a
// leaf token carries 8 bytes for it and never allocates. Copies are deep. Reads like the
// vector; `vec()` gives the vector itself (creating it), and a const GroupStream converts to
// `const TokenStream&` (a shared empty stream while null).
class GroupStream {
public:
    using value_type = TokenTree;
    using iterator = TokenStream::iterator;
    using const_iterator = TokenStream::const_iterator;

    GroupStream() noexcept = default;
    GroupStream(TokenStream&& s);
    GroupStream(const TokenStream& s);
    GroupStream(const GroupStream& o);
    GroupStream(GroupStream&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GroupStream& operator=(const GroupStream& o);
    GroupStream& operator=(GroupStream&& o) noexcept;
    GroupStream& operator=(TokenStream&& s);
    GroupStream& operator=(const TokenStream& s);
    ~GroupStream();

    size_t size() const noexcept;
    bool empty() const noexcept;
    const TokenTree* data() const noexcept;
    TokenTree* data() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    iterator begin() noexcept;
    iterator end() noexcept;
    const TokenTree& operator[](size_t i) const noexcept;
    TokenTree& operator[](size_t i) noexcept;
    const TokenTree& front() const noexcept;
    const TokenTree& back() const noexcept;
    TokenTree& front() noexcept;
    TokenTree& back() noexcept;

    void push_back(const TokenTree& t);
    void push_back(TokenTree&& t);
    template <class... A>
    TokenTree& emplace_back(A&&... a);
    template <class... A>
    iterator insert(const_iterator pos, A&&... a);
    void clear() noexcept;
    void reserve(size_t n);

    operator const TokenStream&() const noexcept { return get(); }
    const TokenStream& get() const noexcept;
    // The vector itself, created empty if there was none.
    TokenStream& vec();
    // Moves the contents out, leaving this empty.
    TokenStream take() noexcept;

private:
    static const TokenStream& empty_stream() noexcept;
    // Out of line, so that copying and dropping a leaf token inline to a test or two. The
    // TokenStream objects come from a small per-thread cache: the printer makes and drops one
    // per group.
    static TokenStream* make();
    static TokenStream* make(const TokenStream& s);
    static TokenStream* make(TokenStream&& s);
    static void destroy_stream(TokenStream* p) noexcept;
    static void destroy(TokenStream* p) noexcept {
        if (p) destroy_stream(p);
    }
    TokenStream* p_ = nullptr;
};

// One token tree. Which fields are meaningful depends on `kind`:
//   Ident:   text (a raw identifier keeps its `r#`), span
//   Punct:   ch, spacing, span
//   Literal: text (the literal's source text, suffix included), span
//   Group:   delimiter, stream, span (whole group), open, close (the delimiters)
struct TokenTree {
    TokenKind kind = TokenKind::Punct;
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Delimiter delimiter = Delimiter::None;
    Span span;
    Span open;
    Span close;
    Text text;
    GroupStream stream;

    static TokenTree ident(Text text, Span span = Span::call_site());
    static TokenTree punct(char ch, Spacing spacing, Span span = Span::call_site());
    static TokenTree literal(Text text, Span span = Span::call_site());
    // A group whose delimiters and whole span are all `span`.
    static TokenTree group(Delimiter delimiter, TokenStream stream, Span span = Span::call_site());
    static TokenTree group(Delimiter delimiter, TokenStream stream, Span whole, Span open, Span close);

    bool is_ident() const { return kind == TokenKind::Ident; }
    bool is_ident(std::string_view t) const { return kind == TokenKind::Ident && text == t; }
    bool is_punct() const { return kind == TokenKind::Punct; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && ch == c; }
    bool is_literal() const { return kind == TokenKind::Literal; }
    bool is_group() const { return kind == TokenKind::Group; }
    bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter == d; }

    // Where a diagnostic about this token stands: a group is represented by its opening
    // delimiter, every other token by its own span.
    Span diagnostic_span() const { return kind == TokenKind::Group ? open : span; }
    // Gives the token (for a group: its whole span and both delimiters) the span `s`.
    void set_span(Span s);
};

// Copying a leaf token copies these bytes (and, for a text longer than 15 bytes, bumps a
// reference count).
static_assert(sizeof(TokenTree) <= 40);

inline const TokenStream& GroupStream::empty_stream() noexcept {
    static const TokenStream kEmpty;
    return kEmpty;
}

inline GroupStream::GroupStream(TokenStream&& s) : p_(s.capacity() == 0 ? nullptr : make(std::move(s))) {}
inline GroupStream::GroupStream(const TokenStream& s) : p_(s.empty() ? nullptr : make(s)) {}
inline GroupStream::GroupStream(const GroupStream& o) : p_(o.empty() ? nullptr : make(*o.p_)) {}
inline GroupStream::~GroupStream() { destroy(p_); }

inline GroupStream& GroupStream::operator=(const GroupStream& o) {
    if (this != &o) *this = o.get();
    return *this;
}
inline GroupStream& GroupStream::operator=(GroupStream&& o) noexcept {
    if (this != &o) {
        destroy(p_);
        p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
}
inline GroupStream& GroupStream::operator=(TokenStream&& s) {
    if (p_) {
        *p_ = std::move(s);
    } else if (s.capacity() != 0) {
        p_ = make(std::move(s));
    }
    return *this;
}
inline GroupStream& GroupStream::operator=(const TokenStream& s) {
    if (p_) {
        *p_ = s;
    } else if (!s.empty()) {
        p_ = make(s);
    }
    return *this;
}

inline const TokenStream& GroupStream::get() const noexcept { return p_ ? *p_ : empty_stream(); }
inline TokenStream& GroupStream::vec() {
    if (!p_) p_ = make();
    return *p_;
}
inline TokenStream GroupStream::take() noexcept {
    TokenStream out;
    if (p_) out.swap(*p_);
    return out;
}

inline size_t GroupStream::size() const noexcept { return p_ ? p_->size() : 0; }
inline bool GroupStream::empty() const noexcept { return !p_ || p_->empty(); }
inline const TokenTree* GroupStream::data() const noexcept { return p_ ? p_->data() : nullptr; }
inline TokenTree* GroupStream::data() noexcept { return p_ ? p_->data() : nullptr; }
inline GroupStream::const_iterator GroupStream::begin() const noexcept { return get().begin(); }
inline GroupStream::const_iterator GroupStream::end() const noexcept { return get().end(); }
inline GroupStream::iterator GroupStream::begin() noexcept { return p_ ? p_->begin() : iterator(); }
inline GroupStream::iterator GroupStream::end() noexcept { return p_ ? p_->end() : iterator(); }
inline const TokenTree& GroupStream::operator[](size_t i) const noexcept { return (*p_)[i]; }
inline TokenTree& GroupStream::operator[](size_t i) noexcept { return (*p_)[i]; }
inline const TokenTree& GroupStream::front() const noexcept { return p_->front(); }
inline const TokenTree& GroupStream::back() const noexcept { return p_->back(); }
inline TokenTree& GroupStream::front() noexcept { return p_->front(); }
inline TokenTree& GroupStream::back() noexcept { return p_->back(); }

inline void GroupStream::push_back(const TokenTree& t) { vec().push_back(t); }
inline void GroupStream::push_back(TokenTree&& t) { vec().push_back(std::move(t)); }
template <class... A>
TokenTree& GroupStream::emplace_back(A&&... a) {
    return vec().emplace_back(std::forward<A>(a)...);
}
template <class... A>
GroupStream::iterator GroupStream::insert(const_iterator pos, A&&... a) {
    if (!p_) {
        // Only the end of an empty stream (a default const_iterator) can be given here.
        p_ = make();
        return p_->insert(p_->cend(), std::forward<A>(a)...);
    }
    return p_->insert(pos, std::forward<A>(a)...);
}
inline void GroupStream::clear() noexcept {
    if (p_) p_->clear();
}
inline void GroupStream::reserve(size_t n) {
    if (n != 0) vec().reserve(n);
}

// Text equality of two trees or streams: kinds, texts, punctuation characters, spacing and
// delimiters are compared, spans are ignored.
bool text_equal(const TokenTree& a, const TokenTree& b);
bool text_equal(const TokenStream& a, const TokenStream& b);
// text_equal, and every span (each token's, each group's and its delimiters') equal too.
bool exactly_equal(const TokenTree& a, const TokenTree& b);

// Appends every tree of `from` to `to`.
void append(TokenStream& to, const TokenStream& from);
void append(TokenStream& to, TokenStream&& from);

// Source-like text of a stream: tokens separated by one blank, a joint punctuation character
// followed directly by the next token, groups written with their delimiters (an invisible
// group as its contents). For tools, tests and messages; never parsed by rustc.
std::string to_string(const TokenStream& s);
std::string to_string(const TokenTree& t);

// Sets every span in `s` (recursively, group delimiters included) to `span`.
void respan(TokenStream& s, Span span);

}  // namespace ombrel::token
