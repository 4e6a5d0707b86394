// Warning items for unrecognised arguments.
#include <gtest/gtest.h>

#include "attr/args.h"
#include "attr_test_util.h"
#include "token/literal.h"

namespace ombrel::attr::testing {
namespace {

using token::Delimiter;
using token::Span;
using token::Spacing;

// Turns unrecognised arguments into tokens that make the Rust compiler warn, and checks their
// shape, spans and escaping. warnings() returns one brace group at the call site, empty if there
// is nothing to report. Inside it, each input gives a `#[warn(deprecated)]` attribute and a block
// that declares a deprecated constant and then uses it, which sets off the lint with the note as
// its message. The item's tokens carry the input's span, so the warning points at that argument.
TEST(Warnings, NoneGivesEmptyBraceGroup) {
    InstrumentArgs a;
    token::TokenStream w = a.warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_TRUE(w[0].is_group(Delimiter::Brace));
    EXPECT_TRUE(w[0].stream.empty());
    EXPECT_TRUE(all_spans(w, Span::call_site()));
}

TEST(Warnings, OneItemPerInputAtItsSpan) {
    auto p = parse_args("foo, bar(1)");
    ASSERT_TRUE(p->result.ok());
    token::TokenStream w = p->result->warnings();
    ASSERT_EQ(w.size(), 1u);
    const token::TokenTree& group = w[0];
    EXPECT_TRUE(group.is_group(Delimiter::Brace));
    EXPECT_TRUE(group.span.is_call_site());
    EXPECT_TRUE(group.open.is_call_site());
    EXPECT_TRUE(group.close.is_call_site());
    // Three entries: `foo`, `bar`, `(1)`; two tokens (`#` and its bracket group) plus the block
    // per item.
    ASSERT_EQ(group.stream.size(), 9u);
    // The comma is no entry of its own, and `bar(1)` counts as two: `bar` in column 6 and its
    // parentheses in column 9.
    const char* positions[] = {"1:1", "1:6", "1:9"};
    for (size_t i = 0; i < 3; ++i) {
        // Item i covers tokens 3i up to, but not including, 3i + 3.
        token::TokenStream item(group.stream.begin() + 3 * i, group.stream.begin() + 3 * i + 3);
        ASSERT_FALSE(item.empty());
        Span at = item[0].span;
        EXPECT_EQ(pos(p->map, at), positions[i]);
        EXPECT_TRUE(all_spans(item, at)) << i;
        std::string note = "\"found unrecognized input, " + std::string(kUnrecognized) + "\"";
        EXPECT_EQ(text(item),
                  "# [warn (deprecated)] {# [deprecated (since = \"not actually deprecated\" , "
                  "note = " + note + ")] const OMBREL_INSTRUMENT_WARNING : () = () ; let _ = "
                  "OMBREL_INSTRUMENT_WARNING ;}")
            << i;
    }
}

TEST(Warnings, EveryPunctStandsAlone) {
    auto p = parse_args("foo");
    ASSERT_TRUE(p->result.ok());
    token::TokenStream w = p->result->warnings();
    // Walks the nested groups with a stack of pointers into w, which must stay unchanged
    // meanwhile.
    std::vector<const token::TokenTree*> stack;
    for (const auto& t : w) stack.push_back(&t);
    size_t puncts = 0;
    while (!stack.empty()) {
        const token::TokenTree* t = stack.back();
        stack.pop_back();
        if (t->is_punct()) {
            ++puncts;
            EXPECT_EQ(t->spacing, Spacing::Alone) << t->ch;
        }
        for (const auto& c : t->stream) stack.push_back(&c);
    }
    // One `#` before the block, one inside it, three marks in `since = .., note = ..`, then `:`,
    // `=`, `;` for the constant and `=`, `;` for the `let`.
    EXPECT_EQ(puncts, 10u);
}

TEST(Warnings, NoteIsEscapedStringLiteral) {
    InstrumentArgs a;
    // Quotes and a backslash would break the literal if they went in unescaped.
    a.unrecognized_inputs.push_back(Error{"a \"quoted\" `tick`, colon: back\\slash", Span{3}});
    token::TokenStream w = a.warnings();
    // # [..] { # [deprecated (.., note = LIT)] ... }
    const token::TokenTree& block = w[0].stream[2];
    const token::TokenTree& attr = block.stream[1];
    const token::TokenTree& args = attr.stream[1];
    // The note is the last argument, behind `since`.
    const token::TokenTree& lit = args.stream.back();
    ASSERT_TRUE(lit.is_literal());
    EXPECT_EQ(lit.span, Span{3});
    // Decoding the literal must give back the exact message, whatever escapes were used.
    std::optional<std::string> value = token::string_value(lit.text);
    ASSERT_TRUE(value.has_value()) << lit.text;
    EXPECT_EQ(*value, "found unrecognized input, a \"quoted\" `tick`, colon: back\\slash");
    EXPECT_TRUE(all_spans(w[0].stream, Span{3}));
    // A second call gives the same tokens.
    EXPECT_TRUE(token::text_equal(a.warnings(), w));
}

}  // namespace
}  // namespace ombrel::attr::testing
