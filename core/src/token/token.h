// Token-stream layer: the token trees the core receives from the bridge (or the lexer),
// works on and hands back. Tokens compare by text; spans are opaque handles that the
// producer of the tokens (the bridge's span table, or the lexer's SourceMap) resolves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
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

// The fixed fields of a token tree (see TokenTree), kept together so that a copy takes
// them as one block of plain bytes.
struct TokenFields {
    TokenKind kind = TokenKind::Punct;
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Delimiter delimiter = Delimiter::None;
    Span span;
    Span open;
    Span close;
};

static_assert(std::is_trivially_copyable_v<TokenFields> && sizeof(TokenFields) == 16);

// One token tree. Which fields are meaningful depends on `kind`:
//   Ident:   text (a raw identifier keeps its `r#`), span
//   Punct:   ch, spacing, span
//   Literal: text (the literal's source text, suffix included), span
//   Group:   delimiter, stream, span (whole group), open, close (the delimiters)
struct TokenTree : TokenFields {
    Text text;
    TokenStream stream;

    TokenTree() = default;
    // A leaf token (a stream without storage) is copied without the vector's copy
    // machinery: its fixed fields, the text (16 bytes, and a reference count for a long
    // text), and nothing else; only a group with contents copies its stream.
    TokenTree(const TokenTree& o) : TokenFields(o), text(o.text) {
        if (o.stream.data()) [[unlikely]]
            copy_stream(o.stream);
    }
    TokenTree(TokenTree&&) noexcept = default;
    TokenTree& operator=(const TokenTree&) = default;
    TokenTree& operator=(TokenTree&&) noexcept = default;
    // Most trees are leaves: a stream without storage is let go of without a call.
    ~TokenTree() {
        if (stream.data()) [[unlikely]]
            drop_stream();
        // The stream holds no storage now (a vector without any has no elements): its own
        // destructor has nothing left to do.
        if (stream.data() || !stream.empty()) __builtin_unreachable();
    }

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

private:
    void copy_stream(const TokenStream& s);
    // Destroys the stream's trees and frees its storage, leaving it without any.
    void drop_stream() noexcept;
};

// Copying a leaf token copies these bytes (and, for a text longer than 15 bytes, bumps a
// reference count).
static_assert(sizeof(TokenTree) <= 56);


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
