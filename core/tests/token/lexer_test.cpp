/*
 * Checks what the lexer makes of source text: the tokens and their spacing, literals, doc comments
 * turned into attributes, error messages and positions. Tests of token content lex at the call
 * site and compare the text from describe, or look into the stream. Tests of positions call lex
 * with a SourceMap and turn spans into line and column through that same map.
 */
#include "token/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "token/debug.h"

namespace ombrel::token {
namespace {

// A source that fails to lex yields its message after `error: `, so a table case that breaks shows
// the reason in the mismatch.
std::string dump(std::string_view src) {
    auto r = lex_at_call_site(src);
    if (!r.ok()) return "error: " + r.error().message;
    return describe(*r);
}

struct Case {
    const char* source;
    // Expected text in the notation of describe: `j` after a punctuation character marks it as
    // joint, `lit:` stands before a literal, and a group is written as its delimiters around its
    // tokens. For example `a::b` gives `a :j : b`.
    const char* tokens;
};

TEST(Lexer, TokenTrees) {
    const Case cases[] = {
        {"", ""},
        {"fn main() {}", "fn main ( ) { }"},
        // identifiers: raw, non-ASCII, underscore, keywords
        {"r#fn r#match _ _x Größe 变量 self", "r#fn r#match _ _x Größe 变量 self"},
        // XID_Start / XID_Continue exactly: letter numbers and modifier letters start, combining
        // marks and U+00B7 continue
        {"ℕ Ⅻ ʰx x̅ a·b _٣", "ℕ Ⅻ ʰx x̅ a·b _٣"},
        // punctuation: every character alone, joint when the next token is punctuation
        {"a::b -> c => d", "a :j : b -j > c =j > d"},
        {"x+=1; y<<=2", "x +j = lit:1 ; y <j <j = lit:2"},
        {"&&x ..= ... ..", "&j & x .j .j = .j .j . .j ."},
        {"#![a] #[b] $x ? @ ~ ^ % |", "#j ! [ a ] # [ b ] $ x ? @ ~ ^ % |"},
        {"a+(b)", "a + ( b )"},
        {"+/* c */+", "+ +"},
        {"+// c\n+", "+ +"},
        {"!-", "!j -"},
        // lifetimes: a quote joint with an identifier; what precedes it is alone
        {"&'a T", "& 'j a T"},
        {"<'static, 'r#x>", "< 'j static , 'j r#x >"},
        {"'a: loop {}", "'j a : loop { }"},
        // groups and nesting
        {"[(a,{b}),]", "[ ( a , { b } ) , ]"},
        // comments, nested block comments
        {"a /* x /* y */ z */ b // c\nd", "a b d"},
        {"/**/ a /***/ b //// c", "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(c.source), c.tokens) << c.source;
    }
}

// Literals keep their source spelling, escapes and suffix included; nothing is decoded at this
// stage. A dot belongs to a number only when neither a second dot nor an identifier follows: `1.`
// is one literal, while `1..2` and `1.foo()` leave the dots as punctuation. After `x.` the text
// `0.1` is still read as one float. A minus sign is a token of its own.
TEST(Lexer, Literals) {
    const Case cases[] = {
        // strings and escapes, with and without suffixes
        {R"("a\"b\\\n\u{1F600}\x41")", R"(lit:"a\"b\\\n\u{1F600}\x41")"},
        {"\"line\\\n   continued\"", "lit:\"line\\\n   continued\""},
        {R"("x"suffix)", R"(lit:"x"suffix)"},
        {R"(r"raw\n" r#"with "quotes""# r##"a"#b"##)", R"(lit:r"raw\n" lit:r#"with "quotes""# lit:r##"a"#b"##)"},
        {R"(b"bytes\xFF" br"raw" br#"x"#)", R"(lit:b"bytes\xFF" lit:br"raw" lit:br#"x"#)"},
        {R"(c"cstr\u{e9}" cr"raw" cr#"x"#)", R"(lit:c"cstr\u{e9}" lit:cr"raw" lit:cr#"x"#)"},
        {R"('a' '\'' '\n' '\u{10FFFF}' 'é' b'x' b'\xFF' '"')", R"(lit:'a' lit:'\'' lit:'\n' lit:'\u{10FFFF}' lit:'é' lit:b'x' lit:b'\xFF' lit:'"')"},
        // integers in every base, separators, suffixes
        {"0 1_000 0x1F 0o17 0b1010 1u8 0xffu32 1_i64 0x1f32", "lit:0 lit:1_000 lit:0x1F lit:0o17 lit:0b1010 lit:1u8 lit:0xffu32 lit:1_i64 lit:0x1f32"},
        // floats
        {"1.0 1. 1e10 1E-3 2.5e+7 1.0f32 1f64 1_0.0_1", "lit:1.0 lit:1. lit:1e10 lit:1E-3 lit:2.5e+7 lit:1.0f32 lit:1f64 lit:1_0.0_1"},
        // what is not a float
        {"1.foo() 1..2 1..=2 x.0.1 1._x", "lit:1 . foo ( ) lit:1 .j . lit:2 lit:1 .j .j = lit:2 x . lit:0.1 lit:1 . _x"},
        {"t.0 .5", "t . lit:0 . lit:5"},
        {"-1", "- lit:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(c.source), c.tokens) << c.source;
    }
}

TEST(Lexer, DocComments) {
    const Case cases[] = {
        {"/// Hello \"world\"\nfn f() {}", R"(# [ doc = lit:" Hello \"world\"" ] fn f ( ) { })"},
        {"//! inner\n", R"(# ! [ doc = lit:" inner" ])"},
        {"/** block\n * it's */", R"(# [ doc = lit:" block\n * it\'s " ])"},
        {"/*! in\tner */", R"(# ! [ doc = lit:" in\tner " ])"},
        {"///\n", R"(# [ doc = lit:"" ])"},
        {"///a\\b\r\n", R"(# [ doc = lit:"a\\b" ])"},
        // the literal is `char::escape_debug` of each character: non-printable and
        // grapheme-extending characters as \u{..}, the rest as they are
        {"/// \u00a0 e\u0301 \u2764\ufe0f \U0001F9D1\u200d\U0001F52C \u00ad \u202e \U000E0001 é 😀 变",
         R"(# [ doc = lit:" \u{a0} e\u{301} ❤\u{fe0f} 🧑\u{200d}🔬 \u{ad} \u{202e} \u{e0001} é 😀 变" ])"},
        // CRLF is LF before anything is lexed
        {"/** a\r\n b */", R"(# [ doc = lit:" a\n b " ])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump(c.source), c.tokens) << c.source;
    }
}

TEST(Lexer, DocCommentTokensAreAlone) {
    auto r = lex_at_call_site("/// x\n");
    ASSERT_TRUE(r.ok());
    // The two tokens are `#` and the bracket group; the group's stream holds `doc`, `=` and the
    // literal, which puts the `=` at index 1.
    ASSERT_EQ(r->size(), 2u);
    const auto& inner = (*r)[1].stream;
    ASSERT_EQ(inner.size(), 3u);
    // The `=` is followed by a literal: alone, as rustc builds it.
    EXPECT_EQ(inner[1].spacing, Spacing::Alone);
}

struct ErrorCase {
    const char* source;
    const char* message;
    // Where the error's span starts, both counted from 1: in `let s = "abc` the opening quote is
    // at 1:9.
    uint32_t line, column;
};

// Unterminated literals and comments are reported where they open. An unknown escape is reported
// at the character after the backslash, column 3 for `"\q"`, but an out of range `\x80` at the
// backslash itself, column 2. Of several unclosed delimiters the innermost is reported: `fn f() {`
// followed by `(` on the next line gives 2:3.
TEST(Lexer, Errors) {
    const ErrorCase cases[] = {
        {"let s = \"abc", "unterminated double quote string", 1, 9},
        {"b\"x", "unterminated double quote byte string", 1, 1},
        {"r#\"abc\"", "unterminated raw string", 1, 1},
        {"a /* b /* c */", "unterminated block comment", 1, 3},
        {"x\n  '", "unterminated character literal", 2, 3},
        {"'\\n", "unterminated character literal", 1, 1},
        {"''", "empty character literal", 1, 1},
        {"'ab'", "character literal may only contain one codepoint", 1, 1},
        {"\"\\q\"", "unknown character escape: `q`", 1, 3},
        {"\"a\\\rb\"", "unknown character escape: `\\r`", 1, 4},
        {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
        {"b'''", "byte constant must be escaped: `'`", 1, 3},
        {"/// a\rb", "bare CR not allowed in doc-comment", 1, 6},
        {"x /** a\rb */", "bare CR not allowed in block doc-comment", 1, 8},
        {"a ≠ b", "unknown start of token: ≠", 1, 3},
        {"a \u02c2 b", "unknown start of token: \u02c2", 1, 3},
        {"\"\\x80\"", "out of range hex escape", 1, 2},
        {"b\"\\u{41}\"", "unicode escape in byte string", 1, 3},
        {"c\"\\0\"", "null characters in C string literals are not supported", 1, 3},
        {"fn f() { )", "mismatched closing delimiter: `)`", 1, 10},
        {"a )", "unexpected closing delimiter: `)`", 1, 3},
        {"fn f() {\n  (", "this file contains an unclosed delimiter", 2, 3},
        {"a ` b", "unknown start of token: `", 1, 3},
        {"x € y", "unknown start of token: €", 1, 3},
        {"0x", "no valid digits found for number", 1, 1},
        {"1e", "expected at least one digit in exponent", 1, 1},
        {"0b1.0", "binary float literal is not supported", 1, 1},
        {"r#self", "`self` cannot be a raw identifier", 1, 1},
        {"'1a", "lifetimes cannot start with a number", 1, 1},
        {"x r#\"\r\"#", "bare CR not allowed in raw string", 1, 6},
        {"foo\"x\"", "prefix `foo` is unknown", 1, 1},
    };
    for (const auto& c : cases) {
        SourceMap map;
        auto r = lex(c.source, map);
        // Fatal, because the checks below read the error, which a successful result does not hold.
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_EQ(r.error().message, c.message) << c.source;
        LineColumn at = map.position(r.error().span);
        EXPECT_EQ(at.line, c.line) << c.source;
        EXPECT_EQ(at.column, c.column) << c.source;
    }
}

// The parentheses are balanced, so depth is the one thing left to reject.
TEST(Lexer, NestingIsBounded) {
    std::string deep(5000, '(');
    deep += std::string(5000, ')');
    auto r = lex_at_call_site(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "delimiters nested too deeply");
}

TEST(Lexer, InvalidUtf8IsAnError) {
    // The byte 0xFF cannot occur in UTF-8. Only the failure is checked, leaving message and
    // position open.
    auto r = lex_at_call_site("a \xff b");
    ASSERT_FALSE(r.ok());
}

TEST(Lexer, Spans) {
    // One map takes all four sources of this test in turn, and positions start again from 1:1 in
    // each.
    SourceMap map;
    auto r = lex("fn f(x: u8) {\n    x\n}", map);
    ASSERT_TRUE(r.ok());
    auto pos = [&](Span s) {
        LineColumn lc = map.position(s);
        return std::to_string(lc.line) + ":" + std::to_string(lc.column);
    };
    const auto& s = *r;
    // The tokens are `fn`, `f`, the parenthesis group and the brace group; the contents of the
    // groups are reached through their `stream`.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(pos(s[0].span), "1:1");
    EXPECT_EQ(pos(s[1].span), "1:4");
    // A group's own span starts at its opening delimiter, so `span` and `open` give the same
    // position.
    EXPECT_EQ(pos(s[2].span), "1:5");
    EXPECT_EQ(pos(s[2].open), "1:5");
    EXPECT_EQ(pos(s[2].close), "1:11");
    // Index 2 inside the parentheses is `u8`, after `x` and `:`.
    EXPECT_EQ(pos(s[2].stream[2].span), "1:9");
    EXPECT_EQ(pos(s[3].open), "1:13");
    EXPECT_EQ(pos(s[3].stream[0].span), "2:5");
    EXPECT_EQ(pos(s[3].close), "3:1");
    // Both tokens of a lifetime carry the span of the whole lifetime.
    auto l = lex("&'a 'r#b", map);
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(pos((*l)[1].span), "1:2");
    EXPECT_EQ(pos((*l)[2].span), "1:2");
    // The second lifetime is tokens 3 and 4; `r#b` reports column 5, where its quote stands, and
    // not column 6.
    EXPECT_EQ(pos((*l)[4].span), "1:5");
    // CRLF counts as one line end; a CRLF literal reaches the token as LF.
    auto crlf = lex("a\r\n\"x\r\ny\"", map);
    ASSERT_TRUE(crlf.ok());
    EXPECT_EQ(pos((*crlf)[1].span), "2:1");
    EXPECT_EQ((*crlf)[1].text, "\"x\ny\"");
    // Columns count characters, not bytes.
    auto u = lex("é x", map);
    ASSERT_TRUE(u.ok());
    // `é` takes two bytes in UTF-8, so counting bytes would give column 4 here.
    EXPECT_EQ(pos((*u)[1].span), "1:3");
    EXPECT_EQ(map.position(Span::call_site()).line, 0u);
}

// The call-site span has to reach a group's delimiters and the tokens inside it, not just the top
// level.
TEST(Lexer, AtCallSite) {
    auto r = lex_at_call_site("a (b)");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE((*r)[0].span.is_call_site());
    EXPECT_TRUE((*r)[1].open.is_call_site());
    EXPECT_TRUE((*r)[1].stream[0].span.is_call_site());
}

}  // namespace
}  // namespace ombrel::token
