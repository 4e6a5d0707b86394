// Printing trees the parser does not build: nesting deeper than the printer's own stack, in
// non-final children, with groups on the way, and streams that already hold trees or room.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "syntax/node.h"
#include "token/token.h"

namespace ombrel::syntax {
namespace {

using token::Spacing;

// The printing rule written plainly, to compare with.
void reference_print(const Node& n, TokenStream& out) {
    switch (n.kind) {
        case NodeKind::Token: out.push_back(n.tok()); return;
        case NodeKind::Group: {
            const TokenTree& g = n.tok();
            TokenStream contents;
            for (const Node& c : n.children) reference_print(c, contents);
            out.push_back(TokenTree::group(g.delimiter, std::move(contents), g.span, g.open, g.close));
            return;
        }
        default:
            for (const Node& c : n.children) reference_print(c, out);
    }
}

bool same_streams(const TokenStream& a, const TokenStream& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!token::exactly_equal(a[i], b[i])) return false;
    return true;
}

// `depth` levels, each [inner, `x<level>`, `;`]; every third level is a bracket group
// (with its own spans), every fifth has an empty group after the inner one.
Node nested(size_t depth, std::deque<TokenTree>& groups) {
    Node inner = Node::token(TokenTree::literal("\"a text longer than fifteen bytes\"", Span{7}));
    for (size_t i = 1; i <= depth; ++i) {
        Nodes children;
        children.push_back(std::move(inner));
        if (i % 5 == 0) {
            groups.push_back(TokenTree::group(Delimiter::Parenthesis, {}, Span{1000 + static_cast<uint32_t>(i)}));
            children.push_back(Node::group(groups.back(), {}));
        }
        children.push_back(Node::token(TokenTree::ident("x" + std::to_string(i), Span{static_cast<uint32_t>(i)})));
        children.push_back(Node::token(TokenTree::punct(';', i % 2 ? Spacing::Joint : Spacing::Alone)));
        if (i % 3 == 0) {
            groups.push_back(TokenTree::group(Delimiter::Bracket, {}, Span{static_cast<uint32_t>(i)},
                                              Span{static_cast<uint32_t>(i) + 1}, Span{static_cast<uint32_t>(i) + 2}));
            inner = Node::group(groups.back(), std::move(children));
        } else {
            inner = Node::make(NodeKind::Path, std::move(children));
        }
    }
    return inner;
}

TEST(Print, DeepTreesMatchThePlainRule) {
    for (size_t depth : {1, 2, 63, 64, 65, 200, 500}) {
        std::deque<TokenTree> groups;
        Node tree = nested(depth, groups);
        TokenStream expected;
        reference_print(tree, expected);

        EXPECT_TRUE(same_streams(print(tree), expected)) << "depth " << depth;

        // Into a stream that holds a tree already, and into one with room to spare.
        TokenStream after{TokenTree::ident("first")};
        print(tree, after);
        ASSERT_EQ(after.size(), expected.size() + 1);
        EXPECT_TRUE(after.front().is_ident("first"));
        EXPECT_TRUE(same_streams(TokenStream(after.begin() + 1, after.end()), expected)) << "depth " << depth;

        TokenStream roomy;
        roomy.reserve(3);
        print(tree.children, roomy);
        TokenStream expected_children;
        for (const Node& c : tree.children) reference_print(c, expected_children);
        EXPECT_TRUE(same_streams(roomy, expected_children)) << "depth " << depth;
    }
}

TEST(Print, CopiedTokensKeepTheirStreamAndShareLongTexts) {
    TokenTree lit = TokenTree::literal("\"a text longer than fifteen bytes\"", Span{3});
    TokenTree g = TokenTree::group(Delimiter::Brace, {lit, TokenTree::punct('+', Spacing::Joint)}, Span{4}, Span{5},
                                   Span{6});
    Node verbatim = Node::token_ref(g);  // a group kept as one token
    Nodes list;
    list.push_back(Node::token_ref(lit));
    list.push_back(std::move(verbatim));
    TokenStream out;
    print(list, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(token::exactly_equal(out[0], lit));
    EXPECT_TRUE(out[0].text.shares_storage_with(lit.text));
    EXPECT_TRUE(token::exactly_equal(out[1], g));
    ASSERT_EQ(out[1].stream.size(), 2u);
    EXPECT_TRUE(out[1].stream[0].text.shares_storage_with(lit.text));
}

}  // namespace
}  // namespace ombrel::syntax
