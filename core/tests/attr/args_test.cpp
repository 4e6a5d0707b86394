// The argument loop: the model it builds, its duplicate and conflict checks, the value
// grammars of name/target/parent/follows_from/skip, unrecognised inputs, the accessors, and
// the whole-input parse.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "attr/args.h"
#include "attr_test_util.h"

namespace ombrel::attr::testing {
namespace {

using token::Delimiter;
using token::Span;
using token::Spacing;
using token::TokenTree;

// Runs whole argument lists through the instrument parser and checks what comes out. Most tests
// hand source text to `parse_args`, which lexes it into a heap-held `Parsed` and parses those
// tokens; the object must stay alive while spans are turned into positions, since its map is
// needed for that. Tables of cases go through `expect_model`, which compares a one-line summary of
// the model, or `expect_error`, which compares message and position. The later tests look at
// single fields, spans and accessors directly, and one feeds hand-built tokens to
// `parse_instrument_args`.
TEST(InstrumentArgsParse, Models) {
    // The summary lists fields in a fixed order, not in source order, so `fields(), level = 1`
    // prints the level first. An empty `skip()` leaves nothing behind, which is why `skip(a)` or
    // `skip_all` may still follow it. A repeated `err` or `ret` is no error: the later one
    // replaces the earlier whole, so `err(Debug), err` ends as `(- -)` and the mode is not merged
    // in.
    const ModelCase cases[] = {
        {"", "default"},
        {",", "default"},
        {"\"span\"", "name lit \"span\""},
        {"r#\"span\"#", "name lit r#\"span\"#"},
        {"name = span", "name ident span"},
        {"name = \"a\\tb\"", "name lit \"a\\tb\""},
        {"name = r#type", "name ident r#type"},
        {"target = \"t\", parent = p, follows_from = f",
         "target lit \"t\"; parent p; follows_from f"},
        {"target = my_target", "target ident my_target"},
        {"parent = Span { id: 1 }, follows_from = a.b()",
         "parent Span {id : 1}; follows_from a . b ()"},
        {"skip(), skip(a)", "skip a"},
        {"skip(), skip_all", "skip_all"},
        {"skip(self, r#type, fn,)", "skip self,r#type,fn"},
        {"skip(b, a, c)", "skip b,a,c"},
        {"err, err(Debug)", "err (- Debug)"},
        {"err(Debug), err", "err (- -)"},
        {"ret, ret(Display)", "ret (- Display)"},
        {"ret(Display), ret", "ret (- -)"},
        {",,name = \"x\",,", "name lit \"x\""},
        {"level = \"info\" name = \"x\"", "level :: ombrel :: Level :: INFO; name lit \"x\""},
        {"fields(), level = 1", "level :: ombrel :: Level :: TRACE; fields []"},
        {"foo", "unrecognized 1"},
        {"foo(1, 2)", "unrecognized 2"},
        {"foo = 1", "unrecognized 3"},
        {"Name = 1, r#name", "unrecognized 4"},
        {"skip_all name = \"n\" foo", "name lit \"n\"; skip_all; unrecognized 1"},
        {"level = 5, name = \"n\", target = \"t\", parent = None, follows_from = x, "
         "skip(a, b), fields(c = 1), err(Display), ret(level = \"debug\")",
         "level :: ombrel :: Level :: ERROR; name lit \"n\"; target lit \"t\"; parent None; "
         "follows_from x; skip a,b; fields [c = 1]; err (- Display); "
         "ret (:: ombrel :: Level :: DEBUG -)"},
    };
    // The fatal assertion inside `expect_model` returns from that helper only, so a case that
    // fails to parse does not keep the following cases from running.
    for (const ModelCase& c : cases) expect_model(c);
}

// In `"a", $name = "b"` the marker is at index 5, so the error must stand at 1:6, the column
// `name` gets once the marker is removed. Only the first `$` is taken out. A case without a marker
// expects the call site, which is where errors at the end of the whole list stand.
TEST(InstrumentArgsParse, Errors) {
    // An argument is judged against earlier ones before its own contents count: `skip(a), skip()`
    // is refused although the second list is empty. Not every error at the end of input carries
    // the "unexpected end of input" prefix: a bare `skip` has it, a bare `name` does not.
    const ErrorCase cases[] = {
        // Repeated and conflicting arguments stand at the word that begins the refused one.
        {"\"a\", $name = \"b\"", "expected only a single `name` argument"},
        {"name = \"a\" $\"b\"", "expected only a single `name` argument"},
        {"name = a, $\"b\"", "expected only a single `name` argument"},
        {"target = a, $target = b", "expected only a single `target` argument"},
        {"parent = a, $parent = b", "expected only a single `parent` argument"},
        {"target = \"t\", parent = a, $parent = b", "expected only a single `parent` argument"},
        {"follows_from = a, $follows_from = b", "expected only a single `follows_from` argument"},
        {"target = \"t\", follows_from = a, $follows_from = b",
         "expected only a single `follows_from` argument"},
        {"level = 1, $level = 2", "expected only a single `level` argument"},
        {"skip(a), $skip(b)", "expected only a single `skip` argument"},
        {"skip(a), $skip()", "expected only a single `skip` argument"},
        {"skip(a), $skip_all", "expected either `skip` or `skip_all` argument"},
        {"skip_all, $skip(a)", "expected either `skip` or `skip_all` argument"},
        {"skip_all, $skip()", "expected either `skip` or `skip_all` argument"},
        {"skip_all, $skip_all", "expected only a single `skip_all` argument"},
        {"fields(), $fields(x)", "expected only a single `fields` argument"},
        // The value grammars.
        {"skip(a, $a)", "tried to skip the same field twice"},
        {"skip(a, b, c, $b)", "tried to skip the same field twice"},
        {"skip($1)", "expected ident"},
        {"skip($,)", "expected ident"},
        {"skip(a,$,)", "expected ident"},
        {"skip(a $b)", "expected `,`"},
        {"skip(a, a $b)", "expected `,`"},  // the list is read whole before names are compared
        {"skip", "unexpected end of input, expected parentheses"},
        {"skip$[a]", "expected parentheses"},
        {"skip $= a", "expected parentheses"},
        {"name", "expected `=`"},
        {"name$(x)", "expected `=`"},
        {"target $\"t\"", "expected `=`"},
        {"parent", "expected `=`"},
        {"follows_from $: x", "expected `=`"},
        {"name =", "unexpected end of input, expected identifier"},
        {"name = $,", "expected identifier"},
        {"name = $(a)", "expected identifier"},
        {"name = $::a", "expected identifier"},
        {"foo, name = $fn", "expected identifier, found keyword `fn`"},
        {"target = $self", "expected identifier, found keyword `self`"},
        {"name = $_", "expected identifier, found keyword `_`"},
        // Other literals are refused where they stand.
        {"name = $5", "expected identifier"},
        {"name = $5 x", "expected identifier"},
        {"name = $-5", "expected identifier"},
        {"name = $'c'", "expected identifier"},
        {"name = $b\"x\"", "expected identifier"},
        {"name = $c\"x\"", "expected identifier"},
        {"name = $true", "expected identifier"},
        {"target = $false", "expected identifier"},
        {"parent = $, name = \"x\"", "expected an expression"},
        {"follows_from =", "unexpected end of input, expected an expression"},
        // The first error ends the parse, whatever was recorded before it.
        {"foo bar, level = 1, $level = 2", "expected only a single `level` argument"},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

// Where an identifier is asked for with keywords rejected (a name or target, the start of a
// level path, a mode word), each of Rust's 52 keywords and reserved words is refused; other
// words, reserved in no edition we serve, are identifiers. Where keywords are accepted (skip
// names, field names) every one of them is a name.
TEST(InstrumentArgsParse, KeywordsWhereIdentifiersAreAsked) {
    const char* keywords[] = {
        "_",       "abstract", "as",     "async",  "await",    "become",  "box",     "break",
        "const",   "continue", "crate",  "do",     "dyn",      "else",    "enum",    "extern",
        "false",   "final",    "fn",     "for",    "if",       "impl",    "in",      "let",
        "loop",    "macro",    "match",  "mod",    "move",     "mut",     "override", "priv",
        "pub",     "ref",      "return", "Self",   "self",     "static",  "struct",  "super",
        "trait",   "true",     "try",    "type",   "typeof",   "unsafe",  "unsized", "use",
        "virtual", "where",    "while",  "yield",
    };
    // Adjacent string literals merge in C++, so a forgotten comma in the table would silently turn
    // two keywords into one odd word. The count catches that, as well as a dropped entry.
    static_assert(std::size(keywords) == 52);
    // The loop variable is a `std::string` rather than a `const char*` so that the sources below
    // can be built with `+`.
    for (std::string w : keywords) {
        // `true` and `false` are literals of another kind there: refused where they stand.
        std::string found = w == "true" || w == "false"
                                ? std::string("expected identifier")
                                : "expected identifier, found keyword `" + w + "`";
        // `ErrorCase` and `ModelCase` hold bare pointers into these temporary strings, which live
        // until the end of the full expression. Building the case inside the call is therefore
        // fine, but storing it in a variable first would leave the pointers dangling.
        expect_error({("name = $" + w).c_str(), found.c_str()});
        expect_error({("target = $" + w).c_str(), found.c_str()});
        // Level values and mode words are refused with their general message, which does not name
        // the keyword, so `true` and `false` need no separate text here.
        expect_error({("level = $" + w).c_str(), kExpectedLevelValue});
        expect_error({("err($" + w + ")").c_str(), "expected `,` or `)`"});
        expect_model({("skip(" + w + ")").c_str(), ("skip " + w).c_str()});
        expect_model({("fields(" + w + " = 1)").c_str(), ("fields [" + w + " = 1]").c_str()});
    }
    // Near misses that must pass as identifiers: words that are special only in some contexts, a
    // raw identifier whose bare form `type` is refused above, and `Debug2`, which must not be
    // taken for `Debug` by its prefix.
    for (std::string w : {"union", "gen", "raw", "auto", "default", "safe", "macro_rules",
                          "r#type", "Debug2"}) {
        expect_model({("name = " + w).c_str(), ("name ident " + w).c_str()});
        expect_model({("level = " + w).c_str(), ("level " + w).c_str()});
        // Being identifiers, these words get past the "expected `,` or `)`" check that stops
        // keywords and fail only when compared with the two mode names.
        expect_error({("ret($" + w + ")").c_str(),
                      "unknown event formatting mode, expected either `Debug` or `Display`"});
    }
}

// Unrecognised input does not fail the parse; it is recorded one token tree at a time with its own
// span. A group counts once, at its opening delimiter, whatever it contains, and separating commas
// are not recorded.
TEST(InstrumentArgsParse, UnrecognizedInputs) {
    struct Case {
        const char* source;
        std::vector<std::string> positions;
    };
    // `foo(1, 2)` gives two entries, the word at 1:1 and the group at 1:4. `-1` also gives two,
    // because the minus sign and the number are separate tokens, at 1:12 and 1:13 in the last
    // case.
    const Case cases[] = {
        {"foo", {"1:1"}},
        {"foo(1, 2)", {"1:1", "1:4"}},
        {"foo = 1", {"1:1", "1:5", "1:7"}},
        {"name = \"x\" [a] {b}", {"1:12", "1:16"}},
        {"b\"x\", 'c', -1, Level", {"1:1", "1:7", "1:12", "1:13", "1:16"}},
    };
    for (const Case& c : cases) {
        auto p = parse_args(c.source);
        ASSERT_TRUE(p->result.ok()) << c.source;
        const auto& inputs = p->result->unrecognized_inputs;
        // Fatal because the loop below indexes `positions` with the index of each input; unequal
        // sizes would read past its end.
        ASSERT_EQ(inputs.size(), c.positions.size()) << c.source;
        for (size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].message, kUnrecognized) << c.source;
            EXPECT_EQ(pos(p->map, inputs[i].span), c.positions[i]) << c.source << " #" << i;
        }
    }
}

// Rust source has no notation for an invisible group, so the tokens are built by hand. Each leaf
// has its own span number, which lets the checks tell exactly which token was reported. `skip_all`
// sits two groups deep to show that nesting is looked through as well.
TEST(InstrumentArgsParse, KeywordInsideInvisibleGroup) {
    // `name` substituted by a declarative macro arrives inside an invisible group.
    token::TokenStream tokens = {
        TokenTree::group(Delimiter::None, {TokenTree::ident("name", Span{1})}),
        TokenTree::punct('=', Spacing::Alone, Span{2}),
        TokenTree::literal("\"x\"", Span{3}),
        TokenTree::punct(',', Spacing::Alone, Span{4}),
        TokenTree::group(Delimiter::None,
                         {TokenTree::group(Delimiter::None, {TokenTree::ident("skip_all", Span{5})})}),
    };
    // Unrecognised tokens inside an invisible group are skipped one at a time, like the
    // keywords are found: through the group.
    tokens.push_back(TokenTree::group(
        Delimiter::None, {TokenTree::ident("foo", Span{6}), TokenTree::ident("bar", Span{7})}));
    Result<InstrumentArgs> r = parse_instrument_args(tokens);
    ASSERT_TRUE(r.ok()) << r.error().message;
    // Two unrecognised entries, although `foo` and `bar` share one group: skipping the group as a
    // whole would have given one.
    EXPECT_EQ(summary(*r), "name lit \"x\"; skip_all; unrecognized 2");
    EXPECT_EQ(r->unrecognized_inputs[0].span, Span{6});
    EXPECT_EQ(r->unrecognized_inputs[1].span, Span{7});
}

// The recorded spans are those of the values, not of the argument words: `name` begins at 1:1, but
// its value `n` is at 1:8.
TEST(InstrumentArgsParse, SpansKept) {
    auto p = parse_args("name = n, target = \"t\", skip(a), parent = p");
    ASSERT_TRUE(p->result.ok());
    const InstrumentArgs& a = *p->result;
    EXPECT_EQ(pos(p->map, a.name_arg->token.span), "1:8");
    EXPECT_EQ(pos(p->map, a.target_arg->token.span), "1:20");
    EXPECT_EQ(pos(p->map, a.skip_arg.begin()->span), "1:30");
    EXPECT_EQ(pos(p->map, a.parent_arg->span()), "1:43");
}

// Tokens left unread inside a nested group do not stop the parse. The error is held back and
// reported only if the rest succeeds, at the first unread token and naming that group's closing
// delimiter. In `err(Debug, level = 2, extra)` both options have been read, so it stands at the
// second comma.
TEST(InstrumentArgsParse, WholeInputReportsFirstUnreadGroupLast) {
    const ErrorCase cases[] = {
        {"err(Debug, level = 2$, extra)", "unexpected token, expected `)`"},
        {"ret(level = 2, $\"x\")", "unexpected token, expected `)`"},
        {"err(level = 2, Debug $(x))", "unexpected token, expected `)`"},
        {"fields({a $b} = 1)", "unexpected token, expected `}`"},
        {"fields({1 ${b}})", "unexpected token, expected `}`"},
        // Only the first such group counts.
        {"err(Debug, level = 2$, x), ret(Display, level = 3, y)",
         "unexpected token, expected `)`"},
        {"fields({a $b}), err(level = 1, Debug c)", "unexpected token, expected `}`"},
        // Any other error wins, wherever it stands.
        {"err(Debug, level = 2, extra), level = \"warning\"", kUnknownLevelAtEnd},
        {"fields({a b}), name = $fn", "expected identifier, found keyword `fn`"},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

// The default lives in the accessor and not in the model: an empty list has no `level_arg`, yet
// `level()` answers Info.
TEST(InstrumentArgsAccessors, LevelDefaultsToInfo) {
    auto p = parse_args("");
    ASSERT_TRUE(p->result.ok());
    EXPECT_TRUE(p->result->level().is(Level::Kind::Info));
    auto q = parse_args("level = \"warn\"");
    ASSERT_TRUE(q->result.ok());
    EXPECT_TRUE(q->result->level().is(Level::Kind::Warn));
    EXPECT_TRUE(q->result->level_arg.has_value());  // the model is not changed
}

// Without a target the accessor makes up the three trees of `module_path!()`. They come from no
// source token, so every span, the group's delimiters included, must be the call site.
TEST(InstrumentArgsAccessors, TargetDefaultsToModulePath) {
    auto p = parse_args("");
    ASSERT_TRUE(p->result.ok());
    token::TokenStream t = p->result->target();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_TRUE(t[0].is_ident("module_path"));
    EXPECT_TRUE(t[1].is_punct('!'));
    EXPECT_EQ(t[1].spacing, Spacing::Alone);
    EXPECT_TRUE(t[2].is_group(Delimiter::Parenthesis));
    EXPECT_TRUE(t[2].stream.empty());
    EXPECT_TRUE(all_spans(t, Span::call_site()));

    auto q = parse_args("target = \"x\"");
    ASSERT_TRUE(q->result.ok());
    token::TokenStream u = q->result->target();
    // A given target is returned as its single token, with quotes and source span intact.
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].text, "\"x\"");
    EXPECT_EQ(pos(q->map, u[0].span), "1:10");
}

// `write_tokens` appends. The identifier already in `out` shows that earlier contents survive,
// hence three tokens after two writes.
TEST(LitStrOrIdentWrite, PrintsTokenUnchanged) {
    auto p = parse_args("name = r#\"a\"#, target = r#type");
    ASSERT_TRUE(p->result.ok());
    token::TokenStream out = {TokenTree::ident("before")};
    p->result->name_arg->write_tokens(out);
    p->result->target_arg->write_tokens(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].is_literal());
    EXPECT_EQ(out[1].text, "r#\"a\"#");
    EXPECT_EQ(pos(p->map, out[1].span), "1:8");
    EXPECT_TRUE(out[2].is_ident("r#type"));
    EXPECT_EQ(pos(p->map, out[2].span), "1:25");
}

TEST(InstrumentArgsClone, IsIndependent) {
    auto p = parse_args("foo, level = my::L, fields(a = 1), skip(x), err(level = 2)");
    ASSERT_TRUE(p->result.ok());
    const InstrumentArgs& original = *p->result;
    InstrumentArgs copy = original.clone();
    EXPECT_EQ(summary(copy), summary(original));
    EXPECT_EQ(copy.unrecognized_inputs.size(), 1u);
    // Emptying nodes deep inside the copy would show up in the original's summary if the two
    // shared any of them.
    copy.fields_arg->field_list[0].field.value_expr->children.clear();
    copy.level_arg->path.children.clear();
    EXPECT_EQ(summary(original),
              "level my :: L; skip x; fields [a = 1]; err (:: ombrel :: Level :: DEBUG -); "
              "unrecognized 1");
}

// `summary` returns "default" only when no field added any text, so this one comparison covers the
// optional arguments together.
TEST(InstrumentArgsDefault, EverythingAbsent) {
    InstrumentArgs a = InstrumentArgs::default_args();
    EXPECT_EQ(summary(a), "default");
    EXPECT_FALSE(a.skip_all_arg);
    EXPECT_TRUE(a.unrecognized_inputs.empty());
}

}  // namespace
}  // namespace ombrel::attr::testing
