// Child lists' storage: growth across block sizes with the list's own nodes as arguments, and
// trees released on other threads than the ones that built them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "syntax/node.h"

namespace ombrel::syntax {
namespace {

Node owned_ident(const std::string& text) { return Node::token(token::TokenTree::ident(text)); }

Nodes idents(size_t n) {
    Nodes out;
    for (size_t i = 0; i < n; ++i) out.push_back(owned_ident("a" + std::to_string(i)));
    return out;
}

TEST(NodesStorage, AppendingOwnNodesAtEverySize) {
    static const token::TokenTree shared = token::TokenTree::ident("t");
    for (size_t n = 1; n <= 17; ++n) {
        Nodes copied = idents(n);
        copied.push_back(copied[0]);
        ASSERT_EQ(copied.size(), n + 1);
        EXPECT_EQ(copied[n].tok().text, "a0");
        EXPECT_EQ(copied[0].tok().text, "a0");

        Nodes moved = idents(n);
        moved.push_back(std::move(moved[n - 1]));
        ASSERT_EQ(moved.size(), n + 1);
        EXPECT_EQ(moved[n].tok().text, "a" + std::to_string(n - 1));

        Nodes refs;
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(&refs.emplace_back(&shared).tok(), &shared);
        ASSERT_EQ(refs.size(), n);
        EXPECT_EQ(&refs[n - 1].tok(), &shared);
    }
}

// A tree of `depth` levels: each level an inner node whose children are an owned token, the
// next level (in the middle or last) and a small list of tokens.
Node tree(int depth) {
    Node n = owned_ident("leaf");
    for (int i = 0; i < depth; ++i) {
        Nodes ch;
        ch.push_back(owned_ident("x" + std::to_string(i)));
        ch.push_back(std::move(n));
        if (i % 2) ch.push_back(Node::make(NodeKind::Path, idents(static_cast<size_t>(i % 7))));
        n = Node::make(i % 3 ? NodeKind::Path : NodeKind::ExprPath, std::move(ch));
        Nodes one;
        one.push_back(std::move(n));
        n = Node::make(NodeKind::TypePath, std::move(one));
    }
    return n;
}

size_t count(const Node& n) {
    size_t k = 1;
    for (const Node& c : n.children) k += count(c);
    return k;
}

TEST(NodesStorage, TreesReleasedOnOtherThreads) {
    const size_t expected = count(tree(200));
    // Built on a thread that has ended by the time they are released here.
    std::vector<Node> built;
    std::thread builder([&] {
        for (int i = 0; i < 50; ++i) built.push_back(tree(200));
    });
    builder.join();
    ASSERT_EQ(built.size(), 50u);
    EXPECT_EQ(count(built[49]), expected);
    built.clear();
    // Built here and released on live threads that built nothing, while this one keeps building.
    std::vector<std::thread> droppers;
    for (int i = 0; i < 4; ++i) {
        Node t = tree(200);
        droppers.emplace_back([t = std::move(t)]() mutable { Node dropped = std::move(t); });
    }
    Node again = tree(200);
    for (std::thread& t : droppers) t.join();
    EXPECT_EQ(count(again), expected);
}

}  // namespace
}  // namespace ombrel::syntax
