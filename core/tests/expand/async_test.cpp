// Returned futures: which bodies are recognised, and how the recognised ones are rebuilt.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "attr/args.h"
#include "expand/async_info.h"
#include "syntax/parser.h"
#include "syntax/views.h"
#include "token/lexer.h"

namespace {

using ombrel::attr::InstrumentArgs;
using ombrel::expand::AsyncInfo;
using ombrel::expand::AsyncShape;
using ombrel::syntax::Node;
using ombrel::token::Span;
using ombrel::token::SourceMap;
using ombrel::token::TokenStream;
using ombrel::token::TokenTree;

struct Parsed {
    SourceMap map;
    TokenStream tokens;  // what `item` was read from
    Node item;
};

Parsed parse_fn(const std::string& source) {
    Parsed p;
    auto tokens = ombrel::token::lex(source, p.map);
    EXPECT_TRUE(tokens.ok()) << source;
    if (!tokens.ok()) return p;
    p.tokens = std::move(tokens).value();
    auto item = ombrel::syntax::parse_item_fn_whole(p.tokens);
    EXPECT_TRUE(item.ok()) << source << ": " << (item.ok() ? "" : item.error().message);
    if (item.ok()) p.item = std::move(item).value();
    return p;
}

// Source-like text of `source` lexed, for comparing with generated tokens.
std::string text_of(const std::string& source) {
    auto tokens = ombrel::token::lex_at_call_site(source);
    EXPECT_TRUE(tokens.ok()) << source;
    return tokens.ok() ? ombrel::token::to_string(*tokens) : std::string{};
}

std::string text_of(const Node& node) { return ombrel::token::to_string(ombrel::syntax::print(node)); }

InstrumentArgs args_of(const std::string& source) {
    auto tokens = ombrel::token::lex_at_call_site(source);
    EXPECT_TRUE(tokens.ok()) << source;
    auto args = ombrel::attr::parse_instrument_args(tokens.ok() ? *tokens : TokenStream{});
    EXPECT_TRUE(args.ok()) << source;
    return args.ok() ? std::move(args).value() : InstrumentArgs{};
}

size_t count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Recognition

enum class Expect { Absent, Block, BoxedBlock, Inner };

struct RecognitionCase {
    const char* source;
    Expect expect;
    const char* replaced = nullptr;  // the replaced statement, as source text
    const char* receiver = nullptr;  // the receiver type, as source text; nullptr: absent
};

TEST(AsyncInfoFromFn, RecognisesTheThreeShapesAndNothingElse) {
    const RecognitionCase cases[] = {
        // Async blocks returned as they are.
        {"fn f() -> impl Future<Output = ()> { async move { 1 } }", Expect::Block, "async move { 1 }"},
        {"fn f() { async { }; }", Expect::Block, "async { };"},
        {"fn f() { let a = 1; async { a }; let b = 2; fn g() {} m!(); }", Expect::Block, "async { a };"},
        {"fn f() { #[allow(unused)] async { } }", Expect::Block, "#[allow(unused)] async { }"},
        // A stray `;` is passed over like the other statements that are not expressions.
        {"fn f() { async { };; }", Expect::Block, "async { };"},
        {"fn f() { ; Box::pin(async { }); ; }", Expect::BoxedBlock, "Box::pin(async { });"},
        // Boxed async blocks: a suffix test on the callee's text.
        {"fn f() { Box::pin(async move { }) }", Expect::BoxedBlock, "Box::pin(async move { })"},
        {"fn f() { Box::pin(async move { }, extra) }", Expect::BoxedBlock, "Box::pin(async move { }, extra)"},
        {"fn f() { ::std::boxed::Box::<T>::pin(async { }); }", Expect::BoxedBlock,
         "::std::boxed::Box::<T>::pin(async { });"},
        {"fn f() { std::boxed::Box::pin(async { }) }", Expect::BoxedBlock, "std::boxed::Box::pin(async { })"},
        {"fn f() { MyBox::pin(async { }) }", Expect::BoxedBlock, "MyBox::pin(async { })"},
        // Boxed calls of an async fn declared in the body; the receiver from `_self`.
        {"fn m(&self, x: u32) { async fn inner(_self: &Self, x: u32) {} Box::pin(inner(self, x)) }",
         Expect::Inner, "async fn inner(_self: &Self, x: u32) {}", "Self"},
        {"fn m(&self) { async fn inner(_self: &mut Foo<T>) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner(_self: &mut Foo<T>) {}", "Foo<T>"},
        {"fn m(self) { async fn inner(_self: Box<Self>) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner(_self: Box<Self>) {}", "Box<Self>"},
        {"fn m(&self) { async fn inner(_self: &Arc<Self>) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner(_self: &Arc<Self>) {}", "Arc<Self>"},
        {"fn m(&self) { async fn inner(x: u32, mut _self: &Foo) {} Box::pin(inner(1, self)) }", Expect::Inner,
         "async fn inner(x: u32, mut _self: &Foo) {}", "Foo"},
        {"fn m(&self) { async fn inner<'a>(_self: &'a mut Self) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner<'a>(_self: &'a mut Self) {}", "Self"},
        {"fn m(&self) { async fn inner(_self: &<T as Tr>::Out) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner(_self: &<T as Tr>::Out) {}", "<T as Tr>::Out"},
        {"fn m(&self) { async fn inner(_self: &&Foo) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner(_self: &&Foo) {}"},
        {"fn m(&self) { async fn inner(_self: (Foo, Bar)) {} Box::pin(inner(self)) }", Expect::Inner,
         "async fn inner(_self: (Foo, Bar)) {}"},
        {"fn m() { async fn inner(this: &Foo) {} Box::pin(inner(x)) }", Expect::Inner,
         "async fn inner(this: &Foo) {}"},
        {"fn m() { async fn inner() {} Box::pin(::inner()) }", Expect::Inner, "async fn inner() {}"},
        {"fn m() { async fn inner<T>() {} Box::pin(inner::<u8>()) }", Expect::Inner, "async fn inner<T>() {}"},
        {"fn m() { async fn other() {} async fn inner() {} let a = 1; Box::pin(inner()); }", Expect::Inner,
         "async fn inner() {}"},
        // Not recognised.
        {"async fn f() { async move { } }", Expect::Absent},
        {"async fn f() { Box::pin(async move { }) }", Expect::Absent},
        {"fn f() { fut }", Expect::Absent},
        {"fn f() { Box::pin(fut) }", Expect::Absent},
        {"fn f() { Box::pin() }", Expect::Absent},
        {"fn f() { (Box::pin)(async { }) }", Expect::Absent},
        {"fn f() { b.pin(async { }) }", Expect::Absent},
        {"fn f() { Box::new(async { }) }", Expect::Absent},
        {"fn f() { let a = 1; fn g() {} }", Expect::Absent},
        {"fn f() {}", Expect::Absent},
        {"fn f() { { async { } } }", Expect::Absent},
        {"fn f(x: u8) { match x { _ => async { } } }", Expect::Absent},
        {"fn m() { fn inner() {} Box::pin(inner()) }", Expect::Absent},
        {"fn m() { Box::pin(inner()) }", Expect::Absent},
        {"fn m() { async fn inner() {} Box::pin(self::inner()) }", Expect::Absent},
        {"fn m() { async fn inner() {} Box::pin(Self::inner()) }", Expect::Absent},
        {"fn m() { { async fn inner() {} } Box::pin(inner()) }", Expect::Absent},
        {"fn m() { mod x { async fn inner() {} } Box::pin(inner()) }", Expect::Absent},
    };
    for (const RecognitionCase& c : cases) {
        SCOPED_TRACE(c.source);
        Parsed p = parse_fn(c.source);
        std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.item);
        if (c.expect == Expect::Absent) {
            EXPECT_FALSE(info.has_value());
            continue;
        }
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->outer_function, &p.item);
        ASSERT_NE(info->replaced_statement, nullptr);
        EXPECT_EQ(text_of(*info->replaced_statement), text_of(c.replaced));
        const AsyncShape& shape = info->async_shape;
        if (c.expect == Expect::Inner) {
            EXPECT_EQ(shape.kind, AsyncShape::Kind::InnerFunction);
            ASSERT_NE(shape.inner_function, nullptr);
            EXPECT_TRUE(shape.inner_function->is(ombrel::syntax::NodeKind::ItemFn));
            if (c.receiver == nullptr) {
                EXPECT_FALSE(info->receiver_type.has_value());
            } else {
                ASSERT_TRUE(info->receiver_type.has_value());
                EXPECT_TRUE(info->receiver_type->is(ombrel::syntax::NodeKind::TypePath));
                EXPECT_EQ(text_of(*info->receiver_type), text_of(c.receiver));
            }
        } else {
            EXPECT_EQ(shape.kind, AsyncShape::Kind::AsyncBlock);
            ASSERT_NE(shape.async_block, nullptr);
            EXPECT_TRUE(shape.async_block->is(ombrel::syntax::NodeKind::ExprAsync));
            EXPECT_EQ(shape.boxed_pin, c.expect == Expect::BoxedBlock);
            EXPECT_FALSE(info->receiver_type.has_value());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Rewriting

std::string rewrite(const std::string& source, const std::string& args = "") {
    Parsed p = parse_fn(source);
    std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.item);
    EXPECT_TRUE(info.has_value()) << source;
    if (!info) return {};
    std::string name = ombrel::syntax::sig_view(*ombrel::syntax::fn_view(p.item).sig).ident->tok().text.str();
    return ombrel::token::to_string(std::move(*info).gen_async(args_of(args), name));
}

// The instrumented future that replaces an async block of the function `name` whose only
// recorded field text is `fields` and whose block is `block`.
std::string instrumented_block(const std::string& name, const std::string& fields, const std::string& block) {
    return "async move { let __ombrel_attr_span = ::ombrel::span!(target: module_path!(), "
           "::ombrel::Level::INFO, \"" + name + "\", " + fields + "); "
           "let __ombrel_instrument_future = async move " + block + "; "
           "if !__ombrel_attr_span.is_disabled() { "
           "::ombrel::Instrument::instrument(__ombrel_instrument_future, __ombrel_attr_span).await } "
           "else { __ombrel_instrument_future.await } }";
}

TEST(AsyncInfoGenAsync, RebuildsAReturnedAsyncBlock) {
    struct Case {
        const char* source;
        std::string expected;
    };
    const Case cases[] = {
        // Boxed, after a `let`: the outer head unchanged, the outer parameters recorded.
        {"fn f(a: u32) -> Pin<Box<dyn Future<Output = ()>>> { let b = a; Box::pin(async move { b; }) }",
         "fn f(a: u32) -> Pin<Box<dyn Future<Output = ()>>> { let b = a; ::std::boxed::Box::pin(" +
             instrumented_block("f", "a = a,", "{ b; }") + ") }"},
        // Without `move`, with an attribute of its own, and not boxed.
        {"fn f() -> impl Future<Output = ()> { #[allow(unreachable_code)] async { () } }",
         "fn f() -> impl Future<Output = ()> { #[allow(unreachable_code)] " +
             instrumented_block("f", "", "{ () }") + " }"},
        // Boxed with the attribute: it goes inside the parentheses.
        {"fn f() { Box::pin(#[allow(unused)] async {}) }",
         "fn f() { ::std::boxed::Box::pin(#[allow(unused)] " + instrumented_block("f", "", "{}") + ") }"},
        // Attributes of the call itself stay in front of it.
        {"fn f() { #[allow(unused)] Box::pin(#[allow(dead_code)] async {}) }",
         "fn f() { #[allow(unused)] ::std::boxed::Box::pin(#[allow(dead_code)] " +
             instrumented_block("f", "", "{}") + ") }"},
        // A recognised statement that ends in `;` keeps it; later statements stay in place.
        {"fn f() { async {}; let x = 1; }",
         "fn f() { " + instrumented_block("f", "", "{}") + "; let x = 1; }"},
        // Outer attributes, visibility and inner attributes stand where they were written.
        {"#[inline] #[must_use] pub(crate) fn f() -> X { #![allow(unused)] let a = 1; async move {} }",
         "#[inline] #[must_use] pub(crate) fn f() -> X { #![allow(unused)] let a = 1; " +
             instrumented_block("f", "", "{}") + " }"},
        // A stray `;` after it stays where it was.
        {"fn f() { async {};; }", "fn f() { " + instrumented_block("f", "", "{}") + ";; }"},
        // Only the first of two equal statements is rewritten.
        {"fn f() { async {}; async {}; }", "fn f() { " + instrumented_block("f", "", "{}") + "; async {}; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(rewrite(c.source), text_of(c.expected));
    }
}

TEST(AsyncInfoGenAsync, SpansOfTheRewrittenBlock) {
    Parsed p = parse_fn("fn f() { Box::pin(#[allow(unused)] async move { 1 }); }");
    std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.item);
    ASSERT_TRUE(info.has_value());
    const Node* async_block = info->async_shape.async_block;
    Span attr_span = ombrel::syntax::expr_attrs(*async_block).front()->span();
    Span braces_span = ombrel::syntax::block_group(*ombrel::syntax::expr_async_block(*async_block)).tok().span;
    Span semi_span = info->replaced_statement->children.back().tok().span;
    TokenStream out = std::move(*info).gen_async(InstrumentArgs{}, "f");

    // fn f () { ... }
    ASSERT_EQ(out.size(), 4u);
    const TokenTree& body = out[3];
    ASSERT_TRUE(body.is_group(ombrel::token::Delimiter::Brace));
    EXPECT_TRUE(body.span.is_call_site());
    EXPECT_TRUE(body.open.is_call_site());
    // :: std :: boxed :: Box :: pin ( ... ) ;
    const TokenStream& stmt = body.stream;
    ASSERT_EQ(stmt.size(), 14u);
    for (size_t i = 0; i < 13; ++i) EXPECT_TRUE(stmt[i].span.is_call_site()) << i;
    EXPECT_EQ(stmt[0].spacing, ombrel::token::Spacing::Joint);
    EXPECT_EQ(stmt[1].spacing, ombrel::token::Spacing::Alone);
    EXPECT_TRUE(stmt[11].is_ident("pin"));
    EXPECT_TRUE(stmt[13].is_punct(';'));
    EXPECT_EQ(stmt[13].span, semi_span);
    // ( # [allow(unused)] async move { ... } )
    const TokenStream& inside = stmt[12].stream;
    ASSERT_EQ(inside.size(), 5u);
    EXPECT_EQ(inside[0].span, attr_span);
    EXPECT_FALSE(inside[1].span.is_call_site());
    EXPECT_TRUE(inside[2].is_ident("async"));
    EXPECT_TRUE(inside[2].span.is_call_site());
    EXPECT_TRUE(inside[3].is_ident("move"));
    EXPECT_TRUE(inside[4].open.is_call_site());
    // The future built around the user's block carries the span of that block's braces.
    const std::string body_text = ombrel::token::to_string(inside[4].stream);
    bool found_future = false;
    for (size_t i = 0; i + 1 < inside[4].stream.size(); ++i) {
        const TokenTree& t = inside[4].stream[i];
        if (t.is_ident("async")) {
            EXPECT_EQ(t.span, braces_span) << body_text;
            found_future = true;
            break;
        }
    }
    EXPECT_TRUE(found_future) << body_text;
}

TEST(AsyncInfoGenAsync, ReplacesTheInnerAsyncFnByItselfInstrumented) {
    std::string out = rewrite(
        "fn m(&self, x: u32) -> Pin<Box<dyn Future<Output = u32> + 'static>> { "
        "let y = 1; async fn inner(_self: &Foo, x: u32) -> u32 { x } Box::pin(inner(self, x)) }",
        "fields(len = self.len(), size = size_of::<Self>())");
    // The outer head and the other statements as written, the call inside Box::pin unchanged.
    const std::string head = text_of("fn m(&self, x: u32) -> Pin<Box<dyn Future<Output = u32> + 'static>>");
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    const std::string tail = text_of("Box::pin(inner(self, x))");
    ASSERT_GE(out.size(), tail.size() + 1);
    EXPECT_EQ(out.substr(out.size() - tail.size() - 1), tail + "}") << out;
    size_t let_at = out.find(text_of("let y = 1;"));
    size_t inner_at = out.find(text_of("async fn inner(_self: &Foo, x: u32) -> u32"));
    EXPECT_NE(let_at, std::string::npos) << out;
    EXPECT_NE(inner_at, std::string::npos) << out;
    EXPECT_LT(let_at, inner_at) << out;
    // The span is named after the outer function; `_self` is shown as `self`, and `self` and
    // `Self` in field values name the inner function's parameter and the receiver type.
    EXPECT_NE(out.find(text_of("\"m\", self = ::ombrel::field::debug(&_self), x = x, len = _self.len(), "
                               "size = size_of::<Foo>()")),
              std::string::npos)
        << out;
    EXPECT_EQ(count(out, text_of("::ombrel::span!")), 1u) << out;
    EXPECT_EQ(count(out, text_of("async move")), 1u) << out;
}

TEST(AsyncInfoGenAsync, UnrecognisedArgumentsWarnOnceWhereverTheFunctionIsRebuilt) {
    // The async-block shape: the warning block opens the new body, after the inner attributes.
    std::string block = rewrite("fn f() { #![allow(unused)] let a = 1; async move {} }", "bogus");
    EXPECT_EQ(count(block, "OMBREL_INSTRUMENT_WARNING"), 2u) << block;  // declared and used
    size_t warn = block.find("deprecated");
    EXPECT_NE(warn, std::string::npos);
    EXPECT_LT(block.find(text_of("#![allow(unused)]")), warn) << block;
    EXPECT_LT(warn, block.find(text_of("let a"))) << block;

    // The inner-function shape: gen_function reports it, inside the inner function.
    std::string inner = rewrite("fn m() { async fn inner() {} Box::pin(inner()) }", "bogus");
    EXPECT_EQ(count(inner, "OMBREL_INSTRUMENT_WARNING"), 2u) << inner;
    EXPECT_GT(inner.find("deprecated"), inner.find(text_of("async fn inner"))) << inner;

    // Without unrecognised arguments the async-block shape adds nothing to the outer body.
    EXPECT_EQ(rewrite("fn f() { async move {} }"), text_of("fn f() { " + instrumented_block("f", "", "{}") + " }"));
}

TEST(AsyncInfoGenAsync, SkipErrorsCompareWithTheRightParameters) {
    // The async-block shape compares skip names with the outer function's parameters...
    std::string block = rewrite("fn f(a: u32) { async move {} }", "skip(a)");
    EXPECT_EQ(block.find("attempting to skip"), std::string::npos) << block;
    // ...the inner-function shape with the inner function's.
    std::string inner = rewrite("fn m(a: u32) { async fn inner(b: u32) {} Box::pin(inner(a)) }", "skip(a)");
    EXPECT_NE(inner.find("attempting to skip non-existent parameter"), std::string::npos) << inner;
}

}  // namespace
