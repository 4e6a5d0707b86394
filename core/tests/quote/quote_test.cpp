/*
 * Tests how a Template, source text with `#name` placeholders, becomes a token stream, plus the
 * builder for string literals. Typically a test constructs a template, calls expand with a span
 * and a list of name-to-stream bindings, and inspects the tokens that come out. The template's own
 * tokens take the given span, while the streams put in for placeholders keep the spans they came
 * with.
 */
#include "quote/quote.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "token/lexer.h"

namespace ombrel::quote {
namespace {

using token::Delimiter;
using token::Spacing;

// A lexing failure is recorded without ending the test, and the caller goes on with an empty
// stream.
TokenStream lexed(std::string_view src, token::SourceMap& map) {
    Result<TokenStream> r = token::lex(src, map);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : TokenStream{};
}

// (source, expected spacing of each punctuation character in order: J joint, A alone)
TEST(Template, PunctuationSpacingFollowsTheTemplateForm) {
    struct Case {
        const char* src;
        const char* spacing;
    };
    // In this table `::`, `||` and `=>` give J for their first character and A for their last,
    // while `+=`, `->` and `..=` give A throughout. `:::` reads as `::` followed by a single `:`,
    // hence JAA.
    const Case cases[] = {
        {"::a::b", "JAJA"},
        {"a || b", "JA"},
        {"x => y", "JA"},
        {"move ||#b", "JA"},  // a placeholder right after `||` does not join it
        {"!#x", "A"},
        {"&#x", "A"},
        {"a += b; c -> d", "AAAAA"},
        {"::<T>", "JAAA"},
        {":::", "JAA"},
        {"a..=b", "AAA"},
    };
    for (const Case& c : cases) {
        Template t(c.src);
        std::string got;
        // Both names are bound to empty streams for the whole table, so a placeholder adds no
        // tokens, and a template that lacks one of the names still expands.
        for (const TokenTree& tt : t.expand(Span{7}, {{"b", {}}, {"x", {}}}))
            if (tt.is_punct()) got += tt.spacing == Spacing::Joint ? 'J' : 'A';
        EXPECT_EQ(got, c.spacing) << c.src;
    }
}

TEST(Template, OwnTokensTakeTheGivenSpanAndInterpolationsKeepTheirs) {
    token::SourceMap map;
    TokenStream value = lexed("a + (b)", map);
    Template t("let x = { #v };");
    TokenStream out = t.expand(Span{3}, {{"v", value}});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(token::to_string(out), token::to_string(token::lex_at_call_site("let x = { a + (b) };").value()));
    // Index 3 is left out because it is the brace group, whose own, opening and closing spans are
    // checked separately.
    for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(out[i].span, Span{3}) << i;
    const TokenTree& braces = out[3];
    ASSERT_TRUE(braces.is_group(Delimiter::Brace));
    EXPECT_EQ(braces.span, Span{3});
    EXPECT_EQ(braces.open, Span{3});
    EXPECT_EQ(braces.close, Span{3});
    ASSERT_EQ(braces.stream.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(token::text_equal(braces.stream[i], value[i]));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(braces.stream[i].span, value[i].span);
    EXPECT_FALSE(braces.stream[2].open.is_call_site());  // the interpolated group is untouched
}

TEST(Template, PlaceholdersRepeatAndEmptyStreamsPrintNothing) {
    TokenStream level = token::lex_at_call_site("L").value();
    Template t("f(#level, #level) #none;");
    EXPECT_EQ(t.names(), (std::vector<std::string>{"level", "none"}));
    // `#level` is used twice but listed once by names(), and `#none` leaves nothing between `)`
    // and `;`.
    EXPECT_EQ(token::to_string(t.expand(Span{}, {{"level", level}, {"none", {}}})), "f (L , L) ;");
}

TEST(Template, HashBeforeABracketIsAnAttribute) {
    TokenStream out = Template("#[allow(x)] #![y]").expand(Span{});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(out[0].is_punct('#'));
    EXPECT_TRUE(out[1].is_group(Delimiter::Bracket));
    EXPECT_TRUE(out[3].is_punct('!'));
    EXPECT_EQ(out[2].spacing, Spacing::Alone);
}

TEST(Template, ProgrammingErrorsThrow) {
    EXPECT_THROW(Template("let x = \"unterminated"), std::logic_error);
    EXPECT_THROW(Template("f(#x)").expand(Span{}), std::logic_error);
}

TEST(Template, CachedTemplateIsLexedOnce) {
    const Template* a = nullptr;
    // Both passes go through the same use of the macro, so equal addresses show that the second
    // pass got the object made by the first.
    for (int i = 0; i < 2; ++i) {
        const Template& t = OMBREL_TEMPLATE("x");
        if (a) {
            EXPECT_EQ(a, &t);
        }
        a = &t;
    }
}

TEST(Builders, StringLiteralEscapes) {
    TokenTree lit = string_literal("a\"b", Span{2});
    EXPECT_TRUE(lit.is_literal());
    EXPECT_EQ(lit.text, "\"a\\\"b\"");
    EXPECT_EQ(lit.span, Span{2});
}

}  // namespace
}  // namespace ombrel::quote
