// Helpers for the syntax tests: lex source text, parse it whole, check round trips and
// error positions. A `$` in a source marks where an expected error stands.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "syntax/parser.h"
#include "token/lexer.h"
#include "token/token.h"

#include <deque>

namespace ombrel::syntax::testing {

struct Lexed {
    token::SourceMap map;
    TokenStream tokens;
    std::string marker_pos = "call-site";  // where `$` stood, as "line:column"
};

// `text` lexed at the call site, kept until the program ends: for trees that refer to the
// tokens they were parsed from and outlive the statement that lexed them.
inline const TokenStream& kept(std::string_view text) {
    static std::deque<TokenStream> store;
    auto r = token::lex_at_call_site(text);
    store.push_back(r.ok() ? std::move(r).value() : TokenStream{});
    return store.back();
}

inline Lexed lex_marked(std::string_view text) {
    Lexed l;
    std::string src(text);
    if (size_t at = src.find('$'); at != std::string::npos) {
        uint32_t line = 1, col = 1;
        for (size_t i = 0; i < at; ++i) {
            if (src[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        l.marker_pos = std::to_string(line) + ":" + std::to_string(col);
        src.erase(at, 1);
    }
    auto r = token::lex(src, l.map);
    EXPECT_TRUE(r.ok()) << "lexing failed: " << text;
    if (r.ok()) l.tokens = std::move(r).value();
    return l;
}

inline std::string pos(const token::SourceMap& map, Span span) {
    if (span.is_call_site()) return "call-site";
    token::LineColumn lc = map.position(span);
    return std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

// Token texts, spacing, delimiters and spans all equal.
inline bool same_tokens(const TokenStream& a, const TokenStream& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TokenTree& x = a[i];
        const TokenTree& y = b[i];
        if (x.kind != y.kind || x.span != y.span) return false;
        if (x.is_group()) {
            if (x.delimiter != y.delimiter || x.open != y.open || x.close != y.close) return false;
            if (!same_tokens(x.stream, y.stream)) return false;
        } else if (!token::text_equal(x, y)) {
            return false;
        }
    }
    return true;
}

using WholeParser = std::function<Result<Node>(const TokenStream&)>;

// Parses `source` whole and checks that printing gives back exactly its tokens.
inline void expect_round_trip(const WholeParser& parse, std::string_view source, NodeKind kind) {
    Lexed l = lex_marked(source);
    auto r = parse(l.tokens);
    ASSERT_TRUE(r.ok()) << source << "\n  error: " << r.error().message << " at " << pos(l.map, r.error().span);
    EXPECT_EQ(kind_name(r->kind), kind_name(kind)) << source << "\n" << dump(*r);
    EXPECT_TRUE(same_tokens(print(*r), l.tokens)) << source << "\n  printed: " << token::to_string(print(*r));
}

// Parses `source` (with its `$` marker) whole and expects the error `message` at the marker.
inline void expect_error(const WholeParser& parse, std::string_view source, std::string_view message) {
    Lexed l = lex_marked(source);
    auto r = parse(l.tokens);
    ASSERT_FALSE(r.ok()) << source << " parsed:\n" << dump(*r);
    EXPECT_EQ(r.error().message, message) << source;
    EXPECT_EQ(pos(l.map, r.error().span), l.marker_pos) << source << ": " << r.error().message;
}

inline Result<Node> parse_item_whole(const TokenStream& t) {
    return parse_whole<Node>(t, [](ParseStream& s) { return parse_item(s); });
}

}  // namespace ombrel::syntax::testing
