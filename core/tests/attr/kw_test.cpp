// The contextual keywords: the keyword test, display texts, parse and its errors.
#include <gtest/gtest.h>

#include <optional>

#include "attr/kw.h"
#include "attr_test_util.h"

namespace ombrel::attr::testing {
namespace {

using token::Delimiter;
using token::Span;
using token::TokenTree;

// Lexed text and a top-level parse stream over it.
struct Lexed {
    // Has to stay ahead of toks: members are built in declaration order, and toks is lexed through
    // this map.
    token::SourceMap map;
    token::TokenStream toks;
    syntax::ParseContext ctx;
    // Filled in the constructor body, once the tokens and the context it is given exist; from then
    // on it holds a stream, so tests dereference it unchecked.
    std::optional<syntax::ParseStream> s;
    explicit Lexed(std::string_view src) : toks(lex_or_fail(src, map)) {
        s.emplace(toks, Span::call_site(), ctx);
    }
};

template <typename K>
bool peek_on(std::string_view src) {
    Lexed l(src);
    return K::peek(*l.s);
}

// The backquotes are part of the text, which lets it go into messages as it is: "expected
// `level`".
TEST(Keywords, DisplayTexts) {
    EXPECT_EQ(kw::name::display(), "`name`");
    EXPECT_EQ(kw::target::display(), "`target`");
    EXPECT_EQ(kw::parent::display(), "`parent`");
    EXPECT_EQ(kw::follows_from::display(), "`follows_from`");
    EXPECT_EQ(kw::level::display(), "`level`");
    EXPECT_EQ(kw::skip::display(), "`skip`");
    EXPECT_EQ(kw::skip_all::display(), "`skip_all`");
    EXPECT_EQ(kw::fields::display(), "`fields`");
    EXPECT_EQ(kw::err::display(), "`err`");
    EXPECT_EQ(kw::ret::display(), "`ret`");
}

// Neither a longer word nor a shared prefix matches: `skip` is not seen in `skip_all`, nor `level`
// in `levels`. Case counts, and a raw identifier, a string, a lifetime or a visible parenthesis in
// front is no match.
TEST(Keywords, PeekComparesTheWholeIdentifier) {
    EXPECT_TRUE(peek_on<kw::skip_all>("skip_all"));
    EXPECT_FALSE(peek_on<kw::skip>("skip_all"));
    EXPECT_TRUE(peek_on<kw::skip>("skip(a)"));
    EXPECT_TRUE(peek_on<kw::name>("name = x"));
    EXPECT_FALSE(peek_on<kw::name>("r#name"));
    EXPECT_FALSE(peek_on<kw::name>("Name"));
    EXPECT_FALSE(peek_on<kw::name>("\"name\""));
    EXPECT_FALSE(peek_on<kw::name>("'name"));
    EXPECT_FALSE(peek_on<kw::name>("(name)"));
    EXPECT_FALSE(peek_on<kw::name>(""));
    EXPECT_TRUE(peek_on<kw::follows_from>("follows_from"));
    EXPECT_FALSE(peek_on<kw::level>("levels"));
}

TEST(Keywords, PeekLooksThroughInvisibleGroups) {
    // Spans 7 and 8 are picked by hand to tell the two identifiers apart. `err` sits two None
    // groups deep, behind an empty one that has to be skipped.
    token::TokenStream toks = {
        TokenTree::group(Delimiter::None, {}),
        TokenTree::group(Delimiter::None,
                         {TokenTree::group(Delimiter::None, {TokenTree::ident("err", Span{7})})}),
        TokenTree::ident("x", Span{8}),
    };
    syntax::ParseContext ctx;
    syntax::ParseStream s(toks, Span::call_site(), ctx);
    EXPECT_TRUE(kw::err::peek(s));
    Result<kw::err> k = kw::err::parse(s);
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(k->keyword_span, Span{7});
    // After the keyword the stream must have left both groups, so that `x` is next.
    ASSERT_NE(s.peek(), nullptr);
    EXPECT_TRUE(s.peek()->is_ident("x"));
}

TEST(Keywords, ParseConsumesOneIdentifier) {
    Lexed l("level = 3");
    Result<kw::level> k = kw::level::parse(*l.s);
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(pos(l.map, k->keyword_span), "1:1");
    ASSERT_NE(l.s->peek(), nullptr);
    EXPECT_TRUE(l.s->peek()->is_punct('='));
}

TEST(Keywords, ParseErrors) {
    Lexed l("(a) ()");
    syntax::ParseStream& s = *l.s;

    // A failed parse reports the token it met, here the parenthesis in column 1, and leaves it in
    // the stream.
    Result<kw::level> at_group = kw::level::parse(s);
    ASSERT_FALSE(at_group.ok());
    EXPECT_EQ(at_group.error().message, "expected `level`");
    EXPECT_EQ(pos(l.map, at_group.error().span), "1:1");
    ASSERT_NE(s.peek(), nullptr);  // nothing consumed
    EXPECT_TRUE(s.peek()->is_group(Delimiter::Parenthesis));

    // Steps over `(a)` so that parens() opens the empty `()`. The end of a group is reported at
    // its closing delimiter, column 6 here.
    s.next();
    Result<syntax::ParseStream> inner = s.parens();
    ASSERT_TRUE(inner.ok());
    Result<kw::level> at_end = kw::level::parse(inner.value());
    ASSERT_FALSE(at_end.ok());
    EXPECT_EQ(at_end.error().message, "unexpected end of input, expected `level`");
    EXPECT_EQ(pos(l.map, at_end.error().span), "1:6");

    // Without an enclosing group the end error falls back to the span given to the stream, the
    // call site.
    Lexed none("");
    Result<kw::ret> at_top_end = kw::ret::parse(*none.s);
    ASSERT_FALSE(at_top_end.ok());
    EXPECT_EQ(at_top_end.error().message, "unexpected end of input, expected `ret`");
    EXPECT_TRUE(at_top_end.error().span.is_call_site());
}

}  // namespace
}  // namespace ombrel::attr::testing
