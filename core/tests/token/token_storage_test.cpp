// The storage of tokens: Text (inline up to 15 bytes, shared beyond) and group contents
// (deep copies).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "token/token.h"

namespace ombrel::token {
namespace {

// Each row takes one text through construction, copy, assignment, move and self-assignment.
// Lengths 15 and 16 sit on either side of the inline limit, so they catch an off-by-one there.
TEST(Text, InlineUpTo15BytesSharedBeyond) {
    struct Case {
        std::string s;
        bool is_inline;
    };
    // The explicit length 3 keeps the zero byte and the b after it. Built from the bare literal,
    // the string would stop at one character and the row would no longer test embedded zeros.
    const Case cases[] = {
        {"", true},
        {"x", true},
        {std::string(15, 'a'), true},
        {std::string(16, 'a'), false},
        {std::string(300, 'z'), false},
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        Text t(c.s);
        EXPECT_EQ(t.is_inline(), c.is_inline) << c.s.size();
        EXPECT_EQ(t.size(), c.s.size());
        EXPECT_EQ(t.empty(), c.s.empty());
        EXPECT_EQ(std::string_view(t), c.s);
        EXPECT_EQ(t.data()[t.size()], '\0');  // terminated, inline or not
        EXPECT_EQ(std::string(t.begin(), t.end()), c.s);
        EXPECT_EQ(t.str(), c.s);

        // Sharing must be the exact opposite of inline: a copy of the 16-byte text points at the
        // same block, while a copy of the 15-byte text has its own bytes.
        Text copy = t;
        EXPECT_EQ(copy, t);
        EXPECT_EQ(copy.shares_storage_with(t), !c.is_inline);
        Text assigned("other");
        assigned = t;
        EXPECT_EQ(assigned, t);
        EXPECT_EQ(assigned.shares_storage_with(t), !c.is_inline);
        // The source must end up empty for inline texts too, where a move could otherwise leave
        // the old bytes behind. The next assignment then checks that a moved-from text can be
        // filled again.
        Text moved = std::move(copy);
        EXPECT_EQ(moved, t);
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
        copy = std::move(moved);
        EXPECT_EQ(copy, t);
        const Text& alias = copy;
        copy = alias;  // self-assignment keeps the text (and its count)
        EXPECT_EQ(copy, t);
    }
}

TEST(Text, ComparesWithEveryStringType) {
    const std::string long_text(40, 'q');
    Text short_t("fn"), long_t(long_text);
    EXPECT_TRUE(short_t == "fn");
    EXPECT_TRUE("fn" == short_t);
    EXPECT_TRUE(short_t == std::string("fn"));
    EXPECT_TRUE(short_t == std::string_view("fn"));
    EXPECT_TRUE(short_t != "f");
    EXPECT_TRUE(short_t != "fn ");
    EXPECT_TRUE(long_t == long_text);
    EXPECT_TRUE(long_t != long_text.substr(1));
    // Built separately from the same string, so equality has to compare characters and not just
    // block identity.
    EXPECT_TRUE(long_t == Text(long_text));  // equal texts in separate blocks
    EXPECT_TRUE(Text() == "");
    EXPECT_TRUE(Text(std::string(16, 'a')) != Text(std::string(15, 'a')));
    // Order is by character, not by length: "ab" is longer than "b" but sorts first.
    EXPECT_TRUE(Text("ab") < Text("b"));

    EXPECT_EQ(short_t.front(), 'f');
    EXPECT_EQ(short_t.back(), 'n');
    EXPECT_EQ(long_t[39], 'q');
    EXPECT_TRUE(Text("r#type").starts_with("r#"));
    EXPECT_TRUE(Text("1u8").ends_with("u8"));
    EXPECT_EQ("`" + short_t + "`", "`fn`");
    std::ostringstream os;
    os << long_t;
    EXPECT_EQ(os.str(), long_text);
}

// At 64 bytes the text is beyond the inline limit, so each copy, assignment and destruction in the
// four threads touches the one block's count. A lost update could free the block while the
// original still uses it.
TEST(Text, SharedCopiesCrossThreads) {
    const Text shared(std::string(64, 's'));
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i) {
                Text copy = shared;
                Text other = copy;
                copy = other;
            }
        });
    }
    // Joining comes before the final read and before the vector is destroyed, since destroying a
    // joinable std::thread terminates the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared, std::string(64, 's'));
}

TEST(TokenTree, GroupContentsAreCopiedDeep) {
    TokenTree leaf = TokenTree::ident("x");
    EXPECT_TRUE(leaf.stream.empty());
    EXPECT_EQ(leaf.stream.size(), 0u);
    EXPECT_EQ(leaf.stream.begin(), leaf.stream.end());
    const TokenStream& view = leaf.stream;
    EXPECT_TRUE(view.empty());

    TokenTree g = TokenTree::group(Delimiter::Parenthesis, {TokenTree::ident("a"), TokenTree::punct(',', Spacing::Alone)});
    TokenTree copy = g;
    // One element is replaced and one appended, so contents shared between the two trees would
    // show up in the printed form of g, which must stay "(a ,)".
    copy.stream[0] = TokenTree::ident("b");
    copy.stream.push_back(TokenTree::literal("1"));
    EXPECT_EQ(to_string(g), "(a ,)");
    EXPECT_EQ(to_string(copy), "(b , 1)");
    EXPECT_NE(copy.stream.data(), g.stream.data());

    copy = g;
    EXPECT_TRUE(text_equal(copy, g));
    TokenTree moved = std::move(copy);
    EXPECT_TRUE(copy.stream.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(text_equal(moved, g));

    // Building contents on a tree that had none.
    TokenTree built = TokenTree::group(Delimiter::Brace, {});
    EXPECT_TRUE(built.stream.empty());
    // Starting from no contents, y is appended, x goes in front of it, and the two tokens of g
    // follow, giving x y a ,.
    built.stream.emplace_back(TokenTree::ident("y"));
    built.stream.insert(built.stream.begin(), TokenTree::ident("x"));
    built.stream.insert(built.stream.end(), g.stream.begin(), g.stream.end());
    EXPECT_EQ(to_string(built), "{x y a ,}");
    TokenTree inserted = TokenTree::group(Delimiter::Bracket, {});
    // Here the position comes from end() of a stream that has no contents yet, so inserting must
    // work without an earlier push.
    inserted.stream.insert(inserted.stream.end(), TokenTree::ident("z"));
    EXPECT_EQ(to_string(inserted), "[z]");
    built.stream.clear();
    EXPECT_TRUE(built.stream.empty());
    built.stream.push_back(TokenTree::ident("v"));
    EXPECT_EQ(to_string(built), "{v}");
    TokenStream out = std::move(built.stream);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(built.stream.empty());
}

}  // namespace
}  // namespace ombrel::token
