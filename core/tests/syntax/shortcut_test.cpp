// The grammar reads its commonest shapes directly (an attribute of a one-segment path and
// plain trees, an identifier alone as an expression or a type): these give the same trees
// and errors as the general grammar, at its edges too.
#include "syntax_test_util.h"

namespace ombrel::syntax {
namespace {

// Whether `text` begins with `prefix`, reported with both.
::testing::AssertionResult starts_with(const std::string& text, const std::string& prefix) {
    if (text.rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n" << text << "does not begin with\n" << prefix;
}

TEST(Shortcuts, AttributeContents) {
    struct Case {
        const char* source;
        const char* dump;  // the beginning of the item's dump
    } cases[] = {
        {"#[doc = \"x\"] fn f() {}",
         "ItemFn\n  Attribute\n    Token #\n    Group []\n      Path\n        PathSegment\n          Token doc\n"
         "      Token =\n      Token \"x\"\n  Visibility\n"},
        {"#[inline] #[cfg(test)] fn f() {}",
         "ItemFn\n  Attribute\n    Token #\n    Group []\n      Path\n        PathSegment\n          Token inline\n"
         "  Attribute\n    Token #\n    Group []\n      Path\n        PathSegment\n          Token cfg\n"
         "      Token (test)\n  Visibility\n"},
        // A `::` continues the path: the general grammar reads it.
        {"#[a::b = 1] fn f() {}",
         "ItemFn\n  Attribute\n    Token #\n    Group []\n      Path\n        PathSegment\n          Token a\n"
         "        Token :\n        Token :\n        PathSegment\n          Token b\n      Token =\n      Token 1\n"},
        {"fn f() { #![allow(x)] }",
         "ItemFn\n  Visibility\n  Signature\n    Token fn\n    Token f\n    Group ()\n  Block\n    Group {}\n"
         "      Attribute\n        Token #\n        Token !\n        Group []\n          Path\n"
         "            PathSegment\n              Token allow\n          Token (x)\n"},
    };
    for (const Case& c : cases) {
        const TokenStream& t = testing::kept(c.source);
        auto r = parse_item_fn_whole(t);
        ASSERT_TRUE(r.ok()) << c.source << ": " << r.error().message;
        EXPECT_TRUE(starts_with(dump(*r), c.dump)) << c.source;
    }
    // An invisible group among the contents is read through as the stream reads it.
    TokenStream t = testing::kept("#[doc = \"x\"] fn f() {}");
    TokenStream& body = t[1].stream;
    body[2] = TokenTree::group(Delimiter::None, {body[2]});
    auto r = parse_item_fn_whole(t);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(starts_with(dump(*r), cases[0].dump));
}

// `n` parentheses around `inner`.
TokenStream in_parens(TokenStream inner, int n) {
    for (int i = 0; i < n; ++i) {
        TokenStream outer;
        outer.push_back(TokenTree::group(Delimiter::Parenthesis, std::move(inner)));
        inner = std::move(outer);
    }
    return inner;
}

// A lone identifier reaches the nesting bound exactly where a longer path does.
TEST(Shortcuts, LoneIdentifierAtNestingBound) {
    bool accepted = false, refused = false;
    for (int n = kMaxDepth - 16; n <= kMaxDepth + 4; ++n) {
        TokenStream lone = in_parens(testing::kept("x"), n);
        TokenStream path = in_parens(testing::kept("x::y"), n);
        auto a = parse_expr_whole(lone);
        auto b = parse_expr_whole(path);
        ASSERT_EQ(a.ok(), b.ok()) << "expression in " << n << " parentheses";
        if (!a.ok()) { EXPECT_EQ(a.error().message, b.error().message) << n; }
        (a.ok() ? accepted : refused) = true;

        std::string refs;
        for (int i = 0; i < n; ++i) refs += "& ";
        const TokenStream& lone_ty = testing::kept(refs + "u8");
        const TokenStream& path_ty = testing::kept(refs + "a::B");
        auto c = parse_type_whole(lone_ty);
        auto d = parse_type_whole(path_ty);
        ASSERT_EQ(c.ok(), d.ok()) << "type after " << n << " `&`";
        if (!c.ok()) { EXPECT_EQ(c.error().message, d.error().message) << n; }
    }
    EXPECT_TRUE(accepted && refused) << "the range should straddle the bound";
}

// A `#` alone in an invisible group, its brackets after the group: the stream reads through the
// group, and the attribute comes out as it does without it (outer attributes of a statement,
// of an item, and an inner attribute).
TEST(Shortcuts, AttributeHashInInvisibleGroup) {
    const char* sources[] = {
        "fn f() { #[doc = \"x\"] let a = 1; }",
        "fn f() { #[inline] #[cfg(a::b)] fn g() {} }",
        "fn f() { #![allow(x)] }",
    };
    for (const char* src : sources) {
        const TokenStream& plain = testing::kept(src);
        auto expected = parse_item_fn_whole(plain);
        ASSERT_TRUE(expected.ok()) << src << ": " << expected.error().message;
        for (size_t k : {size_t{0}, size_t{2}}) {
            TokenStream t = plain;
            TokenStream& body = t[3].stream;
            if (k >= body.size() || !body[k].is_punct('#')) continue;
            body[k] = TokenTree::group(Delimiter::None, {body[k]});
            auto r = parse_item_fn_whole(t);
            ASSERT_TRUE(r.ok()) << src << " (tree " << k << " in a group): " << r.error().message;
            EXPECT_EQ(dump(*r), dump(*expected)) << src << " (tree " << k << " in a group)";
        }
    }
}

}  // namespace
}  // namespace ombrel::syntax
