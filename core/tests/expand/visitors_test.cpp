// The renaming of identifiers inside custom field values: how the pairs chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand/expand.h"
#include "expand/visitors.h"
#include "expand_test_util.h"
#include "syntax/views.h"

namespace ombrel::expand {
namespace {

using token::Span;
using token::TokenTree;

// Pairs are written "shown>bound"; the bound identifier of pair k carries Span{100 + k}, so
// the result tells which pair was applied last.
TEST(IdentAndTypesRenamer, PairsApplyInOrderToTheIdentifierAsItStands) {
    struct Case {
        std::vector<std::string> pairs;
        const char* ident;
        const char* text;  // the identifier afterwards
        int last_pair;     // the pair whose bound identifier it is, or -1 when none applied
    };
    const Case cases[] = {
        // A later pair applies to the renamed identifier; an earlier one is not tried again.
        {{"a>b", "b>c"}, "a", "c", 1},
        {{"b>c", "a>b"}, "a", "b", 1},
        // No stop at the first match.
        {{"x>x", "x>x"}, "x", "x", 1},
        // Once renamed, the identifier no longer reads as its original text.
        {{"self>_self", "self>self"}, "self", "_self", 0},
        // Through a cycle.
        {{"a>b", "b>a", "a>c"}, "a", "c", 2},
        {{"a>b", "b>a", "a>c"}, "b", "c", 2},
        {{"a>b", "c>d"}, "c", "d", 1},
        {{"a>b"}, "z", "z", -1},
        {{}, "a", "a", -1},
    };
    for (const Case& c : cases) {
        std::vector<IdentAndTypesRenamer::IdentRename> pairs;
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            const std::string& p = c.pairs[k];
            size_t gt = p.find('>');
            pairs.emplace_back(TokenTree::ident(p.substr(0, gt), Span{50}),
                               TokenTree::ident(p.substr(gt + 1), Span{static_cast<uint32_t>(100 + k)}));
        }
        IdentAndTypesRenamer renamer;
        renamer.set_ident_renames(std::move(pairs));
        syntax::Node ident = syntax::Node::token(TokenTree::ident(c.ident, Span{7}));
        renamer.on_ident(ident);
        std::string label = std::string(c.ident) + " with " + std::to_string(c.pairs.size()) + " pairs";
        EXPECT_EQ(ident.tok().text, c.text) << label;
        EXPECT_EQ(ident.tok().span.id, c.last_pair < 0 ? 7u : 100u + c.last_pair) << label;
    }
}

// Through gen_span: a method's receiver beside an inner function's `_self` (both shown as
// `self`), and a name bound twice. Each case gives the field value `self.f(x)` as its two
// renamed identifiers with the positions they now carry.
TEST(IdentAndTypesRenamer, ParametersShownAlike) {
    struct Case {
        const char* item;
        bool with_receiver_type;
        const char* value;
    };
    const Case cases[] = {
        // `self` becomes `_self` by the first pair and then no longer reads `self`: the
        // receiver's pair after it does not apply.
        {"fn f(_self: &Foo, &self, x: u8) {}", true, "_self@1:6 x@1:26"},
        {"fn f(&self, _self: &Foo, x: u8) {}", true, "_self@1:13 x@1:26"},
        // A name bound twice: the later binding's pair applies last.
        {"fn f(&self, (x, x): (u8, u8)) {}", false, "self@1:6 x@1:17"},
    };
    for (const Case& c : cases) {
        token::SourceMap map;
        token::TokenStream item_tokens = token::lex(c.item, map).value();
        token::TokenStream receiver_tokens = token::lex_at_call_site("Foo").value();
        syntax::Node item = syntax::parse_item_fn_whole(item_tokens).value();
        syntax::Node receiver = syntax::parse_type_whole(receiver_tokens).value();
        attr::InstrumentArgs args =
            attr::parse_instrument_args(token::lex_at_call_site("fields(v = self.f(x))").value()).value();
        const syntax::Node* params = syntax::sig_view(*syntax::fn_view(item).sig).params;
        token::TokenStream out = gen_span(*params, c.with_receiver_type ? &receiver : nullptr, args,
                                          attr::Level::info(), {TokenTree::literal("\"f\"")});
        auto at = [&](const TokenTree& t) {
            token::LineColumn lc = map.position(t.span);
            return t.text + "@" + std::to_string(lc.line) + ":" + std::to_string(lc.column);
        };
        // `v` `=` receiver `.` `f` `(x)`
        const TokenTree* v = testing::find(out, "v");
        ASSERT_TRUE(v) << c.item;
        const TokenTree& call = v[5];
        ASSERT_TRUE(call.is_group(token::Delimiter::Parenthesis) && call.stream.size() == 1) << c.item;
        EXPECT_EQ(at(v[2]) + " " + at(call.stream[0]), c.value) << c.item;
    }
}

}  // namespace
}  // namespace ombrel::expand
