/*
 * Tests the grammar for items, attributes and visibility. The table of kinds parses one whole item
 * per source and checks that it prints back to the same tokens; further tests read a parsed
 * function through its views and check the messages of failed parses. The views hand out pointers
 * into the tree, so the parse result has to outlive them.
 */
#include "syntax_test_util.h"

#include "syntax/views.h"

namespace ombrel::syntax {
namespace {

using testing::expect_error;
using testing::expect_round_trip;
using testing::parse_item_whole;

// Some rows sit close to another reading. In `impl <T as Tr>::A {}` the `<` opens a qualified
// type, whereas in `impl<T> Tr for S<T>` it opens generics. A tuple struct has its `where` after
// the fields, a braced struct before them. `trait A = B + C;` has no body but is still an
// ItemTrait.
TEST(ItemGrammar, Kinds) {
    struct Case {
        const char* source;
        NodeKind kind;
    } cases[] = {
        {"fn f() {}", NodeKind::ItemFn},
        {"#[inline] #[doc = \"x\"] pub(crate) const async unsafe extern \"C\" fn r#match<'a, T: Clone + 'a, const N: usize = 3>(&'a mut self, (a, b): (u8, u8), #[cfg(x)] mut c: impl Fn() -> u8,) -> impl Future<Output = ()> + 'a where T: Send, for<'b> &'b T: Debug, 'a: 'static, {}", NodeKind::ItemFn},
        {"pub(in crate::a) fn f(self: Box<Self>) {}", NodeKind::ItemFn},
        {"default fn f() {}", NodeKind::ItemFn},
        {"fn f<>() where {}", NodeKind::ItemFn},
        {"struct S;", NodeKind::ItemStruct},
        {"pub struct S<T>(pub T, pub(crate) u8) where T: Copy;", NodeKind::ItemStruct},
        {"struct S<T> where T: Copy { pub a: T, #[serde] b: Vec<u8>, }", NodeKind::ItemStruct},
        {"enum E { A, B(u8), C { x: i32 } = 3, #[default] D }", NodeKind::ItemEnum},
        {"union U { a: u8, b: f32 }", NodeKind::ItemUnion},
        {"pub unsafe trait T<A>: Sized + Send where A: Copy { const C: u8; const D: u8 = 1; type X: Clone = u8; fn f(&self) -> u8; fn g() {} m!(); }", NodeKind::ItemTrait},
        {"auto trait A {}", NodeKind::ItemTrait},
        {"trait A = B + C;", NodeKind::ItemTrait},
        {"impl<T> Tr for S<T> where T: Copy { #![allow(x)] type X = u8; const C: u8 = 1; pub fn f(&self) {} default fn g() {} }", NodeKind::ItemImpl},
        {"impl S {}", NodeKind::ItemImpl},
        {"unsafe impl Send for S {}", NodeKind::ItemImpl},
        {"impl !Send for S {}", NodeKind::ItemImpl},
        {"impl<T> dyn Tr<T> {}", NodeKind::ItemImpl},
        {"impl <T as Tr>::A {}", NodeKind::ItemImpl},
        {"impl const Tr for S {}", NodeKind::ItemImpl},
        {"mod m;", NodeKind::ItemMod},
        {"pub mod m { #![allow(dead_code)] use super::*; fn f() {} }", NodeKind::ItemMod},
        {"use std::{io::{self, Write}, fmt as f, *};", NodeKind::ItemUse},
        {"pub use ::a::b as _;", NodeKind::ItemUse},
        {"const X: u8 = 1;", NodeKind::ItemConst},
        {"const _: () = ();", NodeKind::ItemConst},
        {"static mut X: u8 = 1;", NodeKind::ItemStatic},
        {"type T<U> = Vec<U>;", NodeKind::ItemType},
        {"extern \"C\" { fn f(x: u8, ...) -> u8; static X: u8; safe fn g(); pub type T; }", NodeKind::ItemForeignMod},
        {"unsafe extern { pub safe static Y: u8; }", NodeKind::ItemForeignMod},
        {"extern crate alloc as a;", NodeKind::ItemExternCrate},
        {"extern crate self as me;", NodeKind::ItemExternCrate},
        {"macro_rules! m { () => {} }", NodeKind::ItemMacro},
        {"m!(x);", NodeKind::ItemMacro},
        {"a::m! { x }", NodeKind::ItemMacro},
    };
    for (const Case& c : cases) expect_round_trip(parse_item_whole, c.source, c.kind);
}

TEST(ItemGrammar, FnViews) {
    auto r = parse_item_fn_whole(testing::kept(
        "#[a] pub async unsafe fn f<T>(&self, x: u8, (a, b): (u8, u8)) -> u8 where T: Copy { #![inner] x }"));
    // Fatal, since the views below dereference the result.
    ASSERT_TRUE(r.ok()) << r.error().message;
    FnView fv = fn_view(*r);
    EXPECT_EQ(fv.attrs.size(), 1u);
    // These pointers are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(fv.vis && fv.sig && fv.block);
    SigView sv = sig_view(*fv.sig);
    // An optional piece is a pointer that is null when the source lacks it, so presence is tested
    // by truth value.
    EXPECT_TRUE(sv.async_kw && sv.unsafe_kw && sv.generics && sv.ret && sv.where && sv.params);
    EXPECT_FALSE(sv.const_kw || sv.abi);
    ASSERT_TRUE(sv.ident);
    EXPECT_EQ(sv.ident->tok().text, "f");
    // The list holds parameters without the commas between them. The receiver counts as the first,
    // which puts `x` at index 1 and the tuple pattern at index 2.
    auto params = sig_params(*fv.sig);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0]->kind, NodeKind::Receiver);
    EXPECT_EQ(param_pat(*params[1])->kind, NodeKind::PatIdent);
    EXPECT_EQ(param_type(*params[2])->kind, NodeKind::TypeTuple);
    // The inner attribute is kept apart from the statements, so the body `{ #![inner] x }` has one
    // of each.
    EXPECT_EQ(block_inner_attrs(*fv.block).size(), 1u);
    EXPECT_TRUE(attr_is_inner(*block_inner_attrs(*fv.block)[0]));
    EXPECT_EQ(block_stmts(*fv.block).size(), 1u);
    // Absent pieces are absent, `<>` is written.
    auto bare = parse_item_fn_whole(testing::kept("fn g<>() {}"));
    ASSERT_TRUE(bare.ok());
    SigView bv = sig_view(*fn_view(*bare).sig);
    // An empty `<>` still yields a generics node, because its two tokens have to be printed back.
    EXPECT_TRUE(bv.generics);
    EXPECT_FALSE(bv.ret || bv.where || bv.async_kw);
}

// parse_item_fn_whole accepts functions alone and refuses `struct S;` at its first token, while
// parse_item_whole takes the other item kinds too. An inner attribute belongs inside the body, so
// `#![a]` in front of the braces is reported as missing braces.
TEST(ItemGrammar, Errors) {
    expect_error(parse_item_fn_whole, "fn f() $;", "expected curly braces");
    expect_error(parse_item_fn_whole, "fn f()", "unexpected end of input, expected curly braces");
    expect_error(parse_item_fn_whole, "$struct S;", "expected `fn`");
    expect_error(parse_item_fn_whole, "fn $match() {}", "expected identifier, found keyword `match`");
    expect_error(parse_item_fn_whole, "fn f(x: u8 $y: u8) {}", "expected `,`");
    expect_error(parse_item_fn_whole, "fn f() {} $x", "unexpected token");
    expect_error(parse_item_fn_whole, "fn f() $#![a] {}", "expected curly braces");
    expect_error(parse_item_whole, "$123", "expected item");
    expect_error(parse_item_whole, "struct S $u8;", "expected `;`");
}

TEST(AttrGrammar, AttributesAndVisibility) {
    // Reads the inner attributes first and then the outer ones, and joins them in source order
    // under one Group node, which serves here just as a holder for the list. An error from either
    // step is passed on.
    auto whole_attrs = [](const TokenStream& t) -> Result<Node> {
        return parse_whole<Node>(t, [](ParseStream& s) -> Result<Node> {
            OMBREL_TRY(Nodes inner, parse_inner_attributes(s));
            OMBREL_TRY(Nodes outer, parse_outer_attributes(s));
            for (Node& n : outer) inner.push_back(std::move(n));
            return Node::make(NodeKind::Group, std::move(inner));
        });
    };
    auto r = whole_attrs(testing::kept(
        "#![feature(x)] #[derive(Debug, Clone)] #[path = \"a\"] #[unsafe(no_mangle)] #[r#type::x] #[::a::b(c)]"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->children.size(), 6u);
    EXPECT_TRUE(attr_is_inner(r->children[0]));
    EXPECT_FALSE(attr_is_inner(r->children[1]));
    // Child 0 of an outer attribute is the `#` and child 1 the bracket group, whose first child is
    // the path.
    EXPECT_EQ(path_to_string(r->children[1].children[1].children[0]), "derive");
    // The leading `::` of `::a::b` does not appear in the text.
    EXPECT_EQ(path_to_string(r->children[5].children[1].children[0]), "a::b");
    expect_error(whole_attrs, "#[$]", "unexpected end of input, expected ident");

    struct Vis {
        // A parenthesised group counts as one token, so `pub(in a::b)` takes 2. In `pub (u8, u8)`
        // the parentheses are a tuple type that follows the visibility, which leaves 1. No
        // visibility at all is a success that takes 0.
        const char* source;
        size_t tokens;  // tokens the visibility takes
    } cases[] = {{"pub", 1}, {"pub(crate)", 2}, {"pub(self)", 2}, {"pub(super)", 2}, {"pub(in a::b)", 2}, {"pub (u8, u8)", 1}, {"x", 0}};
    for (const Vis& c : cases) {
        TokenStream ts = *token::lex_at_call_site(c.source);
        ParseContext ctx;
        // The stream is driven directly because `x` and `pub (u8, u8)` leave tokens unread, which
        // a whole-input parse would reject.
        ParseStream s(ts, Span::call_site(), ctx);
        auto v = parse_visibility(s);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(print(*v).size(), c.tokens) << c.source;
    }
}

}  // namespace
}  // namespace ombrel::syntax
