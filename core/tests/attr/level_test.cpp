// Levels: the value grammar, is_level, and the printed token forms.
#include <gtest/gtest.h>

#include "attr/level.h"
#include "attr_test_util.h"

namespace ombrel::attr::testing {
namespace {

using token::Spacing;
using token::Span;
using token::TokenTree;

// Checks how `level = ...` is read, refused and printed again. Strings and integers that name a
// level become one of five fixed levels, while a path is kept as the user wrote it. The tables
// feed whole argument lists through the shared helpers, is_level is tested alone on literal text,
// and the write tests look at single tokens: a fixed level is made at the call site, a user path
// keeps its source spans.
TEST(LevelParse, Values) {
    // Numbers run from 1 for TRACE to 5 for ERROR, in any radix shown and with separators or a
    // type suffix: `0b11`, `0_3` and `3u8` are all 3 and give INFO. Strings are decoded first and
    // then compared without regard to case, so `"\x65rror"` becomes `error` and matches. Words
    // like `self` and `super` pass behind a `::`, though the error table refuses them as the first
    // segment.
    const ModelCase cases[] = {
        {"level = \"trace\"", "level :: ombrel :: Level :: TRACE"},
        {"level = \"DEBUG\"", "level :: ombrel :: Level :: DEBUG"},
        {"level = \"INFO\"", "level :: ombrel :: Level :: INFO"},
        {"level = \"Info\"", "level :: ombrel :: Level :: INFO"},
        {"level = \"info\"", "level :: ombrel :: Level :: INFO"},
        {"level = r\"info\"", "level :: ombrel :: Level :: INFO"},
        {"level = r#\"wArN\"#", "level :: ombrel :: Level :: WARN"},
        {"level = \"\\x65rror\"", "level :: ombrel :: Level :: ERROR"},
        {"level = 1", "level :: ombrel :: Level :: TRACE"},
        {"level = 2", "level :: ombrel :: Level :: DEBUG"},
        {"level = 3", "level :: ombrel :: Level :: INFO"},
        {"level = 0x3", "level :: ombrel :: Level :: INFO"},
        {"level = 0b11", "level :: ombrel :: Level :: INFO"},
        {"level = 0o4", "level :: ombrel :: Level :: WARN"},
        {"level = 3u8", "level :: ombrel :: Level :: INFO"},
        {"level = 0_3", "level :: ombrel :: Level :: INFO"},
        {"level = 5i32", "level :: ombrel :: Level :: ERROR"},
        {"level = info", "level info"},
        {"level = INFO", "level INFO"},
        {"level = r#type", "level r#type"},
        {"level = my_mod::DEBUG", "level my_mod :: DEBUG"},
        {"level = a::b::<T>::C", "level a :: b ::< T >:: C"},
        {"level = a::self", "level a :: self"},
        {"level = a::super::crate::Self::try", "level a :: super :: crate :: Self :: try"},
        // Only the value is consumed; what follows is the argument loop's.
        {"level = \"debug\" extra", "level :: ombrel :: Level :: DEBUG; unrecognized 1"},
        {"level = a::b c", "level a :: b; unrecognized 1"},
    };
    // In the expected text the argument's name comes first, then its printed tokens; `;
    // unrecognized 1` is the leftover word, such as `c` in `a::b c`.
    for (const ModelCase& c : cases) expect_model(c);
}

// Two failures are kept apart. A string or integer that names no level is unknown and is reported
// behind the literal; something that cannot be a level value, such as `3.0`, `true` or `(3)`, is
// reported at its own first token. A minus with a number belongs to the first kind, `- x` to the
// second. Strings are not trimmed, so `" info"` is unknown.
TEST(LevelParse, Errors) {
    const ErrorCase cases[] = {
        // An unknown level stands at the token after the literal, or at the end span.
        {"level = \"information\"$, name = \"x\"", kUnknownLevel},
        {"level = \"warning\"$, name = \"x\"", kUnknownLevel},
        {"level = \" info\" $x", kUnknownLevel},
        {"level = \"warning\"", kUnknownLevelAtEnd},
        {"level = 0", kUnknownLevelAtEnd},
        {"level = 6", kUnknownLevelAtEnd},
        {"level = -1", kUnknownLevelAtEnd},
        {"level = -3$,", kUnknownLevel},
        {"level = 18446744073709551619$,", kUnknownLevel},  // 2^64 + 3
        {"err(level = 9$)", kUnknownLevelAtEnd},
        {"ret(level = \"x\"$, Debug)", kUnknownLevel},
        // A value that is no level.
        {"level = $3.0", kExpectedLevelValue},
        {"level = $true", kExpectedLevelValue},
        {"level = $b\"info\"", kExpectedLevelValue},
        {"level = $'i'", kExpectedLevelValue},
        {"level = $self::X", kExpectedLevelValue},
        {"level = $crate::X", kExpectedLevelValue},
        {"level = $super::X", kExpectedLevelValue},
        {"level = $Self::X", kExpectedLevelValue},
        {"level = $::x", kExpectedLevelValue},
        {"level = $(3)", kExpectedLevelValue},
        {"level = $- x", kExpectedLevelValue},
        {"level =", kExpectedLevelValueAtEnd},
        // A `::` asks for the segment behind it.
        {"level = a::", "unexpected end of input, expected identifier"},
        {"level = a::$*", "expected identifier"},
        {"level = a::b::$, name = \"x\"", "expected identifier"},
        {"level = a::$fn", "expected identifier, found keyword `fn`"},
        {"err(level = a::$)", "unexpected end of input, expected identifier"},
        {"err(level = $)", kExpectedLevelValueAtEnd},
        // The `=`.
        {"level$(x)", "expected `=`"},
        {"level", "expected `=`"},
        {"level $: 3", "expected `=`"},
        {"err(level$)", "expected `=`"},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

TEST(IsLevel, ReadsUnsignedValues) {
    EXPECT_TRUE(is_level("3", 3));
    EXPECT_TRUE(is_level("0x3", 3));
    // The separator is dropped before the digits are read: binary 101 is 5.
    EXPECT_TRUE(is_level("0b1_01", 5));
    EXPECT_TRUE(is_level("1u64", 1));
    EXPECT_FALSE(is_level("3", 4));
    // The sign is not ignored, or `-3` would pass for 3.
    EXPECT_FALSE(is_level("-3", 3));
    // This is 2^64 + 3, which would wrap round to 3 in 64 bits; overflow has to give false
    // instead.
    EXPECT_FALSE(is_level("18446744073709551619", 3));
    // The largest 64-bit value is still in range.
    EXPECT_TRUE(is_level("18446744073709551615", UINT64_MAX));
    EXPECT_FALSE(is_level("3.0", 3));
    EXPECT_FALSE(is_level("\"3\"", 3));
}

TEST(LevelWrite, FixedLevelIsNineTokensAtCallSite) {
    // The stream starts with a token of its own to show that printing appends: one plus nine makes
    // ten.
    token::TokenStream out = {TokenTree::ident("before", Span{5})};
    Level::warn().write_tokens(out);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_TRUE(out[0].is_ident("before"));
    const char* texts[] = {":", ":", "ombrel", ":", ":", "Level", ":", ":", "WARN"};
    for (size_t i = 0; i < 9; ++i) {
        // Skips `before` at index 0. The nine tokens come in threes, two colons and a name, so i %
        // 3 is 0 at the first colon, 1 at the second and 2 at the name.
        const TokenTree& t = out[i + 1];
        EXPECT_EQ(token::to_string(t), texts[i]) << i;
        EXPECT_TRUE(t.span.is_call_site()) << i;
        if (t.is_punct()) {
            // The first `:` of each pair is joined to the second.
            bool first_of_pair = (i % 3) == 0;
            EXPECT_EQ(t.spacing, first_of_pair ? Spacing::Joint : Spacing::Alone) << i;
        }
    }
    const std::pair<Level, const char*> all[] = {
        {Level::trace(), ":: ombrel :: Level :: TRACE"},
        {Level::debug(), ":: ombrel :: Level :: DEBUG"},
        {Level::info(), ":: ombrel :: Level :: INFO"},
        {Level::warn(), ":: ombrel :: Level :: WARN"},
        {Level::error(), ":: ombrel :: Level :: ERROR"},
    };
    for (const auto& [level, expected] : all) EXPECT_EQ(level_text(level), expected);
}

// Unlike a fixed level, the path must point back into the source: `my_mod` fills columns 9 to 14,
// the colons take 15 and 16, and `DEBUG` starts at 17.
TEST(LevelWrite, UserPathKeepsItsSpans) {
    auto p = parse_args("level = my_mod::DEBUG");
    ASSERT_TRUE(p->result.ok());
    const Level& level = *p->result->level_arg;
    // Stops here if the path was taken for a fixed level, whose nine tokens would not fit the
    // indices below.
    ASSERT_TRUE(level.is(Level::Kind::UserPath));
    token::TokenStream out;
    level.write_tokens(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(text(out), "my_mod :: DEBUG");
    EXPECT_EQ(pos(p->map, out[0].span), "1:9");
    EXPECT_EQ(pos(p->map, out[1].span), "1:15");
    EXPECT_EQ(pos(p->map, out[2].span), "1:16");
    EXPECT_EQ(pos(p->map, out[3].span), "1:17");
    Level copy = level.clone();
    EXPECT_EQ(level_text(copy), "my_mod :: DEBUG");
}

}  // namespace
}  // namespace ombrel::attr::testing
