// Custom fields: parsing, the twelve printed forms and their spans, errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "attr/fields.h"
#include "attr_test_util.h"

namespace ombrel::attr::testing {
namespace {

using token::Delimiter;
using token::Spacing;
using token::Span;
using token::TokenTree;

// Parses `fields(...)` lists from source text, prints the resulting `Fields` back to tokens and
// compares text, structure, spans and error messages with what is expected. The tables of printed
// forms run through expect_printed, which wraps the written list, parses it and hands the parse
// on, so that a caller can also check spans against its source map. Two sorts of tokens matter:
// names, dots, commas and values keep the user's position, while sigils, `=`, a name's braces and
// the `::ombrel::field::Empty` filler stand at the call site. A last test edits a clone and
// expects its source unchanged.
struct PrintCase {
    const char* written;  // the contents of `fields(...)`
    // Tokens as text() joins them: a blank between neighbours, `::` run together, none just inside
    // a group's delimiters, so `S { f: 1 }` is expected as `S {f : 1}`.
    const char* printed;
};

std::string printed(const Fields& f) {
    token::TokenStream out;
    f.write_tokens(out);
    return text(out);
}

// Parses `fields(<written>)` and checks the printed text; returns the parse for more checks.
std::unique_ptr<Parsed> expect_printed(const PrintCase& c) {
    auto p = parse_args(std::string("fields(") + c.written + ")");
    // error() is read just when the check fails, since gtest evaluates the streamed operands only
    // then.
    EXPECT_TRUE(p->result.ok()) << c.written << ": " << p->result.error().message;
    // EXPECT_TRUE does not leave the function, so a failed parse gets this far and has no fields
    // to print.
    if (p->result.ok()) {
        EXPECT_EQ(printed(*p->result->fields_arg), c.printed) << c.written;
    }
    // Returned after a failed parse too, so a caller has to test result.ok() again before it reads
    // the fields.
    return p;
}

// The user's identifiers and dots keep their own spans (`fields(` is 7 columns before the
// written text, in which each of them occurs once); every other token stands at the call site,
// a group on both delimiters. `=`, `?` and `%` stand alone; each `::` is a joint `:` and an
// alone `:`.
void expect_form_spans(const Parsed& p, std::string_view written, const token::TokenStream& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const TokenTree& t = out[i];
        if (t.is_group()) {
            // Braces the user typed are no exception: in `{x} = v` the pair must stand at the call
            // site while the `x` inside keeps column 9.
            EXPECT_TRUE(t.span.is_call_site() && t.open.is_call_site() && t.close.is_call_site())
                << written;
            expect_form_spans(p, written, t.stream);
            continue;
        }
        std::string tok = t.is_punct() ? std::string(1, t.ch) : t.text.str();
        // Tells user tokens by their text, so the check fits tables that stick to these four
        // identifiers; another name would be expected at the call site.
        bool users = tok == "a" || tok == "b" || tok == "x" || tok == "v" || tok == ".";
        // find() counts from 0 and the written text starts at column 8, hence + 8: in `?a.b = v`
        // the `v` has index 7 and column 15.
        std::string expected =
            users ? "1:" + std::to_string(written.find(tok) + 8) : std::string("call-site");
        EXPECT_EQ(pos(p.map, t.span), expected) << written << " token " << tok;
        if (t.is_punct() && tok != ".") {
            // Looks one token ahead: in `::ombrel` the first `:` sees another and must be Joint,
            // the second sees an identifier and must be Alone.
            bool joint = tok == ":" && i + 1 < out.size() && out[i + 1].is_punct(':');
            EXPECT_EQ(t.spacing, joint ? Spacing::Joint : Spacing::Alone) << written << " " << i;
        }
    }
}

// The sixteen rows give twelve distinct outputs, six for a dotted name and six for a braced one: a
// sigil before the name moves to the value if there is one, so `?a.b = v` prints like `a.b = ?v`.
// With neither sigil nor value, the `Empty` path becomes the value.
TEST(FieldsWrite, TwelveFormsAndTheirSpans) {
    const PrintCase cases[] = {
        {"a.b", "a . b = :: ombrel :: field :: Empty"},
        {"?a.b", "? a . b"},
        {"%a.b", "% a . b"},
        {"a.b = v", "a . b = v"},
        {"a.b = ?v", "a . b = ? v"},
        {"?a.b = v", "a . b = ? v"},
        {"a.b = %v", "a . b = % v"},
        {"%a.b = v", "a . b = % v"},
        {"{x}", "{x} = :: ombrel :: field :: Empty"},
        {"?{x}", "? {x}"},
        {"%{x}", "% {x}"},
        {"{x} = v", "{x} = v"},
        {"{x} = ?v", "{x} = ? v"},
        {"?{x} = v", "{x} = ? v"},
        {"{x} = %v", "{x} = % v"},
        {"%{x} = v", "{x} = % v"},
    };
    for (const PrintCase& c : cases) {
        auto p = expect_printed(c);
        if (!p->result.ok()) continue;
        token::TokenStream out;
        // Printed once more because expect_printed compares text and drops the tokens, whose spans
        // are needed here.
        p->result->fields_arg->write_tokens(out);
        expect_form_spans(*p, c.written, out);
    }
}

// An empty list is valid, a repeated name is kept twice, and keywords such as `type` and `self`
// can be name segments. A value runs up to the next comma, so in `a = %b.c, {1 + 2}` the `.c`
// belongs to the value.
TEST(FieldsParse, Lists) {
    const PrintCase cases[] = {
        {"", ""},
        {"a", "a = :: ombrel :: field :: Empty"},
        {"a,", "a = :: ombrel :: field :: Empty ,"},
        {"a, b = 1", "a = :: ombrel :: field :: Empty , b = 1"},
        {"?a", "? a"},
        {"%a.b.c", "% a . b . c"},
        {"?a = %b", "a = % b"},
        {"?a = b", "a = ? b"},
        {"type = 1, self.x", "type = 1 , self . x = :: ombrel :: field :: Empty"},
        {"r#type.r#fn", "r#type . r#fn = :: ombrel :: field :: Empty"},
        {"a, a", "a = :: ombrel :: field :: Empty , a = :: ombrel :: field :: Empty"},
        {"a = x == y", "a = x == y"},
        {"a = S { f: 1 }", "a = S {f : 1}"},
        {"{ self.a.len() } = 2", "{self . a . len ()} = 2"},
        {"a = %b.c, {1 + 2}", "a = % b . c , {1 + 2} = :: ombrel :: field :: Empty"},
    };
    for (const PrintCase& c : cases) expect_printed(c);
}

TEST(FieldsParse, Model) {
    auto p = parse_args("fields(?a = %b, c.d, {e}, f,)");
    ASSERT_TRUE(p->result.ok());
    const auto& list = p->result->fields_arg->field_list;
    // Four entries, not five: the comma after `f` belongs to the last entry and opens no empty
    // one.
    ASSERT_EQ(list.size(), 4u);

    // `?a = %b` has two sigils and the one at the value wins.
    EXPECT_EQ(list[0].field.field_kind, FieldKind::DisplaySigil);
    EXPECT_TRUE(list[0].field.field_name.is_dotted());
    EXPECT_TRUE(list[0].field.value_expr.has_value());
    ASSERT_TRUE(list[0].comma.has_value());
    EXPECT_EQ(pos(p->map, list[0].comma->span), "1:15");

    const FieldName& cd = list[1].field.field_name;
    ASSERT_EQ(cd.idents.size(), 2u);
    ASSERT_EQ(cd.dots.size(), 1u);
    EXPECT_EQ(cd.idents[0].text, "c");
    EXPECT_EQ(cd.idents[1].text, "d");
    // The model stays bare for `c.d`; the `Empty` path appears in printing.
    EXPECT_EQ(list[1].field.field_kind, FieldKind::NoSigil);
    EXPECT_FALSE(list[1].field.value_expr.has_value());

    EXPECT_TRUE(list[2].field.field_name.is_braced());
    EXPECT_EQ(node_text(list[2].field.field_name.expr), "e");

    EXPECT_TRUE(list[3].comma.has_value());  // the trailing comma is kept
}

TEST(FieldsWrite, Spans) {
    // Columns:          1234567890123456789012345
    auto p = parse_args("fields(a.b = %v, {x}, ?c)");
    ASSERT_TRUE(p->result.ok());
    token::TokenStream out;
    // The `{x}` group counts as one token and each `::` as two: 7 for `a.b = %v,`, 1 for the
    // group, 10 for its `Empty` value, 1 comma and 2 for `?c` make 21.
    p->result->fields_arg->write_tokens(out);
    // a . b = % v , {x} = :: ombrel :: field :: Empty , ? c
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(pos(p->map, out[0].span), "1:8");   // a
    EXPECT_EQ(pos(p->map, out[1].span), "1:9");   // .
    EXPECT_EQ(pos(p->map, out[2].span), "1:10");  // b
    EXPECT_TRUE(out[3].is_punct('='));
    EXPECT_TRUE(out[3].span.is_call_site());
    EXPECT_EQ(out[3].spacing, Spacing::Alone);
    EXPECT_TRUE(out[4].is_punct('%'));
    // The user typed this `%` at column 14, yet the printed one stands at the call site.
    EXPECT_TRUE(out[4].span.is_call_site());
    EXPECT_EQ(out[4].spacing, Spacing::Alone);
    EXPECT_EQ(pos(p->map, out[5].span), "1:15");  // v
    EXPECT_EQ(pos(p->map, out[6].span), "1:16");  // the user's comma
    ASSERT_TRUE(out[7].is_group(Delimiter::Brace));
    EXPECT_TRUE(out[7].span.is_call_site());
    EXPECT_TRUE(out[7].open.is_call_site());
    EXPECT_TRUE(out[7].close.is_call_site());
    ASSERT_EQ(out[7].stream.size(), 1u);
    EXPECT_EQ(pos(p->map, out[7].stream[0].span), "1:19");  // x
    // Indices 8 to 17: the `=` and the nine tokens of the path that fill in for the value `{x}`
    // lacks.
    token::TokenStream empty_path(out.begin() + 8, out.begin() + 18);
    EXPECT_EQ(text(empty_path), "= :: ombrel :: field :: Empty");
    EXPECT_TRUE(all_spans(empty_path, Span::call_site()));
    EXPECT_EQ(empty_path[1].spacing, Spacing::Joint);
    EXPECT_EQ(empty_path[2].spacing, Spacing::Alone);
    EXPECT_EQ(pos(p->map, out[18].span), "1:21");  // the user's comma
    EXPECT_TRUE(out[19].is_punct('?'));
    EXPECT_TRUE(out[19].span.is_call_site());
    EXPECT_EQ(pos(p->map, out[20].span), "1:24");  // c
}

// Printing adds behind what the stream already holds, so the `x` put there first must stay in
// front.
TEST(FieldsWrite, AppendsBehindCallersTokens) {
    auto p = parse_args("fields(a)");
    ASSERT_TRUE(p->result.ok());
    token::TokenStream out = {TokenTree::ident("x")};
    p->result->fields_arg->write_tokens(out);
    EXPECT_EQ(text(out), "x a = :: ombrel :: field :: Empty");
    token::TokenStream kinds;
    write_tokens(FieldKind::DebugSigil, kinds);
    // Writes nothing: the text below goes from `?` straight to `%`.
    write_tokens(FieldKind::NoSigil, kinds);
    write_tokens(FieldKind::DisplaySigil, kinds);
    EXPECT_EQ(text(kinds), "? %");
}

// Input that stops too early gives `unexpected end of input, ...`, a wrong token in the same place
// the bare `expected ...`: compare `?` alone with `%?a`. Leftovers in a name's braces yield to
// other errors, so `{a b}, c d` complains about `d`, not `b`.
TEST(FieldsParse, Errors) {
    const ErrorCase cases[] = {
        {"fields(a $b)", "expected `,`"},
        {"fields(a = 1 $2)", "expected `,`"},
        {"fields(a $(b))", "expected `,`"},
        {"fields($,)", "expected ident"},
        {"fields(a,$,)", "expected ident"},
        {"fields($\"a\" = 1)", "expected ident"},
        {"fields(?$)", "unexpected end of input, expected ident"},
        {"fields(a.$)", "unexpected end of input, expected ident"},
        {"fields(%$?a)", "expected ident"},
        {"fields(a.$1)", "expected ident"},
        {"fields(a.$.)", "expected ident"},
        {"fields(a = $)", "unexpected end of input, expected an expression"},
        {"fields(a = ?$)", "unexpected end of input, expected an expression"},
        {"fields({$})", "unexpected end of input, expected an expression"},
        {"fields(a = $, b)", "expected an expression"},
        // One `Punct` at a time: the first `.` of `..` and the `=` of `=>`.
        {"fields(a.$.b)", "expected ident"},
        {"fields(a =$> b)", "expected an expression"},
        {"fields", "unexpected end of input, expected parentheses"},
        {"fields$[a]", "expected parentheses"},
        {"fields ${a}", "expected parentheses"},
        {"fields $= a", "expected parentheses"},
        // Left inside the braces of a name: reported once everything else parsed.
        {"fields({a $b} = 1)", "unexpected token, expected `}`"},
        {"fields({a b}, c $d)", "expected `,`"},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

TEST(FieldsClone, IsDeep) {
    auto p = parse_args("fields(a = 1, {b} = 2)");
    ASSERT_TRUE(p->result.ok());
    const Fields& original = *p->result->fields_arg;
    Fields copy = original.clone();
    // Were the value shared, the original's `a` would lose its `1` and print with the `Empty`
    // path.
    copy.field_list[0].field.value_expr.reset();
    // Reaches the expression's child nodes, which a copy of the outer node alone would still
    // share.
    copy.field_list[1].field.field_name.expr.children.clear();
    EXPECT_EQ(printed(original), "a = 1 , {b} = 2");
}

}  // namespace
}  // namespace ombrel::attr::testing
