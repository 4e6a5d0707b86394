/*
 * Checks the binary form of token streams by encoding lexed or hand-built tokens, decoding the
 * bytes and comparing, and by feeding the decoder damaged buffers. A buffer is the header OMB1, a
 * four-byte little-endian token count, then tagged tokens, with groups nesting their own count and
 * tokens. The last tests give the encoder an index of the input's groups, so that unchanged ones
 * shrink to a reference by number. The decoder refuses such references, so those tests inspect the
 * raw bytes instead.
 */
#include "token/wire.h"

#include <gtest/gtest.h>

#include "token/debug.h"
#include "token/lexer.h"

namespace ombrel::token {
namespace {

// The map dies on return, so callers can compare span ids but not turn them into positions. A
// lexing error is recorded as a test failure and yields an empty stream.
TokenStream lexed(std::string_view src) {
    SourceMap map;
    auto r = lex(src, map);
    EXPECT_TRUE(r.ok()) << src;
    return r.ok() ? *r : TokenStream{};
}

TEST(Wire, RoundTripKeepsEverything) {
    TokenStream s = lexed(R"(
        /// doc "x"
        #[inline] pub fn r#match<'a>(x: &'a str, y: r#type) -> u8 {
            let _ = (b'a', b"b", br#"c"#, c"d", cr"e", 'f', 1u8, 0x1f, 1.0e3f64, "é\n", r"raw");
            x.0.1; a::b -> c => d;
        })");
    // The group's three spans are all different, so a decoder that mixed up two of them would fail
    // the exact comparison.
    s.push_back(TokenTree::group(Delimiter::None, {TokenTree::ident("inv", Span{3})}, Span{4}, Span{5}, Span{6}));
    auto bytes = wire::encode(s);
    ASSERT_TRUE(bytes.ok());
    auto back = wire::decode(bytes->data(), bytes->size());
    ASSERT_TRUE(back.ok()) << back.error().message;
    // This has to stop the test on a mismatch, because the loop below indexes both streams by the
    // same i.
    ASSERT_EQ(back->size(), s.size());
    for (size_t i = 0; i < s.size(); ++i) EXPECT_TRUE(wire::exactly_equal((*back)[i], s[i])) << i;
    EXPECT_EQ(describe(*back), describe(s));
}

// Covers all four ordinary token kinds, one group deep, with a different span id for each
// position. The result is dereferenced unchecked, so the tokens here must stay encodable.
std::vector<uint8_t> valid_buffer() {
    TokenStream s{TokenTree::ident("a", Span{1}),
                  TokenTree::group(Delimiter::Bracket, {TokenTree::punct('+', Spacing::Joint, Span{2}),
                                                        TokenTree::literal("\"s\"", Span{3})},
                                   Span{4}, Span{5}, Span{6})};
    return *wire::encode(s);
}

// The leading count promises tokens, so each shorter prefix ends too early; lengths below 4 even
// cut the header. One extra byte must fail as well, since the decoder has to use up the whole
// buffer.
TEST(Wire, EveryTruncationIsAnError) {
    auto bytes = valid_buffer();
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(wire::decode(bytes.data(), n).ok()) << n;
    }
    EXPECT_TRUE(wire::decode(bytes.data(), bytes.size()).ok());
    bytes.push_back(0);
    EXPECT_FALSE(wire::decode(bytes.data(), bytes.size()).ok());
}

TEST(Wire, EveryByteFlipDecodesOrFails) {
    // No corruption may crash or hang the decoder; most must be refused.
    auto good = valid_buffer();
    // A fresh copy per value keeps the damage to a single byte. The result is not asserted,
    // because some writes leave the buffer valid, such as 0x00 over a byte that is already zero.
    for (size_t i = 0; i < good.size(); ++i) {
        for (int v : {0x00, 0x06, 0x7f, 0x80, 0xff}) {
            auto bytes = good;
            bytes[i] = static_cast<uint8_t>(v);
            (void)wire::decode(bytes.data(), bytes.size());
        }
    }
}

TEST(Wire, MalformedInputs) {
    auto with = [](std::initializer_list<uint8_t> body) {
        std::vector<uint8_t> b{'O', 'M', 'B', '1'};
        b.insert(b.end(), body);
        return b;
    };
    // After the count, a text token is its tag, a four-byte span, a four-byte length and the
    // bytes. "text past the end" thus claims 255 bytes and supplies one, and 0xc3 starts a
    // two-byte UTF-8 sequence that never finishes.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"no header", {1, 0, 0, 0}},
        {"bad tag", with({1, 0, 0, 0, 9})},
        {"input group in a request", with({1, 0, 0, 0, 5, 0, 0, 0, 0})},
        {"huge count", with({0xff, 0xff, 0xff, 0xff})},
        {"text past the end", with({1, 0, 0, 0, 1, 0, 0, 0, 0, 0xff, 0, 0, 0, 'a'})},
        {"empty identifier", with({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"identifier not an identifier", with({1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, '1'})},
        {"bad UTF-8", with({1, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0xc3})},
        {"bad punct", with({1, 0, 0, 0, 2, 0, 0, 0, 0, 'a', 0})},
        {"bad spacing", with({1, 0, 0, 0, 2, 0, 0, 0, 0, '+', 2})},
        {"bad delimiter", with({1, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const auto& [what, bytes] : cases) {
        auto r = wire::decode(bytes.data(), bytes.size());
        EXPECT_FALSE(r.ok()) << what;
    }
    EXPECT_FALSE(wire::decode(nullptr, 4).ok());
}

// Each round adds a count of 1 and a group's tag, delimiter and three spans; the final zero count
// closes the innermost group. The buffer is complete, so depth alone is the reason to refuse it.
TEST(Wire, DeepNestingIsRefused) {
    std::vector<uint8_t> b{'O', 'M', 'B', '1'};
    for (int i = 0; i < 2000; ++i) {
        b.insert(b.end(), {1, 0, 0, 0, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    }
    b.insert(b.end(), {0, 0, 0, 0});
    EXPECT_FALSE(wire::decode(b.data(), b.size()).ok());
}

// Each refused stream holds a single token, so the error can only come from that token. The
// accepted pair shows that raw identifiers and a joint quote still pass.
TEST(Wire, EncodeRefusesTokensTheBridgeCannotBuild) {
    EXPECT_FALSE(wire::encode({TokenTree::ident("")}).ok());
    EXPECT_FALSE(wire::encode({TokenTree::ident("a b")}).ok());
    EXPECT_FALSE(wire::encode({TokenTree::punct('a', Spacing::Alone)}).ok());
    EXPECT_FALSE(wire::encode({TokenTree::literal("")}).ok());
    EXPECT_TRUE(wire::encode({TokenTree::ident("r#fn"), TokenTree::punct('\'', Spacing::Joint)}).ok());
}

TEST(Wire, UnchangedInputGroupsAreReferenced) {
    TokenStream args = lexed("level = \"info\"");
    TokenStream item = lexed("fn f(a: u8) { let x = (a, [1]); x }");
    wire::InputGroups groups(args, item);
    // Groups are numbered from 0 in order of their opening delimiter: the parameters are 0, the
    // body 1, the tuple 2 and the array inside it 3. The arguments contain no group, so they shift
    // nothing.
    ASSERT_EQ(groups.size(), 4u);  // ( ) { } ( ) [ ]

    // The body passes through unchanged: one reference to input group 1.
    TokenStream out = item;
    auto bytes = wire::encode(out, &groups);
    ASSERT_TRUE(bytes.ok());
    auto decoded = wire::decode(bytes->data(), bytes->size());
    EXPECT_FALSE(decoded.ok());  // references are for the bridge only
    std::vector<uint8_t> expect_ref{wire::kInputGroup, 1, 0, 0, 0};
    EXPECT_NE(std::search(bytes->begin(), bytes->end(), expect_ref.begin(), expect_ref.end()), bytes->end());

    // A changed body is spelled out, but its unchanged inner groups are still referenced.
    out[3].stream.back() = TokenTree::ident("y", out[3].stream.back().span);
    // Only the text of the body's last token differs, its span being kept. That rules out
    // reference 1, while the untouched tuple is still written as reference 2.
    bytes = wire::encode(out, &groups);
    ASSERT_TRUE(bytes.ok());
    std::vector<uint8_t> ref2{wire::kInputGroup, 2, 0, 0, 0};
    std::vector<uint8_t> ref1{wire::kInputGroup, 1, 0, 0, 0};
    EXPECT_NE(std::search(bytes->begin(), bytes->end(), ref2.begin(), ref2.end()), bytes->end());
    EXPECT_EQ(std::search(bytes->begin(), bytes->end(), ref1.begin(), ref1.end()), bytes->end());

    // Respanned or retokened groups are never taken for the input.
    TokenStream moved = item;
    // One changed span inside the group is enough to prevent a match, even though its text is the
    // same; a reference would bring back the old span.
    moved[2].stream[0].span = Span{999};
    EXPECT_FALSE(groups.find(moved[2]).has_value());
    EXPECT_TRUE(groups.find(item[2]).has_value());
}

TEST(Wire, UnchangedContentsInANewGroupAreReferenced) {
    TokenStream item = lexed("fn f(a: u8) { let x = (a, [1]); x }");
    wire::InputGroups groups({}, item);

    // The body's statements in a new block: the block is spelled out around a reference to
    // the contents of input group 1.
    TokenStream out{TokenTree::group(Delimiter::Brace, item[3].stream, Span{77})};
    auto bytes = wire::encode(out, &groups);
    ASSERT_TRUE(bytes.ok());
    // After the tag come the delimiter (1 for a brace), the group's three spans, all 77 because
    // one span was given, and the input group's number, 1. No token count follows, as the contents
    // are not spelled out.
    std::vector<uint8_t> expect{
        'O', 'M', 'B', '1', 1, 0, 0, 0, wire::kInputContents, 1, 77, 0, 0, 0, 77, 0, 0, 0, 77, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(*bytes, expect);

    // Contents that differ in one span, one token or their length are spelled out.
    TokenStream respanned = item[3].stream;
    respanned.back().span = Span{999};
    TokenStream shorter = item[3].stream;
    shorter.pop_back();
    TokenStream retexted = item[3].stream;
    retexted.back().text = "y";
    // The shorter stream is a prefix of the real contents, so a lookup that compared only the
    // tokens present would wrongly accept it.
    for (const TokenStream& s : {respanned, shorter, retexted}) {
        EXPECT_FALSE(groups.find_contents(s).has_value());
    }
    // Empty contents get no reference, whereas the parameter list's contents are found under its
    // group number, 0.
    EXPECT_FALSE(groups.find_contents({}).has_value());
    EXPECT_EQ(groups.find_contents(item[2].stream), std::optional<uint32_t>(0));
}

}  // namespace
}  // namespace ombrel::token
