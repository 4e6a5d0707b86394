/*
 * Checks the pattern grammar: the node kind each form gets and its round trip, what the view
 * helpers pick out of a parsed pattern, the errors, and the nesting bound. Each test parses
 * through parse_pat_whole, so a pattern has to use up its entire source.
 */
#include "syntax_test_util.h"

#include "syntax/views.h"

namespace ombrel::syntax {
namespace {

using testing::expect_error;
using testing::expect_round_trip;

// Near shapes are told apart by small marks: `(x)` is a PatParen, while `(x,)`, `()` and `(..)`
// are tuples. A lone `None` is a PatIdent, since syntax cannot tell a constant from a binding, but
// `Self` and `a::B` are paths. A leading `|` gives a PatOr even with one alternative.
TEST(PatGrammar, Kinds) {
    struct Case {
        const char* source;
        NodeKind kind;
    } cases[] = {
        {"x", NodeKind::PatIdent},
        {"None", NodeKind::PatIdent},
        {"r#type", NodeKind::PatIdent},
        {"ref mut x @ Some(_)", NodeKind::PatIdent},
        {"mut self", NodeKind::PatIdent},
        {"_", NodeKind::PatWild},
        {"..", NodeKind::PatRest},
        {"&x", NodeKind::PatRef},
        {"&mut (a, b)", NodeKind::PatRef},
        {"&&x", NodeKind::PatRef},
        {"box x", NodeKind::PatBox},
        {"(x)", NodeKind::PatParen},
        {"(x,)", NodeKind::PatTuple},
        {"()", NodeKind::PatTuple},
        {"(..)", NodeKind::PatTuple},
        {"(a, .., b)", NodeKind::PatTuple},
        {"[a, b @ .., c]", NodeKind::PatSlice},
        {"Some(x)", NodeKind::PatTupleStruct},
        {"Self(a, b)", NodeKind::PatTupleStruct},
        {"a::B(x, ..)", NodeKind::PatTupleStruct},
        {"<T as Tr>::C(x)", NodeKind::PatTupleStruct},
        {"Point { x, y: py, ref mut z, box w, 0: t, .. }", NodeKind::PatStruct},
        {"S { #[cfg(x)] a, #[cfg(y)] .. }", NodeKind::PatStruct},
        {"S {}", NodeKind::PatStruct},
        {"a::B", NodeKind::PatPath},
        {"Self", NodeKind::PatPath},
        {"::a::B::<u8>", NodeKind::PatPath},
        {"1", NodeKind::PatLit},
        {"-1", NodeKind::PatLit},
        {"\"s\"", NodeKind::PatLit},
        {"true", NodeKind::PatLit},
        {"1..=5", NodeKind::PatRange},
        {"'a'..='z'", NodeKind::PatRange},
        {"-5..0", NodeKind::PatRange},
        {"1..", NodeKind::PatRange},
        {"..=5", NodeKind::PatRange},
        {"..5", NodeKind::PatRange},
        {"A..=B", NodeKind::PatRange},
        {"a::MIN..=a::MAX", NodeKind::PatRange},
        {"0...9", NodeKind::PatRange},
        {"const { 1 }..=5", NodeKind::PatRange},
        {"const { N }", NodeKind::PatConst},
        {"m!(x)", NodeKind::PatMacro},
        {"A | B", NodeKind::PatOr},
        {"| A", NodeKind::PatOr},
        {"| Some(1 | 2) | None", NodeKind::PatOr},
    };
    for (const Case& c : cases) expect_round_trip(parse_pat_whole, c.source, c.kind);
}

TEST(PatGrammar, Views) {
    auto r = parse_pat_whole(testing::kept("ref mut x @ (a, b)"));
    ASSERT_TRUE(r.ok());
    // The assertion guards the dereference that follows. The name is found behind `ref mut`, and
    // the subpattern after `@` does not disturb it.
    ASSERT_NE(pat_ident_name(*r), nullptr);
    EXPECT_EQ(pat_ident_name(*r)->tok().text, "x");
    auto s = parse_pat_whole(testing::kept("P { x, y: (a, b), .. }"));
    ASSERT_TRUE(s.ok());
    auto elems = pat_elements(*s);
    // There are three entries between the braces but two elements: `..` is left out, and `y: (a,
    // b)` yields its pattern rather than the field.
    ASSERT_EQ(elems.size(), 2u);
    EXPECT_EQ(elems[0]->kind, NodeKind::PatIdent);
    EXPECT_EQ(elems[1]->kind, NodeKind::PatTuple);
    EXPECT_EQ(pat_elements(*elems[1]).size(), 2u);
}

// A missing comma is reported at the element that should have followed it, in tuples and struct
// patterns alike.
TEST(PatGrammar, Errors) {
    expect_error(parse_pat_whole, "(a $b)", "expected `,`");
    expect_error(parse_pat_whole, "$fn", "expected pattern, found keyword `fn`");
    expect_error(parse_pat_whole, "", "unexpected end of input, expected pattern");
    expect_error(parse_pat_whole, "S { a $b }", "expected `,`");
}

TEST(PatGrammar, DeepNestingIsAnErrorNotACrash) {
    // Deeper than the lexer's own bound: groups are built directly.
    for (token::Delimiter d : {token::Delimiter::Parenthesis, token::Delimiter::Bracket, token::Delimiter::None}) {
        TokenStream ts = {token::TokenTree::ident("x")};
        for (int i = 0; i < 2000; ++i) {  // destroying token trees recurses too
            // Each pass wraps the stream so far in one more group, so `ts` holds a single tree,
            // one level deeper than before.
            TokenTree g = token::TokenTree::group(d, std::move(ts));
            // The stream was moved from, so it is reset before the push to hold the new group and
            // nothing else.
            ts = TokenStream{};
            ts.push_back(std::move(g));
        }
        auto r = parse_pat_whole(ts);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "nesting too deep");
    }
    for (const char* open : {"&", "box ", "&mut "}) {
        std::string src;
        // These prefixes put no groups around the operand, so the token list stays flat and the
        // depth arises only as the parser descends, once per prefix.
        for (int i = 0; i < 10000; ++i) src += open;
        auto r = parse_pat_whole(testing::kept(src + "x"));
        ASSERT_FALSE(r.ok()) << open;
        EXPECT_EQ(r.error().message, "nesting too deep");
    }
}

}  // namespace
}  // namespace ombrel::syntax
