// The rebuilt function: the entry's paths, the re-emitted head, the fake-return block, the
// body shapes and the span expression, compared token by token with source text.
#include <gtest/gtest.h>

#include "expand/expand.h"
#include "expand_test_util.h"

namespace ombrel::expand {
namespace {

using testing::find;
using testing::instrument;
using testing::text;

const char* kFake =
    "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, "
    "clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] "
    "if false { let __ombrel_attr_fake_return: ";
const char* kFakeEnd = " = loop {}; return __ombrel_attr_fake_return; }";

std::string fake(const std::string& ty) { return std::string(kFake) + ty + kFakeEnd; }

std::string prologue(const std::string& level, const std::string& span, const std::string& follows = "") {
    return "let __ombrel_attr_span; let __ombrel_attr_guard; if ::ombrel::level_enabled!(" + level +
           ") || ::ombrel::if_log_enabled!(" + level + ", { true } else { false }) { __ombrel_attr_span = " + span +
           "; " + follows + " __ombrel_attr_guard = __ombrel_attr_span.enter(); }";
}

TEST(Instrument, PlainFunctionWholeOutput) {
    auto e = instrument("", "fn f() { 1; }");
    std::string span = "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"f\",)";
    EXPECT_EQ(e->str(), text("fn f() { {} #[allow(clippy::suspicious_else_formatting)] { " +
                             prologue("::ombrel::Level::INFO", span) +
                             " #[warn(clippy::suspicious_else_formatting)] { " + fake("()") + " { 1; } } } }"));
}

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
        EXPECT_EQ(e->str(), text("fn f() { {} " + c.body + " }")) << c.args;
    }
}

TEST(Instrument, AsyncShapes) {
    std::string span = "::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"f\",)";
    std::string block = "{ " + fake("()") + " { } }";
    std::string err = "::ombrel::event!(target: module_path!(), ::ombrel::Level::ERROR, error = %e)";
    std::string ret = "::ombrel::event!(target: module_path!(), ::ombrel::Level::INFO, return = ?x)";
    struct Case {
        const char* args;
        std::string future;
    };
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
        EXPECT_EQ(e->str(), text("async fn f() { {} let __ombrel_attr_span = " + span +
                                 "; let __ombrel_instrument_future = " + c.future +
                                 "; if !__ombrel_attr_span.is_disabled() { "
                                 "::ombrel::Instrument::instrument(__ombrel_instrument_future, __ombrel_attr_span).await "
                                 "} else { __ombrel_instrument_future.await } }"))
            << c.args;
    }
}

TEST(Instrument, EventOptionsAndLevels) {
    struct Case {
        const char* args;
        const char* expected;  // a piece of the output
    };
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
        EXPECT_NE(e->str().find(text(c.expected)), std::string::npos) << c.args << "\n" << e->str();
    }
    auto a = instrument("follows_from = causes", "async fn f() {}");
    EXPECT_NE(a->str().find(text("if !__ombrel_attr_span.is_disabled() { for cause in causes { "
                                 "__ombrel_attr_span.follows_from(cause); } "
                                 "::ombrel::Instrument::instrument(__ombrel_instrument_future, __ombrel_attr_span).await }")),
              std::string::npos)
        << a->str();
}

// The text of the first trees of `out`, as many as `source` lexes into.
std::string head_of(const token::TokenStream& out, const std::string& source) {
    size_t n = token::lex_at_call_site(source).value().size();
    token::TokenStream head(out.begin(), out.begin() + std::min(n, out.size()));
    return token::to_string(head);
}

TEST(Instrument, HeadPiecesInOrderWithTheirOwnGroups) {
    auto e = instrument("", "#[a] #[b] pub(crate) unsafe extern \"C\" fn f<>(x: u8, y: u8,) -> u8 where {\n  x }");
    std::string head = "#[a] #[b] pub(crate) unsafe extern \"C\" fn f<>(x: u8, y: u8,) -> u8";
    EXPECT_EQ(head_of(e->out, head), text(head));
    const token::TokenStream& out = e->out;
    ASSERT_EQ(out.size(), token::lex_at_call_site(head).value().size() + 1) << e->str();  // empty `where` dropped
    const token::TokenTree& params = out[out.size() - 5];
    ASSERT_TRUE(params.is_group(token::Delimiter::Parenthesis)) << e->str();
    EXPECT_EQ(e->pos(params.open), "2:46");
    const token::TokenTree& body = out.back();
    ASSERT_TRUE(body.is_group(token::Delimiter::Brace));
    EXPECT_EQ(e->pos(body.open), "2:74");
    EXPECT_EQ(e->pos(body.close), "3:5");

    auto w = instrument("", "async fn f<T>(t: T, ...) -> T where T: Copy { t }");
    std::string whead = "async fn f<T>(t: T, ...) -> T where T: Copy";
    EXPECT_EQ(head_of(w->out, whead), text(whead));
}

TEST(Instrument, InnerAttributesComeFirstThenWarnings) {
    // At the start of the body (precise path) and between the signature and the body
    // (speculative path), the inner attribute is emitted first in the new body.
    for (const char* item : {"fn f() { #![allow(unused)] 1; }", "fn f() #![allow(unused)] { 1; }"}) {
        auto e = instrument("", item);
        ASSERT_EQ(e->out.size(), 4u) << item;
        const token::TokenStream& body = e->out.back().stream;
        token::TokenStream first(body.begin(), body.begin() + std::min<size_t>(6, body.size()));
        EXPECT_EQ(token::to_string(first), text("#![allow(unused)] {} #[allow(clippy::suspicious_else_formatting)]")) << item;
    }
}

TEST(FakeReturn, TypesAndSpans) {
    struct Case {
        const char* ret;
        const char* local_type;
    };
    const Case cases[] = {
        {"-> impl Iterator<Item = String>", "_"},
        {"-> Box<impl Fn()>", "Box<_>"},
        {"-> (Box<impl Debug>, &impl Display)", "(Box<_>, &_)"},
        {"-> u8", "u8"},
        {"-> !", "_"},  // `let x: ! = ...` would need the unstable never type
    };
    for (const Case& c : cases) {
        auto e = instrument("", std::string("fn f() ") + c.ret + " { loop {} }");
        EXPECT_NE(e->str().find(text(std::string("__ombrel_attr_fake_return: ") + c.local_type + " = loop")),
                  std::string::npos)
            << c.ret << "\n"
            << e->str();
        std::string head = std::string("fn f() ") + c.ret;
        EXPECT_EQ(head_of(e->out, head), text(head));  // the signature keeps its impl-trait types
    }
    // With a return type the template tokens stand at its first token; `_` at the impl-trait's.
    auto r = instrument("", "fn f() -> Box<impl Fn()> { loop {} }");
    const token::TokenTree* if_kw = find(r->out, "if", 1);  // the prologue's `if` comes first
    ASSERT_TRUE(if_kw);
    EXPECT_EQ(r->pos(if_kw->span), "2:11");
    EXPECT_EQ(r->pos(find(r->out, "__ombrel_attr_fake_return")->span), "2:11");
    EXPECT_EQ(r->pos(find(r->out, "_")->span), "2:15");
    // Without one they stand at the function's name, the `()` group at the call site.
    auto u = instrument("", "fn name() {}");
    const token::TokenTree* fake_kw = find(u->out, "__ombrel_attr_fake_return");
    ASSERT_TRUE(fake_kw);
    EXPECT_EQ(u->pos(fake_kw->span), "2:4");
    EXPECT_EQ(u->pos(find(u->out, "loop")->span), "2:4");
    const token::TokenTree* allow = find(u->out, "unreachable_code");
    EXPECT_EQ(u->pos(allow->span), "2:4");
}

TEST(Instrument, BodySpansKeepTheUserBlock) {
    auto e = instrument("err", "fn f() -> Result<(), ()> {\n  Ok(())\n}");
    const token::TokenTree* user_ok = find(e->out, "Ok", 0);  // the user's `Ok` comes first
    ASSERT_TRUE(user_ok);
    EXPECT_EQ(e->pos(user_ok->span), "3:3");
    const token::TokenTree* match = find(e->out, "match");
    ASSERT_TRUE(match);
    EXPECT_EQ(e->pos(match->span), "call-site");  // the wrapped body's block span
}

TEST(Entry, ErrorsAndFallbacks) {
    struct Case {
        const char* args;
        const char* item;
        const char* expected;
        const char* at;
    };
    const Case cases[] = {
        {"level = \"info\", level = \"info\"", "fn f() {}", "compile_error!(\"expected only a single `level` argument\");",
         nullptr},
        {"", "const fn f() {}",
         "compile_error!(\"the `#[instrument]` attribute may not be used with `const fn`s\");", "call-site"},
        {"", "fn f();", "compile_error!(\"expected curly braces\");", "2:7"},
        {"", "struct S;", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto e = instrument(c.args, c.item);
        if (c.expected) {
            EXPECT_EQ(e->str(), text(c.expected)) << c.item;
        }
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

TEST(Entry, RawIdentifierName) {
    auto e = instrument("", "fn r#match() {}");
    EXPECT_NE(e->str().find("\"r#match\""), std::string::npos);
}

size_t count(const std::string& s, const std::string& needle) {
    size_t n = 0;
    for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
    return n;
}

TEST(Entry, UnrecognisedArgumentWarnsOnceOnEitherPath) {
    size_t precise = count(instrument("what", "fn f() {}")->str(), "OMBREL_INSTRUMENT_WARNING");
    size_t speculative = count(instrument("what", "fn f() #![a] {}")->str(), "OMBREL_INSTRUMENT_WARNING");
    EXPECT_GT(precise, 0u);
    EXPECT_EQ(speculative, precise);
}

}  // namespace
}  // namespace ombrel::expand
