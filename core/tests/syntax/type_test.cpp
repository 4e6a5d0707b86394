/*
 * Drives parse_type_whole over type sources and checks three things: the kind of the node that
 * comes out, the message and place of errors, and that deep nesting ends in an error. Good sources
 * go through expect_round_trip, which also compares the printed tokens with the lexed ones, spans
 * included, so a token dropped or moved fails even when the kind is right. Bad sources go through
 * expect_error, which cuts out the `$` before lexing and expects the error at that line and
 * column. The remaining tests lex first, or build the token stream by hand, and look at the result
 * directly.
 */
#include "syntax_test_util.h"

namespace ombrel::syntax {
namespace {

using testing::expect_error;
using testing::expect_round_trip;

TEST(TypeGrammar, Kinds) {
    struct Case {
        const char* source;
        // Kind of the outermost node only; what is nested inside is covered by the round trip.
        NodeKind kind;
    } cases[] = {
        {"u8", NodeKind::TypePath},
        {"::std::vec::Vec<u8>", NodeKind::TypePath},
        {"Vec<Vec<u8>>", NodeKind::TypePath},
        {"Vec::<u8>", NodeKind::TypePath},
        {"HashMap<&'a str, Box<dyn Fn(u8) -> u8 + Send + 'static>>", NodeKind::TypePath},
        {"Option<[u8; 4]>", NodeKind::TypePath},
        {"Foo<'a, T, 3, -1, { N + 1 }, true>", NodeKind::TypePath},
        {"Iter<Item = u8>", NodeKind::TypePath},
        {"Iter<Item: Debug + Clone>", NodeKind::TypePath},
        {"Lend<Item<'a> = &'a u8>", NodeKind::TypePath},
        {"<T as Trait>::Assoc", NodeKind::TypePath},
        {"<T>::Assoc<u8>", NodeKind::TypePath},
        {"<<T as A>::B as C>::D", NodeKind::TypePath},
        {"<F as FnOnce()>::Output", NodeKind::TypePath},
        {"Self", NodeKind::TypePath},
        {"self::a::B", NodeKind::TypePath},
        {"crate::r#type::T", NodeKind::TypePath},
        {"&u8", NodeKind::TypeRef},
        {"&'a mut [u8]", NodeKind::TypeRef},
        {"&&str", NodeKind::TypeRef},
        {"*const u8", NodeKind::TypePtr},
        {"*mut *mut ()", NodeKind::TypePtr},
        {"[u8]", NodeKind::TypeSlice},
        {"[u8; 4]", NodeKind::TypeArray},
        {"()", NodeKind::TypeTuple},
        {"(u8,)", NodeKind::TypeTuple},
        {"(u8, String)", NodeKind::TypeTuple},
        {"(u8)", NodeKind::TypeParen},
        {"fn()", NodeKind::TypeBareFn},
        {"for<'a> unsafe extern \"C\" fn(&'a u8, x: u8, _: u16) -> u8", NodeKind::TypeBareFn},
        {"unsafe extern \"C\" fn(*const u8, ...)", NodeKind::TypeBareFn},
        {"extern fn(#[attr] x: u8,)", NodeKind::TypeBareFn},
        {"impl Iterator<Item = String>", NodeKind::TypeImplTrait},
        {"impl Trait + use<'a, T, Self> + Send", NodeKind::TypeImplTrait},
        {"impl for<'a> Fn(&'a u8) + ?Sized", NodeKind::TypeImplTrait},
        {"impl ~const Tr + const Tr2 + async Fn()", NodeKind::TypeImplTrait},
        {"dyn Trait + Send", NodeKind::TypeTraitObject},
        {"dyn (Trait) + 'a", NodeKind::TypeTraitObject},
        {"dyn for<'a> Fn(&'a u8)", NodeKind::TypeTraitObject},
        {"Trait + Send", NodeKind::TypeTraitObject},
        {"?Sized + Send", NodeKind::TypeTraitObject},
        {"for<'a> Tr<'a>", NodeKind::TypeTraitObject},
        {"!", NodeKind::TypeNever},
        {"_", NodeKind::TypeInfer},
        {"m!(u8)", NodeKind::TypeMacro},
        {"a::m![]", NodeKind::TypeMacro},
    };
    // A fatal failure inside expect_round_trip leaves only that helper, so the loop still runs the
    // cases after it.
    for (const Case& c : cases) expect_round_trip(parse_type_whole, c.source, c.kind);
}

TEST(TypeGrammar, PlusBindsLooserThanReference) {
    // `&dyn A + B` is not `&(dyn A + B)`: the `+` is left over.
    testing::Lexed l = testing::lex_marked("&dyn A + B");
    EXPECT_FALSE(parse_type_whole(l.tokens).ok());
    testing::Lexed f = testing::lex_marked("fn() -> u8");
    auto fn = parse_type_whole(f.tokens);
    ASSERT_TRUE(fn.ok());
}

TEST(TypeGrammar, Errors) {
    // With no `$` the expected position is the call site: here and for the lone `fn` the input
    // ends before there is a token to point at.
    expect_error(parse_type_whole, "", "unexpected end of input, expected type");
    expect_error(parse_type_whole, "fn", "unexpected end of input, expected parentheses");
    // `fn $u8` is lexed as `fn u8` and the error has to stand at 1:4, the start of `u8`.
    expect_error(parse_type_whole, "fn $u8", "expected parentheses");
    expect_error(parse_type_whole, "Vec<u8 $u8>", "expected `,`");
    expect_error(parse_type_whole, "(u8 $u8)", "expected `,`");
    expect_error(parse_type_whole, "*$u8", "expected `const` or `mut`");
    expect_error(parse_type_whole, "[u8 $u8]", "unexpected token, expected `]`");
    // `u8` is already a complete type, so this is the error for tokens left over after it, placed
    // on the first of them.
    expect_error(parse_type_whole, "u8 $u8", "unexpected token");
    expect_error(parse_type_whole, "$struct", "expected type, found keyword `struct`");
}

TEST(TypeGrammar, InvisibleGroupIsTypeGroup) {
    using token::TokenTree;
    TokenStream inner = *token::lex_at_call_site("Vec<u8>");
    TokenStream ts = *token::lex_at_call_site("&");
    // An invisible group has no characters of its own in source text, so it is wrapped by hand
    // around the lexed `Vec<u8>`.
    ts.push_back(TokenTree::group(token::Delimiter::None, inner));
    auto r = parse_type_whole(ts);
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->kind, NodeKind::TypeRef);
    EXPECT_EQ(r->children.back().kind, NodeKind::TypeGroup);
    // Text equality ignores spans but compares delimiters, so the group has to be printed as a
    // group and not as its bare contents.
    EXPECT_TRUE(token::text_equal(print(*r), ts));
}

TEST(TypeGrammar, DeepNestingIsAnErrorNotACrash) {
    for (token::Delimiter d : {token::Delimiter::Parenthesis, token::Delimiter::Bracket, token::Delimiter::None}) {
        TokenStream ts = {token::TokenTree::ident("u8")};
        for (int i = 0; i < 2000; ++i) {  // destroying token trees recurses too
            token::TokenTree g = token::TokenTree::group(d, std::move(ts));
            // After the move the stream's content is not to be relied on; starting from an empty
            // one makes the new group its only token, one level deeper each round.
            ts = TokenStream{};
            ts.push_back(std::move(g));
        }
        auto r = parse_type_whole(ts);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "nesting too deep");
    }
    // None of these prefixes leaves a delimiter open, so the token stream stays flat and the depth
    // comes from the parser alone.
    for (const char* open : {"&", "Vec<", "*const ", "fn() -> ", "<", "impl Fn() -> "}) {
        std::string src;
        for (int i = 0; i < 10000; ++i) src += open;
        // `Vec<` and `<` are never closed, so the limit has to be met before the parser reaches
        // the end of the input.
        src += "u8";
        auto tokens = token::lex_at_call_site(src);
        ASSERT_TRUE(tokens.ok());
        auto r = parse_type_whole(*tokens);
        ASSERT_FALSE(r.ok()) << open;
        EXPECT_NE(r.error().message.find("nesting too deep"), std::string::npos) << r.error().message;
    }
}

}  // namespace
}  // namespace ombrel::syntax
