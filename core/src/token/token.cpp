/*
 * Builds, compares, joins, prints and re-spans token trees. The factories fill just the fields
 * their kind uses and leave the others at their defaults, so readers of a tree look at `kind`
 * first. Comparing and printing each rest on a pair of functions, one for a stream and one for a
 * tree, that call each other through a group's contents, so they recurse as deep as the groups
 * nest.
 */
#include "token/token.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace ombrel::token {

TokenTree TokenTree::ident(Text text, Span span) {
    TokenTree t;
    t.kind = TokenKind::Ident;
    t.text = std::move(text);
    t.span = span;
    return t;
}

TokenTree TokenTree::punct(char ch, Spacing spacing, Span span) {
    TokenTree t;
    t.kind = TokenKind::Punct;
    t.ch = ch;
    t.spacing = spacing;
    t.span = span;
    return t;
}

TokenTree TokenTree::literal(Text text, Span span) {
    TokenTree t;
    t.kind = TokenKind::Literal;
    t.text = std::move(text);
    t.span = span;
    return t;
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, Span span) {
    return group(delimiter, std::move(stream), span, span, span);
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, Span whole, Span open, Span close) {
    TokenTree t;
    t.kind = TokenKind::Group;
    t.delimiter = delimiter;
    t.stream = std::move(stream);
    t.span = whole;
    t.open = open;
    t.close = close;
    return t;
}

void TokenTree::copy_stream(const TokenStream& s) { stream = s; }

// The temporary takes the storage and frees it at the end of the statement. clear() would keep the
// capacity, while the destructor relies on data() being null afterwards.
void TokenTree::drop_stream() noexcept { TokenStream().swap(stream); }

// Leaves a group's contents alone; respan() is what descends into them.
void TokenTree::set_span(Span s) {
    span = s;
    if (kind == TokenKind::Group) {
        open = s;
        close = s;
    }
}

namespace {

// `kSpans` decides at compile time whether spans count: false for text_equal, true for
// exactly_equal. Declared early because the stream version below calls it.
template <bool kSpans>
bool equal(const TokenTree& a, const TokenTree& b);

template <bool kSpans>
bool equal(const TokenStream& a, const TokenStream& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!equal<kSpans>(a[i], b[i])) return false;
    }
    return true;
}

template <bool kSpans>
bool equal(const TokenTree& a, const TokenTree& b) {
    if (a.kind != b.kind) return false;
    if (kSpans && a.span != b.span) return false;
    switch (a.kind) {
        case TokenKind::Ident:
        case TokenKind::Literal:
            return a.text == b.text;
        case TokenKind::Punct:
            return a.ch == b.ch && a.spacing == b.spacing;
        case TokenKind::Group:
            if (kSpans && (a.open != b.open || a.close != b.close)) return false;
            return a.delimiter == b.delimiter && equal<kSpans>(a.stream, b.stream);
    }
    return false;
}

}  // namespace

bool text_equal(const TokenTree& a, const TokenTree& b) { return equal<false>(a, b); }
bool text_equal(const TokenStream& a, const TokenStream& b) { return equal<false>(a, b); }
bool exactly_equal(const TokenTree& a, const TokenTree& b) { return equal<true>(a, b); }

void append(TokenStream& to, const TokenStream& from) { to.insert(to.end(), from.begin(), from.end()); }

// Takes over the whole storage if `to` is empty; otherwise moves tree by tree and leaves `from`
// without elements.
void append(TokenStream& to, TokenStream&& from) {
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.reserve(to.size() + from.size());
    for (auto& t : from) to.push_back(std::move(t));
    from.clear();
}

namespace {

void write_tree(std::string& out, const TokenTree& t);

void write_stream(std::string& out, const TokenStream& s) {
    bool glue = true;  // no blank before the first token
    for (const auto& t : s) {
        if (!glue) out += ' ';
        write_tree(out, t);
        // Decides the blank before the next token, not this one: `a`, a joint `:`, an alone `:`
        // and `b` come out as `a :: b`.
        glue = t.kind == TokenKind::Punct && t.spacing == Spacing::Joint;
    }
}

void write_tree(std::string& out, const TokenTree& t) {
    switch (t.kind) {
        case TokenKind::Ident:
        case TokenKind::Literal:
            out += t.text;
            return;
        case TokenKind::Punct:
            out += t.ch;
            return;
        case TokenKind::Group: {
            // These stay empty for an invisible group, so its contents run on without any mark of
            // the grouping.
            const char* open = "";
            const char* close = "";
            switch (t.delimiter) {
                case Delimiter::Parenthesis: open = "("; close = ")"; break;
                case Delimiter::Brace: open = "{"; close = "}"; break;
                case Delimiter::Bracket: open = "["; close = "]"; break;
                case Delimiter::None: break;
            }
            out += open;
            write_stream(out, t.stream);
            out += close;
            return;
        }
    }
}

}  // namespace

std::string to_string(const TokenStream& s) {
    std::string out;
    write_stream(out, s);
    return out;
}

std::string to_string(const TokenTree& t) {
    std::string out;
    write_tree(out, t);
    return out;
}

void respan(TokenStream& s, Span span) {
    for (auto& t : s) {
        t.set_span(span);
        if (t.kind == TokenKind::Group && !t.stream.empty()) respan(t.stream, span);
    }
}

}  // namespace ombrel::token
