/*
 * Checks the functions that work on the text of a literal: its kind and suffix, the value of a
 * string or integer, and the way back from a value to literal text. Reading a value gives nullopt
 * when the text is of another kind, malformed or too large. The last tests turn to token streams:
 * an error turned into a `compile_error!` call, comparison without spans, and printing.
 */
#include "token/literal.h"

#include <gtest/gtest.h>

#include "token/result.h"
#include "token/token.h"

namespace ombrel::token {
namespace {

// `0x1f32` has no suffix because `f32` reads as hex digits there, while `1f32` is a float through
// its suffix alone. An underscore before a suffix stays with the number: `0b1010_i8` gives `i8`. A
// leading minus is accepted here, and text that is no literal gives Other and an empty suffix.
TEST(Literal, ClassifyAndSuffix) {
    struct Case {
        const char* text;
        LiteralKind kind;
        const char* suffix;
    };
    const Case cases[] = {
        {R"("a")", LiteralKind::Str, ""},
        {R"("a\"b"suf)", LiteralKind::Str, "suf"},
        {R"(r"a")", LiteralKind::RawStr, ""},
        {R"(r#"a"#x)", LiteralKind::RawStr, "x"},
        {R"(b"a")", LiteralKind::ByteStr, ""},
        {R"(br#"a"#)", LiteralKind::RawByteStr, ""},
        {R"(c"a")", LiteralKind::CStr, ""},
        {R"(cr"a")", LiteralKind::RawCStr, ""},
        {"'a'", LiteralKind::Char, ""},
        {R"('\'')", LiteralKind::Char, ""},
        {"b'a'", LiteralKind::Byte, ""},
        {"1", LiteralKind::Integer, ""},
        {"1_000u64", LiteralKind::Integer, "u64"},
        {"0x1f32", LiteralKind::Integer, ""},
        {"0xffu8", LiteralKind::Integer, "u8"},
        {"0b1010_i8", LiteralKind::Integer, "i8"},
        {"-7i32", LiteralKind::Integer, "i32"},
        {"1.0", LiteralKind::Float, ""},
        {"1.", LiteralKind::Float, ""},
        {"1e10", LiteralKind::Float, ""},
        {"2.5E-3f64", LiteralKind::Float, "f64"},
        {"1f32", LiteralKind::Float, "f32"},
        {"", LiteralKind::Other, ""},
        {"abc", LiteralKind::Other, ""},
        {R"("unterminated)", LiteralKind::Other, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify_literal(c.text), c.kind) << c.text;
        EXPECT_EQ(literal_suffix(c.text), c.suffix) << c.text;
    }
}

// Only plain and raw strings have a value; byte strings, characters, numbers and bad escapes give
// nullopt. A backslash at a line end removes the line end and the indentation after it, but the
// space before the backslash stays, so the two-line case gives `one two`.
TEST(Literal, StringValue) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("a\"b\\c\n\t\r\0\x41\u{e9}\u{1F600}")", std::string("a\"b\\c\n\t\r\0A\xC3\xA9\xF0\x9F\x98\x80", 16)},
        {"\"one \\\n     two\"", "one two"},
        {R"(r"no \n escape")", R"(no \n escape)"},
        {R"(r##"has "# inside"##)", R"(has "# inside)"},
        {R"("x"suffix)", "x"},
        {R"(b"bytes")", std::nullopt},
        {"'c'", std::nullopt},
        {"1", std::nullopt},
        {R"("bad \q")", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string_value(c.text), c.value) << c.text;
    }
}

// Underscores and an integer suffix do not count towards the value: `0x_ff` and `0xFFu8` are both
// 255. One above UINT64_MAX gives nullopt instead of wrapping to 0, and so does a digit outside
// the base, as the 2 in `0b102`.
TEST(Literal, IntegerValue) {
    struct Case {
        const char* text;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"1_000_000usize", 1000000},
        {"0x_ff", 255},
        {"0xFFu8", 255},
        {"0o777", 511},
        {"0b1010", 10},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"1.0", std::nullopt},
        {"1f32", std::nullopt},
        {"0b102", std::nullopt},
        {"\"1\"", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integer_value(c.text), c.value) << c.text;
    }
}

TEST(Literal, StringLiteralTextRoundTrips) {
    const std::string values[] = {
        "", "plain", "quote \" and backslash \\", "lines\nand\ttabs\r", std::string("nul\0here", 8),
        "\x01\x1f\x7f", "unicode é 变 😀", "{} braces {0}",
    };
    for (const auto& v : values) {
        std::string text = string_literal_text(v);
        // Checked first, since raw strings decode too: the text has to be a plain quoted string.
        EXPECT_EQ(classify_literal(text), LiteralKind::Str) << text;
        EXPECT_EQ(string_value(text), v) << text;
    }
    EXPECT_EQ(string_literal_text("a\"b\\\n"), R"("a\"b\\\n")");
    EXPECT_EQ(string_literal_text("\x01"), R"("\u{1}")");
}

TEST(Error, ToCompileError) {
    Error e{"expected \"x\"", Span{7}};
    TokenStream s = e.to_compile_error();
    EXPECT_EQ(to_string(s), R"(compile_error ! ("expected \"x\""))");
    ASSERT_EQ(s.size(), 3u);
    // Each token carries the span of the error, delimiters and message included, so that the
    // compiler reports the message at that place.
    EXPECT_EQ(s[0].span, Span{7});
    EXPECT_EQ(s[1].span, Span{7});
    EXPECT_EQ(s[2].open, Span{7});
    EXPECT_EQ(s[2].close, Span{7});
    EXPECT_EQ(s[2].stream[0].span, Span{7});
}

TEST(Token, TextEqualIgnoresSpans) {
    TokenStream a{TokenTree::ident("a", Span{1}), TokenTree::punct(':', Spacing::Joint, Span{2}),
                  TokenTree::group(Delimiter::Parenthesis, {TokenTree::literal("1", Span{3})}, Span{4})};
    TokenStream b = a;
    // Respanning goes down into groups, which the check on the inner token confirms.
    respan(b, Span::call_site());
    EXPECT_TRUE(text_equal(a, b));
    EXPECT_TRUE(b[2].stream[0].span.is_call_site());
    b[1].spacing = Spacing::Alone;
    EXPECT_FALSE(text_equal(a, b));
    // Starts again from the original, so that the delimiter is the one difference left.
    b = a;
    b[2].delimiter = Delimiter::None;
    EXPECT_FALSE(text_equal(a, b));
}

TEST(Token, ToString) {
    TokenStream s{TokenTree::ident("a"), TokenTree::punct(':', Spacing::Joint), TokenTree::punct(':', Spacing::Alone),
                  TokenTree::ident("b"),
                  TokenTree::group(Delimiter::Parenthesis, {TokenTree::ident("x"), TokenTree::punct(',', Spacing::Alone)}),
                  TokenTree::group(Delimiter::None, {TokenTree::literal("1")}), TokenTree::group(Delimiter::Brace, {})};
    // A joint character is printed with no space after it, which keeps `::` together. Contents sit
    // directly inside their delimiters, and the group without a delimiter prints only its
    // contents, here `1`.
    EXPECT_EQ(to_string(s), "a :: b (x ,) 1 {}");
}

}  // namespace
}  // namespace ombrel::token
