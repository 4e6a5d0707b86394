// The span expression: recorded parameters, skips, custom fields and their renaming.
#include <gtest/gtest.h>

#include <functional>

#include "expand/expand.h"
#include "expand_test_util.h"
#include "syntax/views.h"

namespace ombrel::expand {
namespace {

using testing::find;
using testing::instrument;
using testing::text;

// The `::ombrel::span!(...)` group's contents in the expansion of `item` with `args`.
std::string span_args(const testing::Expansion& e) {
    // Whole token texts are compared, so `__ombrel_attr_span` in the prologue isn't mistaken for
    // the macro's name.
    const token::TokenTree* span = find(e.out, "span");
    if (!span) return "<no span>";
    // The group follows `span` `!` in the same stream; find that stream.
    std::function<const token::TokenTree*(const token::TokenStream&)> group_after =
        [&](const token::TokenStream& s) -> const token::TokenTree* {
        // Compares addresses rather than text, to find the very token that `find` returned.
        // Writing the bound as `i + 2 < s.size()` keeps the unsigned arithmetic from wrapping on
        // short streams and guarantees that the group's index exists.
        for (size_t i = 0; i + 2 < s.size(); ++i)
            if (&s[i] == span) return &s[i + 2];
        for (const token::TokenTree& t : s)
            if (t.is_group())
                if (const token::TokenTree* g = group_after(t.stream)) return g;
        return nullptr;
    };
    const token::TokenTree* g = group_after(e.out);
    return g ? token::to_string(g->stream) : "<no group>";
}

// Everything up to and including the comma after the name. It fits only functions called `f` at
// the default level and without a `parent`.
const char* kHead = "target: module_path!(), ::ombrel::Level::INFO, \"f\", ";

TEST(GenSpan, RecordedParametersAndCustomFields) {
    struct Case {
        const char* args;
        const char* item;
        const char* fields;  // what follows the name's comma
    };
    // A custom field hides the parameter of the same name. For dotted names the first and last
    // segments must both match: `a.a` and `a.b.a` hide `a`, but `a.b` doesn't, and neither does
    // the braced `{a}`. A bare field name gets `field::Empty`, while `?a` and `%a` stay as
    // written. `skip_all` drops the parameters but not the custom fields, and a trailing comma
    // appears only if the user wrote one.
    const Case cases[] = {
        {"", "fn f() {}", ""},
        {"", "fn f(a: String, b: Foo) {}", "a = a, b = ::ombrel::field::debug(&b),"},
        {"", "fn f(&mut self, n: String) {}", "self = ::ombrel::field::debug(&self), n = n,"},
        {"", "fn f(self: Box<Self>) {}", "self = ::ombrel::field::debug(&self),"},
        {"skip(self)", "fn f(&self, n: u8) {}", "n = n,"},
        {"", "fn f(_: u64, (a, b): (u8, u8), Point { x, .. }: Point) {}",
         "a = ::ombrel::field::debug(&a), b = ::ombrel::field::debug(&b), x = ::ombrel::field::debug(&x),"},
        {"skip_all", "fn f(a: u8, b: u8) {}", ""},
        {"skip_all, fields(c = a)", "fn f(a: u8) {}", "c = a"},
        {"skip(a)", "fn f(a: u8, b: u8) {}", "b = b,"},
        {"fields()", "fn f(a: u8) {}", "a = a,"},
        {"fields(x = 1,)", "fn f(a: u8) {}", "a = a, x = 1,"},
        {"fields(a)", "fn f(a: u8, b: u8) {}", "b = b, a = ::ombrel::field::Empty"},
        {"fields(?a)", "fn f(a: u8, b: u8) {}", "b = b, ? a"},
        {"fields(%a)", "fn f(a: u8, b: u8) {}", "b = b, % a"},
        {"fields(a = 1)", "fn f(a: u8, b: u8) {}", "b = b, a = 1"},
        {"fields(a.a)", "fn f(a: u8, b: u8) {}", "b = b, a.a = ::ombrel::field::Empty"},
        {"fields(a.b.a)", "fn f(a: u8, b: u8) {}", "b = b, a.b.a = ::ombrel::field::Empty"},
        {"fields(a.b)", "fn f(a: u8, b: u8) {}", "a = a, b = b, a.b = ::ombrel::field::Empty"},
        {"fields({a} = 1)", "fn f(a: u8) {}", "a = a, { a } = 1"},
        {"parent = None", "fn f() {}", nullptr},
    };
    for (const Case& c : cases) {
        auto e = instrument(c.args, c.item);
        // A null `fields` marks the row with a `parent`, which goes between target and level and
        // so can't be built from `kHead`.
        std::string expected =
            c.fields ? std::string(kHead) + c.fields
                     : "target: module_path!(), parent: None, ::ombrel::Level::INFO, \"f\",";
        EXPECT_EQ(span_args(*e), text(expected)) << c.args << " / " << c.item;
    }
}

// Identifiers that refer to a parameter are moved to that parameter's span; the comparison of text
// alone would not notice if they weren't.
TEST(GenSpan, SelfAndRenamedIdentifiersTakeTheParameterSpans) {
    auto e = instrument("fields(len = x.len())", "fn f(&mut self, x: Vec<u8>) {}");
    std::string s = span_args(*e);
    EXPECT_EQ(s, text(std::string(kHead) + "self = ::ombrel::field::debug(&self), x = ::ombrel::field::debug(&x), "
                                           "len = x.len()"));
    // Both `self` tokens stand at the whole self parameter (its `&`).
    EXPECT_EQ(e->pos(find(e->out, "self", 0)->span), "2:11");  // the signature's own
    EXPECT_EQ(e->pos(find(e->out, "self", 1)->span), "2:6");
    EXPECT_EQ(e->pos(find(e->out, "self", 2)->span), "2:6");
    // `x` in the field value takes the span of the parameter `x`.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e->pos(find(e->out, "x", i)->span), "2:17") << i;
    // The template's own tokens stand at the call site.
    EXPECT_EQ(e->pos(find(e->out, "debug")->span), "call-site");
    EXPECT_EQ(e->pos(find(e->out, "target")->span), "call-site");
}

// The error takes the place of the span expression only, so the function around it is still
// generated. In `skip(a, nope)` the unknown name starts at column 9, which is where the error must
// point.
TEST(GenSpan, SkippingANonExistentParameter) {
    auto e = instrument("skip(a, nope)", "fn f(a: u8) -> u8 { a }");
    std::string s = e->str();
    EXPECT_EQ(s.find("::ombrel :: span"), std::string::npos);
    const std::string err = text("__ombrel_attr_span = compile_error!(\"attempting to skip non-existent parameter\");");
    EXPECT_NE(s.find(err), std::string::npos) << s;
    // Every token of the error, its group and literal included, stands at the name.
    const token::TokenTree* ce = find(e->out, "compile_error");
    ASSERT_TRUE(ce);
    EXPECT_EQ(e->pos(ce->span), "1:9");
    EXPECT_EQ(e->pos((ce + 1)->span), "1:9");  // `!`
    const token::TokenTree* group = ce + 2;
    ASSERT_TRUE(group->is_group(token::Delimiter::Parenthesis));
    EXPECT_EQ(e->pos(group->open), "1:9");
    EXPECT_EQ(e->pos(group->close), "1:9");
    // An ASSERT, because the next line reads the only element, the message literal.
    ASSERT_EQ(group->stream.size(), 1u);
    EXPECT_EQ(e->pos(group->stream[0].span), "1:9");
    // `rfind` with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(s.rfind(text("fn f(a: u8) -> u8"), 0), 0u);  // the function is still emitted whole
    // `_` binds nothing, and a receiver's `_self` is an ordinary name without a receiver type.
    auto w = instrument("skip(x)", "fn f(_: u8) {}");
    EXPECT_NE(w->str().find("attempting to skip"), std::string::npos);
    // Two names that match nothing: one error, for one of them.
    auto two = instrument("skip(p, q)", "fn f(a: u8) {}");
    const token::TokenTree* first = find(two->out, "compile_error", 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(find(two->out, "compile_error", 1));
    // Either name is accepted, `p` at column 6 or `q` at column 9: the test fixes that there is
    // one error, not which name it reports.
    EXPECT_TRUE(two->pos(first->span) == "1:6" || two->pos(first->span) == "1:9") << two->pos(first->span);
}

// gen_span called directly, with a receiver type (an async fn declared inside a method).
struct Direct {
    // `item` and `receiver` must be set before `run` is called. After that it can be called
    // repeatedly, as it parses its arguments afresh each time.
    token::SourceMap map;
    syntax::Node item;
    syntax::Node receiver;
    std::string run(std::string_view args_src) {
        Result<token::TokenStream> a = token::lex(args_src, map);
        EXPECT_TRUE(a.ok());
        Result<attr::InstrumentArgs> args = attr::parse_instrument_args(a.value());
        EXPECT_TRUE(args.ok()) << args_src;
        const syntax::Node* params = syntax::sig_view(*syntax::fn_view(item).sig).params;
        // The name is handed over as literal source text, so the quotes are part of it.
        token::TokenStream name{token::TokenTree::literal("\"f\"")};
        return token::to_string(gen_span(*params, &receiver, args.value(), attr::Level::info(), name));
    }
};

TEST(GenSpan, ReceiverTypeRenamesSelf) {
    Direct d;
    // Both token streams stay in scope until the last `run`, as the nodes parsed from them are not
    // given tokens of their own here.
    token::TokenStream item_tokens = token::lex("async fn inner(_self: &Foo, n: u64) {}", d.map).value();
    token::TokenStream receiver_tokens = token::lex_at_call_site("Foo").value();
    d.item = syntax::parse_item_fn_whole(item_tokens).value();
    d.receiver = syntax::parse_type_whole(receiver_tokens).value();
    auto span_of = [](const std::string& fields) {
        return text("::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, \"f\", " + fields + ")");
    };
    // With a receiver type, the parameter `_self` is recorded under the name `self` while its
    // value still reads `_self`. Skips and custom fields are matched against the new name, so
    // `skip(self)` works and `skip(_self)` is an unknown parameter.
    EXPECT_EQ(d.run(""), span_of("self = ::ombrel::field::debug(&_self), n = n,"));
    EXPECT_EQ(d.run("skip(self)"), span_of("n = n,"));
    EXPECT_EQ(d.run("skip(_self)"), text("compile_error!(\"attempting to skip non-existent parameter\")"));
    EXPECT_EQ(d.run("fields(self = 1)"), span_of("n = n, self = 1"));
    // In field values `self` becomes `_self`, and `Self` becomes `Foo` where it is the whole type
    // of a cast or a generic argument of a call. As the start of a path, in `Self::new()`, it is
    // left alone.
    EXPECT_EQ(d.run("fields(a = self.len(), b = n as Self, c = size_of::<Self>(), d = Self::new())"),
              span_of("self = ::ombrel::field::debug(&_self), n = n, a = _self.len(), b = n as Foo, "
                      "c = size_of::<Foo>(), d = Self::new()"));
    // The limits of the renaming: `Self` behind a reference, in a closure's parameter type, and
    // `self` among a macro's tokens all stay as written.
    EXPECT_EQ(d.run("fields(a = x as &Self, b = |v: Box<Self>| v, c = format!(\"{}\", self))"),
              span_of("self = ::ombrel::field::debug(&_self), n = n, a = x as &Self, b = |v: Box<Self>| v, "
                      "c = format!(\"{}\", self)"));
}

}  // namespace
}  // namespace ombrel::expand
