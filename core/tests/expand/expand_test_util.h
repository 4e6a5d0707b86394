// Helpers for the expansion tests: run the entry or a generator on source text and compare
// the output with source text, or look up where a token stands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "attr/args.h"
#include "lib.h"
#include "syntax/parser.h"
#include "token/lexer.h"
#include "token/token.h"

namespace ombrel::expand::testing {

// The source-like text of `source` as lexed, to compare with generated tokens.
inline std::string text(std::string_view source) {
    Result<token::TokenStream> r = token::lex_at_call_site(source);
    EXPECT_TRUE(r.ok()) << source;
    return r.ok() ? token::to_string(r.value()) : std::string();
}

struct Expansion {
    token::SourceMap map;
    token::TokenStream out;
    std::string str() const { return token::to_string(out); }
    // "line:column" of a span, or "call-site".
    std::string pos(token::Span s) const {
        if (s.is_call_site()) return "call-site";
        token::LineColumn lc = map.position(s);
        return std::to_string(lc.line) + ":" + std::to_string(lc.column);
    }
};

// `#[instrument(args)] item` through the entry, both token streams lexed with positions
// (args on line 1, the item from line 2 on).
inline std::unique_ptr<Expansion> instrument(std::string_view args, std::string_view item) {
    auto e = std::make_unique<Expansion>();
    Result<token::TokenStream> a = token::lex(args, e->map);
    EXPECT_TRUE(a.ok()) << args;
    // The item starts on line 2, as if it followed the attribute.
    Result<token::TokenStream> i = token::lex("\n" + std::string(item), e->map);
    EXPECT_TRUE(i.ok()) << item;
    if (a.ok() && i.ok()) e->out = ombrel::instrument(std::move(a).value(), std::move(i).value());
    return e;
}

// Depth-first search for the n-th (0-based) token whose text is `t`.
inline const token::TokenTree* find_nth(const token::TokenStream& s, std::string_view t, int& n) {
    for (const token::TokenTree& tt : s) {
        bool match = tt.is_group() ? false : (tt.is_punct() ? std::string(1, tt.ch) == t : tt.text == t);
        if (match && n-- == 0) return &tt;
        if (tt.is_group())
            if (const token::TokenTree* r = find_nth(tt.stream, t, n)) return r;
    }
    return nullptr;
}
inline const token::TokenTree* find(const token::TokenStream& s, std::string_view t, int n = 0) {
    return find_nth(s, t, n);
}

}  // namespace ombrel::expand::testing
