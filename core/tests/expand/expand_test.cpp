// The rebuilt function: the entry's paths, the re-emitted head, the fake-return block, the
// body shapes and the span expression, compared token by token with source text.
#include <gtest/gtest.h>

#include "expand/expand.h"
#include "expand_test_util.h"
#include "syntax/views.h"

namespace ombrel::expand {
namespace {

using testing::find;
using testing::instrument;
using testing::text;

// This opening half stops right where the type goes and leaves the `if false {` brace open, so it
// lexes only once `fake` has added the type and `kFakeEnd`. Line breaks and spacing here don't
// matter, because the assembled string goes through `text()` before it is compared.
const char* kFake =
    "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, "
    "clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] "
    "if false { let __ombrel_attr_fake_return: ";
// Closes the brace that `kFake` opened. `loop {}` never yields a value, so it can initialise a
// variable of whatever type was put in front of it.
const char* kFakeEnd = " = loop {}; return __ombrel_attr_fake_return; }";

// `fake("()")` gives `if false { let __ombrel_attr_fake_return: () = loop {}; return
// __ombrel_attr_fake_return; }` after the allow attribute. The result is plain source text, still
// to be lexed by the caller.
std::string fake(const std::string& ty) { return std::string(kFake) + ty + kFakeEnd; }

// The expected start of a synchronous body. Span and guard are declared outside the `if` and
// assigned inside it, so they outlive that block and stay unset when the level is off. Rust drops
// locals in reverse order, so the guard, declared second, goes before the span it came from.
std::string prologue(const std::string& level, const std::string& span, const std::string& follows = "") {
    return "let __ombrel_attr_span; let __ombrel_attr_guard; if ::ombrel::level_enabled!(" + level +
           ") || ::ombrel::if_log_enabled!(" + level + ", { true } else { false }) { __ombrel_attr_span = " + span +
           "; " + follows + " __ombrel_attr_guard = __ombrel_attr_span.enter(); }";
}

// With neither `err` nor `ret` there is no closure: the user's block is nested as it stands after
// the fake return. The test compares the whole output, so one token too many or too few anywhere
// fails it. The empty arguments also pin the defaults: level INFO, the function's name as span
// name, and a comma after the name even when no field follows.
TEST(Instrument, PlainFunctionWholeOutput) {
    auto e = instrument("", "fn f() { 1; }");
    std::string span = "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"f\",)";
    EXPECT_EQ(e->str(), text("fn f() { {} #[allow(clippy::suspicious_else_formatting)] { " +
                             prologue("::ombrel::Level::INFO", span) +
                             " #[warn(clippy::suspicious_else_formatting)] { " + fake("()") + " { 1; } } } }"));
}

// `err` and `ret` need the body's result, so the body becomes a closure that is called on the
// spot. A `return` in the user's code then leaves only the closure, and the value still reaches
// the `match` or `let` that emits the event.
TEST(Instrument, SyncShapesWithEvents) {
    std::string span = "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"f\",)";
    std::string block = "{ " + fake("()") + " { } }";
    std::string err = "::ombrel::event!(target: module_path!(), ::ombrel::Level::ERROR, error = %e)";
    std::string ret = "::ombrel::event!(target: module_path!(), ::ombrel::Level::INFO, return = ?x)";
    std::string pro = prologue("::ombrel::Level::INFO", span);
    struct Case {
        const char* args;
        std::string body;
    };
    // `err` alone passes `Ok` through without an event. `ret` alone binds the value with no
    // `match`, so it also suits functions that don't return a `Result`. With both, the return
    // event moves into the `Ok` arm, so a failure emits only the error event. The defaults differ
    // too: errors use `%` at ERROR, returned values `?` at INFO.
    const Case cases[] = {
        {"err", pro + " #[allow(clippy::redundant_closure_call)] match (move || " + block +
                    ")() { #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { " + err + "; Err(e) } }"},
        {"ret", pro + " #[allow(clippy::redundant_closure_call)] let x = (move || " + block + ")(); " + ret + "; x"},
        {"err, ret", pro + " #[allow(clippy::redundant_closure_call)] match (move || " + block +
                         ")() { #[allow(clippy::unit_arg)] Ok(x) => { " + ret + "; Ok(x) }, Err(e) => { " + err +
                         "; Err(e) } }"},
    };
    for (const Case& c : cases) {
        auto e = instrument(c.args, "fn f() {}");
        // The head and the empty `{}` are the same for every case, so the table holds only what
        // comes after them.
        EXPECT_EQ(e->str(), text("fn f() { {} " + c.body + " }")) << c.args;
    }
}

// Here an inner `async move` block does the closure's job: a `return` in the user's code ends that
// block, and the outer one still sees the result. The output has no guard; the span travels with
// the future through `Instrument::instrument` instead of being entered around the body.
TEST(Instrument, AsyncShapes) {
    std::string span = "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"f\",)";
    std::string block = "{ " + fake("()") + " { } }";
    std::string err = "::ombrel::event!(target: module_path!(), ::ombrel::Level::ERROR, error = %e)";
    std::string ret = "::ombrel::event!(target: module_path!(), ::ombrel::Level::INFO, return = ?x)";
    struct Case {
        const char* args;
        std::string future;
    };
    // Without events the user's block is the future itself and needs no outer `async`. The last
    // case names `ret` before `err`, the reverse of the synchronous table, and still puts the
    // return event in the `Ok` arm. It also binds the awaited value to `__match_scrutinee` first,
    // where `err` alone matches on the await directly.
    const Case cases[] = {
        {"", "async move " + block},
        {"err", "async move { match async move " + block +
                    ".await { #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { " + err + "; Err(e) } } }"},
        {"ret", "async move { let x = async move " + block + ".await; " + ret + "; x }"},
        {"ret, err", "async move { let __match_scrutinee = async move " + block +
                         ".await; match __match_scrutinee { #[allow(clippy::unit_arg)] Ok(x) => { " + ret +
                         "; Ok(x) }, Err(e) => { " + err + "; Err(e) } } }"},
    };
    for (const Case& c : cases) {
        auto e = instrument(c.args, "async fn f() {}");
        // Both branches await the same future, so a disabled span skips only the wrapping, never
        // the body.
        EXPECT_EQ(e->str(), text("async fn f() { {} let __ombrel_attr_span = " + span +
                                 "; #[allow(clippy::async_yields_async)] let __ombrel_instrument_future = " +
                                 c.future +
                                 "; if !__ombrel_attr_span.is_disabled() { "
                                 "::ombrel::Instrument::instrument(__ombrel_instrument_future, __ombrel_attr_span).await "
                                 "} else { __ombrel_instrument_future.await } }"))
            << c.args;
    }
}

// These cases check one fragment of the output each, as the surrounding shapes are compared in
// full by the tests above.
TEST(Instrument, EventOptionsAndLevels) {
    struct Case {
        const char* args;
        const char* expected;  // a piece of the output
    };
    // A level given inside `err(...)` or `ret(...)` wins over the attribute's own. Without one,
    // the return event follows the attribute's level: `ret, level = "debug"` gives DEBUG. `target`
    // reaches the events as well as the span. A quoted `name` stays a string literal, while a bare
    // `custom` is passed on as an expression. The `follows_from` loop must sit between creating
    // the span and entering it.
    const Case cases[] = {
        {"err(Debug)", "::ombrel::event!(target: module_path!(), ::ombrel::Level::ERROR, error = ?e)"},
        {"err(Display)", "::ombrel::event!(target: module_path!(), ::ombrel::Level::ERROR, error = %e)"},
        {"err(level = \"warn\"), level = \"trace\"",
         "::ombrel::event!(target: module_path!(), ::ombrel::Level::WARN, error = %e)"},
        {"ret, level = \"debug\"", "::ombrel::event!(target: module_path!(), ::ombrel::Level::DEBUG, return = ?x)"},
        {"ret(Display)", "::ombrel::event!(target: module_path!(), ::ombrel::Level::INFO, return = %x)"},
        {"ret(level = \"trace\"), level = \"error\"",
         "::ombrel::event!(target: module_path!(), ::ombrel::Level::TRACE, return = ?x)"},
        {"target = \"t\", err", "::ombrel::event!(target: \"t\", ::ombrel::Level::ERROR, error = %e)"},
        {"name = \"custom\"", "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"custom\",)"},
        {"name = custom", "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, custom,)"},
        {"parent = p, level = \"warn\"", "::ombrel::span!(target: module_path!(), parent: p, ::ombrel::Level::WARN, \"f\",)"},
        {"follows_from = causes", "__ombrel_attr_span = ::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, "
                                  "\"f\",); for cause in causes { __ombrel_attr_span.follows_from(cause); } "
                                  "__ombrel_attr_guard = __ombrel_attr_span.enter();"},
    };
    for (const Case& c : cases) {
        auto e = instrument(c.args, "fn f() {}");
        // The fragment goes through `text()` so that its spacing matches the printed output. It
        // therefore has to lex on its own, with every bracket closed.
        EXPECT_NE(e->str().find(text(c.expected)), std::string::npos) << c.args << "\n" << e->str();
    }
    // In an `async fn` the loop belongs in the enabled branch, ahead of `instrument`, because that
    // call takes the span by value.
    auto a = instrument("follows_from = causes", "async fn f() {}");
    EXPECT_NE(a->str().find(text("if !__ombrel_attr_span.is_disabled() { for cause in causes { "
                                 "__ombrel_attr_span.follows_from(cause); } "
                                 "::ombrel::Instrument::instrument(__ombrel_instrument_future, __ombrel_attr_span).await }")),
              std::string::npos)
        << a->str();
}

// Counts overlapping matches too, since the search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
size_t count_of(const std::string& s, const std::string& needle) {
    size_t n = 0;
    for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
    return n;
}

// The text of the first trees of `out`, as many as `source` lexes into.
std::string head_of(const token::TokenStream& out, const std::string& source) {
    // A group counts as one tree whatever it holds, so `fn f()` is three trees. If `out` is
    // shorter than that, `std::min` keeps the range valid and the caller's comparison fails on the
    // shorter text.
    size_t n = token::lex_at_call_site(source).value().size();
    token::TokenStream head(out.begin(), out.begin() + std::min(n, out.size()));
    return token::to_string(head);
}

// Covers a signature with nearly every optional piece, and checks that the parameter list and body
// keep the brackets the user wrote, by position as well as by text.
TEST(Instrument, HeadPiecesInOrderWithTheirOwnGroups) {
    auto e = instrument("", "#[a] #[b] pub(crate) unsafe extern \"C\" fn f<>(x: u8, y: u8,) -> u8 where {\n  x }");
    std::string head = "#[a] #[b] pub(crate) unsafe extern \"C\" fn f<>(x: u8, y: u8,) -> u8";
    EXPECT_EQ(head_of(e->out, head), text(head));
    const token::TokenStream& out = e->out;
    // The extra tree is the body group. This is an ASSERT because the indexing below counts back
    // from the end.
    ASSERT_EQ(out.size(), token::lex_at_call_site(head).value().size() + 1) << e->str();  // empty `where` dropped
    // Counted from the end: the body, `u8`, `>`, `-`, then the parameter list. The arrow is two
    // punctuation trees, which makes the offset 5.
    const token::TokenTree& params = out[out.size() - 5];
    ASSERT_TRUE(params.is_group(token::Delimiter::Parenthesis)) << e->str();
    EXPECT_EQ(e->pos(params.open), "2:46");
    const token::TokenTree& body = out.back();
    ASSERT_TRUE(body.is_group(token::Delimiter::Brace));
    // The new body group reuses the positions of the user's braces: the opening one is at column
    // 74 of the item's first line, the closing one at column 5 of its second.
    EXPECT_EQ(e->pos(body.open), "2:74");
    EXPECT_EQ(e->pos(body.close), "3:5");

    // A `where` clause that has predicates is kept, unlike the empty one above, and so is the
    // variadic `...`.
    auto w = instrument("", "async fn f<T>(t: T, ...) -> T where T: Copy { t }");
    std::string whead = "async fn f<T>(t: T, ...) -> T where T: Copy";
    EXPECT_EQ(head_of(w->out, whead), text(whead));
}

TEST(Instrument, InnerAttributesComeFirstThenWarnings) {
    // At the start of the body (precise path) and between the signature and the body
    // (speculative path), the inner attribute is emitted first in the new body.
    for (const char* item : {"fn f() { #![allow(unused)] 1; }", "fn f() #![allow(unused)] { 1; }"}) {
        auto e = instrument("", item);
        // Four trees are `fn`, `f`, `()` and the body. In the second item a fifth or later tree
        // would mean that the attribute had stayed outside the braces.
        ASSERT_EQ(e->out.size(), 4u) << item;
        const token::TokenStream& body = e->out.back().stream;
        // Six trees cover `#`, `!`, `[...]`, then `{}`, then `#` and `[...]`, which is just enough
        // to show the order.
        token::TokenStream first(body.begin(), body.begin() + std::min<size_t>(6, body.size()));
        EXPECT_EQ(token::to_string(first), text("#![allow(unused)] {} #[allow(clippy::suspicious_else_formatting)]")) << item;
    }
}

// Checks the type given to the fake return's variable and where its tokens stand, since compiler
// messages about that code point at those spans.
TEST(FakeReturn, TypesAndSpans) {
    struct Case {
        const char* ret;
        const char* local_type;
    };
    // Rust doesn't accept `impl Trait` as the type of a `let`, so each one becomes `_` at whatever
    // depth it occurs, while the type around it is kept: `(Box<impl Debug>, &impl Display)` turns
    // into `(Box<_>, &_)`.
    const Case cases[] = {
        {"-> impl Iterator<Item = String>", "_"},
        {"-> Box<impl Fn()>", "Box<_>"},
        {"-> (Box<impl Debug>, &impl Display)", "(Box<_>, &_)"},
        {"-> u8", "u8"},
        {"-> !", "_"},  // `let x: ! = ...` would need the unstable never type
    };
    for (const Case& c : cases) {
        for (std::string head : {"fn f() ", "async fn f() "}) {
            head += c.ret;
            // A body of `loop {}` fits any return type, so one body serves all the rows.
            auto e = instrument("", head + " { loop {} }");
            EXPECT_NE(e->str().find(text(std::string("__ombrel_attr_fake_return: ") + c.local_type + " = loop")),
                      std::string::npos)
                << head << "\n"
                << e->str();
            EXPECT_EQ(head_of(e->out, head), text(head));  // the signature keeps its impl-trait types
        }
    }
    // With a return type the template tokens stand at its first token; `_` at the impl-trait's.
    auto r = instrument("", "fn f() -> Box<impl Fn()> { loop {} }");
    const token::TokenTree* if_kw = find(r->out, "if", 1);  // the prologue's `if` comes first
    ASSERT_TRUE(if_kw);
    EXPECT_EQ(r->pos(if_kw->span), "2:11");
    EXPECT_EQ(r->pos(find(r->out, "__ombrel_attr_fake_return")->span), "2:11");
    // Column 11 is `Box`, the first token of the return type, and column 15 is `impl`. The
    // placeholder thus points at the exact part it replaces.
    EXPECT_EQ(r->pos(find(r->out, "_")->span), "2:15");
    // Without one they stand at the function's name, the `()` group at the call site.
    auto u = instrument("", "fn name() {}");
    const token::TokenTree* fake_kw = find(u->out, "__ombrel_attr_fake_return");
    ASSERT_TRUE(fake_kw);
    EXPECT_EQ(u->pos(fake_kw->span), "2:4");
    EXPECT_EQ(u->pos(find(u->out, "loop")->span), "2:4");
    // This token sits inside the parentheses of the allow attribute, so it shows that the span is
    // applied to nested tokens as well.
    const token::TokenTree* allow = find(u->out, "unreachable_code");
    EXPECT_EQ(u->pos(allow->span), "2:4");
    // The first `false` is in the prologue's `if_log_enabled!` call, hence index 1. Adding 1 to
    // the pointer steps to the next tree of the same stream, the block of `if false`.
    const token::TokenTree* then = find(u->out, "false", 1) + 1;  // `if false`, after the prologue
    ASSERT_TRUE(then->is_group(token::Delimiter::Brace));
    EXPECT_EQ(u->pos(then->open), "2:4");
    EXPECT_EQ(u->pos(then->close), "2:4");
    // `find` returns the first use of the name, the one in the `let`; the next trees are `:` and
    // the type.
    const token::TokenTree* unit = fake_kw + 2;  // `: ()`
    ASSERT_TRUE(unit->is_group(token::Delimiter::Parenthesis));
    EXPECT_EQ(u->pos(unit->open), "call-site");
}

TEST(Instrument, BodySpansKeepTheUserBlock) {
    auto e = instrument("err", "fn f() -> Result<(), ()> {\n  Ok(())\n}");
    // The closure with the user's code comes before the match arms, so a depth-first search meets
    // the user's `Ok` before the generated ones.
    const token::TokenTree* user_ok = find(e->out, "Ok", 0);  // the user's `Ok` comes first
    ASSERT_TRUE(user_ok);
    EXPECT_EQ(e->pos(user_ok->span), "3:3");
    const token::TokenTree* match = find(e->out, "match");
    ASSERT_TRUE(match);
    EXPECT_EQ(e->pos(match->span), "call-site");  // the wrapped body's block span
}

// gen_block given a block with a span of its own (an `async` block that a function returns):
// the shapes' own tokens stand at that span, the prologue and the asynchronous result at the
// call site.
TEST(GenBlock, ShapesStandAtTheBlockSpan) {
    token::SourceMap map;
    token::TokenStream item_tokens = token::lex("fn f() {}", map).value();
    syntax::Node item = syntax::parse_item_fn_whole(item_tokens).value();
    const syntax::Node& params = *syntax::sig_view(*syntax::fn_view(item).sig).params;
    token::TokenStream block = token::lex("\n  { x }", map).value();
    Span block_span = block.front().span;
    // The arguments are parsed again for each run because `gen_block` is handed them by move.
    // `err` is used because it brings a `match` into both the synchronous and the asynchronous
    // shape.
    auto run = [&](bool is_async, BlockSource source) {
        attr::InstrumentArgs args = attr::parse_instrument_args(token::lex_at_call_site("err").value()).value();
        return gen_block(block, block_span, params, is_async, std::move(args), "f", nullptr, source);
    };
    auto pos = [&](const token::TokenStream& out, std::string_view t, int n) {
        const token::TokenTree* tt = find(out, t, n);
        if (!tt) return std::string("<none>");
        return tt->span.is_call_site() ? std::string("call-site") : std::to_string(map.position(tt->span).line);
    };
    token::TokenStream sync = run(false, BlockSource::FnBody);
    EXPECT_EQ(pos(sync, "let", 0), "call-site");  // PROLOGUE
    EXPECT_EQ(pos(sync, "if", 0), "call-site");
    EXPECT_EQ(pos(sync, "match", 0), "2");
    EXPECT_EQ(pos(sync, "move", 0), "2");
    EXPECT_EQ(pos(sync, "Err", 0), "2");
    // The event is nested in the `Err` arm but doesn't take over the arm's span.
    EXPECT_EQ(pos(sync, "error", 0), "call-site");  // the event's own template
    EXPECT_EQ(pos(sync, "x", 0), "2");              // the user's block keeps its tokens

    token::TokenStream fut = run(true, BlockSource::AsyncBlock);
    EXPECT_EQ(pos(fut, "let", 0), "call-site");
    EXPECT_EQ(pos(fut, "async", 0), "2");  // FUTURE
    EXPECT_EQ(pos(fut, "match", 0), "2");
    EXPECT_EQ(pos(fut, "Ok", 0), "2");
    EXPECT_EQ(pos(fut, "is_disabled", 0), "call-site");
    // Only the body of an `async fn` gets the allow for the async block it becomes.
    EXPECT_EQ(token::to_string(fut).find("async_yields_async"), std::string::npos);
    // Same block and arguments as `fut`; only the `BlockSource` differs, so the attribute depends
    // on that alone.
    std::string fn_body = token::to_string(run(true, BlockSource::FnBody));
    EXPECT_NE(fn_body.find(text("#[allow(clippy::async_yields_async)] let __ombrel_instrument_future")),
              std::string::npos);
}

// Errors replace the whole output with a `compile_error!`, whose first token carries the position
// reported to the user.
TEST(Entry, ErrorsAndFallbacks) {
    struct Case {
        const char* args;
        const char* item;
        const char* expected;
        const char* at;
    };
    // A null `expected` asks only for some `compile_error!`, and a null `at` leaves the position
    // unchecked. Positions are in the item: in `fn f() {} fn g() {}` the second `fn` is at 2:11.
    // Where the input simply ends there is no token to point at, so the error stands at the call
    // site.
    const Case cases[] = {
        {"level = \"info\", level = \"info\"", "fn f() {}", "compile_error!(\"expected only a single `level` argument\");",
         nullptr},
        {"", "const fn f() {}",
         "compile_error!(\"the `#[instrument]` attribute may not be used with `const fn`s\");", "call-site"},
        {"", "fn f();", "compile_error!(\"expected curly braces\");", "2:7"},
        {"", "fn f()", "compile_error!(\"unexpected end of input, expected curly braces\");", "call-site"},
        {"", "fn f() {} fn g() {}", "compile_error!(\"unexpected token\");", "2:11"},
        // No warning items either: the model is dropped unused.
        {"what", "const fn f() {}",
         "compile_error!(\"the `#[instrument]` attribute may not be used with `const fn`s\");", "call-site"},
        {"", "struct S;", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto e = instrument(c.args, c.item);
        if (c.expected) {
            EXPECT_EQ(e->str(), text(c.expected)) << c.item;
        }
        // An ASSERT, because the next checks read the first token.
        ASSERT_FALSE(e->out.empty());
        EXPECT_TRUE(e->out[0].is_ident("compile_error")) << e->str();
        if (c.at) {
            EXPECT_EQ(e->pos(e->out[0].span), c.at);
        }
    }
    // A const fn whose body does not parse is rebuilt by the speculative path, `const` kept.
    auto s = instrument("", "const fn f() { let }");
    EXPECT_EQ(head_of(s->out, "const fn f()"), text("const fn f()")) << s->str();
    ASSERT_FALSE(s->out.empty());
    EXPECT_TRUE(s->out.back().is_group(token::Delimiter::Brace));
}

// The span's name keeps the `r#` prefix. The second item has an inner attribute between signature
// and body, which sends it down the speculative path, so both paths are covered.
TEST(Entry, RawIdentifierName) {
    for (const char* item : {"fn r#match() {}", "fn r#match() #![a] {}"}) {
        auto e = instrument("", item);
        EXPECT_NE(e->str().find("\"r#match\""), std::string::npos) << item;
    }
}

TEST(Entry, SpeculativePathKeepsTheHeadAndSeesNoReturnedFuture) {
    // Outer attributes in their order, before the visibility; the body as tokens.
    auto e = instrument("", "#[b] #[a] pub fn f() #![c] { let }");
    EXPECT_EQ(head_of(e->out, "#[b] #[a] pub fn f()"), text("#[b] #[a] pub fn f()"));
    // An `async fn` whose body does not parse keeps its asynchronous shape; its trailing
    // `async` block is not taken for a returned future.
    auto a = instrument("", "async fn f() { let x = ; async {} }");
    std::string s = a->str();
    EXPECT_NE(s.find(text("let __ombrel_instrument_future = async move")), std::string::npos) << s;
    // The body must come through unbroken, with nothing inserted into the trailing `async {}`, and
    // the whole output must hold exactly one span.
    EXPECT_NE(s.find(text("{ let x = ; async {} }")), std::string::npos) << s;
    EXPECT_EQ(count_of(s, text("::ombrel::span!")), 1u) << s;
}

TEST(Entry, UnrecognisedArgumentWarnsOnceOnEitherPath) {
    size_t precise = count_of(instrument("what", "fn f() {}")->str(), "OMBREL_INSTRUMENT_WARNING");
    size_t speculative = count_of(instrument("what", "fn f() #![a] {}")->str(), "OMBREL_INSTRUMENT_WARNING");
    // Without this check the comparison below would also hold if neither path warned at all.
    EXPECT_GT(precise, 0u);
    EXPECT_EQ(speculative, precise);
}

}  // namespace
}  // namespace ombrel::expand
