// Which names a parameter records, and whether by value or through the debug wrapper.
#include <gtest/gtest.h>

#include "expand/params.h"
#include "syntax/parser.h"
#include "token/lexer.h"

namespace ombrel::expand {
namespace {

// Parses all of `src` as a type or a pattern, depending on the parser passed in. A failure is
// recorded with the source text and yields an empty node, so the remaining rows of a table still
// run.
syntax::Node parse_with(std::string_view src, Result<syntax::Node> (*parse)(syntax::WholeInput)) {
    Result<token::TokenStream> t = token::lex_at_call_site(src);
    EXPECT_TRUE(t.ok()) << src;
    token::TokenStream tokens = t.ok() ? t.value() : token::TokenStream{};
    Result<syntax::Node> n = parse(tokens);
    EXPECT_TRUE(n.ok()) << src << ": " << (n.ok() ? "" : n.error().message);
    if (!n.ok()) return syntax::Node{};
    n->own_tokens();  // the node outlives `tokens`
    return std::move(n).value();
}

TEST(RecordType, FromTheLastSegmentThroughReferences) {
    // Only the name of the last path segment counts, after any references are peeled off:
    // `my_mod::String` is recorded by value though it may be another type, and `Wrapping<Vec<u8>>`
    // ignores its argument. Matching is case-sensitive, so `string` and `Bool` fall back to debug,
    // as does `char`. Pointers and parentheses aren't looked through, which is why `(u64)` differs
    // from `u64`.
    const std::pair<const char*, RecordType> cases[] = {
        {"u64", RecordType::ByValue},
        {"&str", RecordType::ByValue},
        {"&&mut String", RecordType::ByValue},
        {"std::num::NonZeroU8", RecordType::ByValue},
        {"core::num::NonZeroUsize", RecordType::ByValue},
        {"Wrapping<Vec<u8>>", RecordType::ByValue},
        {"my_mod::String", RecordType::ByValue},
        {"<T as Tr>::u8", RecordType::ByValue},
        {"Vec<u8>", RecordType::ByDebug},
        {"Option<u32>", RecordType::ByDebug},
        {"Box<str>", RecordType::ByDebug},
        {"string", RecordType::ByDebug},
        {"Bool", RecordType::ByDebug},
        {"char", RecordType::ByDebug},
        {"(u8, u8)", RecordType::ByDebug},
        {"[u8; 4]", RecordType::ByDebug},
        {"*const u8", RecordType::ByDebug},
        {"(u64)", RecordType::ByDebug},
        {"impl Display", RecordType::ByDebug},
        {"dyn Display", RecordType::ByDebug},
        {"fn() -> u8", RecordType::ByDebug},
    };
    for (const auto& [src, expected] : cases)
        EXPECT_EQ(RecordType::parse_from_ty(parse_with(src, syntax::parse_type_whole)), expected) << src;
}

// Renders the result as `name:v` or `name:d` in the order found, so a row can check names, order
// and mode at once. `top` is the mode for the parameter as a whole.
std::string names(std::string_view pat, RecordType top) {
    std::string out;
    for (const auto& [ident, rt] : param_names(parse_with(pat, syntax::parse_pat_whole), top)) {
        if (!out.empty()) out += " ";
        out += ident.text + (rt == RecordType::ByValue ? ":v" : ":d");
    }
    return out;
}

TEST(ParamNames, WalksIdentifierReferenceStructAndTuplePatterns) {
    // Plain, `ref`, `mut` and reference patterns pass the given mode on. Inside a tuple or struct
    // it drops to debug, since the mode describes the whole and not its parts. `y: py` records the
    // binding `py`, not the field. `whole @ (a, b)` yields only `whole`, and pattern kinds that
    // aren't walked yield nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"x", "x:v"},
        {"mut x", "x:v"},
        {"ref x", "x:v"},
        {"ref mut x", "x:v"},
        {"&x", "x:v"},
        {"&mut &x", "x:v"},
        {"(a, b)", "a:d b:d"},
        {"&(a, b)", "a:d b:d"},
        {"Point { x, y: py, .. }", "x:d py:d"},
        {"Pair(a, (b, c))", "a:d b:d c:d"},
        {"(a, .., b)", "a:d b:d"},
        {"whole @ (a, b)", "whole:v"},
        {"_", ""},
        {"[a, b]", ""},
        {"(x)", ""},
        {"A | B", ""},
        {"1..=2", ""},
        {"r#type", "r#type:v"},
    };
    for (const auto& [src, expected] : cases) EXPECT_EQ(names(src, RecordType::ByValue), expected) << src;
    // Debug stays debug on the way down; nothing raises it to by-value.
    EXPECT_EQ(names("&x", RecordType::ByDebug), "x:d");
}

TEST(ParamNames, IdentifiersKeepTheirSpans) {
    token::SourceMap map;
    Result<token::TokenStream> t = token::lex("S { a: (b, c) }", map);
    ASSERT_TRUE(t.ok());
    Result<syntax::Node> pat = syntax::parse_pat_whole(t.value());
    ASSERT_TRUE(pat.ok());
    auto got = param_names(pat.value(), RecordType::ByValue);
    ASSERT_EQ(got.size(), 2u);
    // In `S { a: (b, c) }` the binding `b` is at column 9 and `c` at column 12, so each name
    // points at its own token and not at the pattern around it.
    EXPECT_EQ(map.position(got[0].first.span).column, 9u);
    EXPECT_EQ(map.position(got[1].first.span).column, 12u);
}

}  // namespace
}  // namespace ombrel::expand
