/*
 * Tests the syntax tree itself: printing, comparing and dumping nodes, editing node lists, the
 * mutating visitor and the read-only views. Nodes can refer to tokens held elsewhere, so a token
 * stream has to live as long as the trees parsed from it; the tests keep theirs in locals or a
 * static, or go through testing::kept. The two visitors defined here show the contract of the
 * hooks: on_type may replace the node it is given, and its return value decides whether the visit
 * goes on into that type.
 */
#include "syntax_test_util.h"

#include "syntax/views.h"
#include "syntax/visit.h"

namespace ombrel::syntax {
namespace {

using testing::expect_round_trip;

const char* kRealFn = R"(
/// Docs.
#[instrument(level = "debug", skip(self))]
pub async fn handle<'a, T: AsRef<str> + ?Sized>(&'a self, req: &mut Request<'a, T>, (x, _): (u8, u8)) -> Result<Vec<u8>, Box<dyn std::error::Error + Send>>
where
    T: Debug,
{
    #![allow(unused)]
    let Some(v) = req.get::<u8>(x as usize) else { return Err("none".into()) };
    for (i, b) in v.iter().enumerate() { if *b > 3 { break; } }
    match self.state { State::A { n, .. } | State::B(n) if n > 0 => {}, _ => (), }
    let f = |a: u8, b| -> u8 { a + b };
    println!("{}", f(1, 2));
    Ok(vec![1, 2, 3])
}
)";

TEST(Node, PrintGivesBackTheTokensWithSpans) {
    expect_round_trip(parse_item_fn_whole, kRealFn, NodeKind::ItemFn);
}

// `b` has the same tokens as `a` with other spacing and a line break, so the spans differ but the
// trees are equal. `c` differs in the text of one identifier, `d` in the kind of a node.
TEST(Node, StructuralEqualityIgnoresSpans) {
    auto a = parse_type_whole(testing::kept("Vec<(u8, &'a str)>"));
    testing::Lexed l = testing::lex_marked("Vec < ( u8 ,\n &'a str ) >");
    auto b = parse_type_whole(l.tokens);
    auto c = parse_type_whole(testing::kept("Vec<(u8, &'a String)>"));
    auto d = parse_type_whole(testing::kept("Vec<[u8; 2]>"));
    ASSERT_TRUE(a.ok() && b.ok() && c.ok() && d.ok());
    EXPECT_TRUE(structurally_equal(*a, *b));
    EXPECT_FALSE(structurally_equal(*a, *c));
    EXPECT_FALSE(structurally_equal(*a, *d));
    EXPECT_NE(a->span(), b->span());
    // A node's span is that of its first token, not a range over the whole node.
    EXPECT_EQ(b->span(), b->first_token()->span);
}

TEST(Node, DumpAndKindNames) {
    EXPECT_EQ(kind_name(NodeKind::TypePath), "TypePath");
    EXPECT_EQ(kind_name(NodeKind::ItemMacro2), "ItemMacro2");
    auto t = parse_type_whole(testing::kept("&u8"));
    ASSERT_TRUE(t.ok());
    // Each level indents by two spaces. The `&` and the TypePath are siblings under TypeRef.
    EXPECT_EQ(dump(*t), "TypeRef\n  Token &\n  TypePath\n    Path\n      PathSegment\n        Token u8\n");
}

// A list of owned identifier tokens "a0", "a1", ...
Nodes idents(size_t n, const char* prefix = "a") {
    Nodes out;
    for (size_t i = 0; i < n; ++i) out.push_back(Node::token(token::TokenTree::ident(prefix + std::to_string(i))));
    return out;
}

// Joins the token texts with single spaces; an empty list gives an empty string.
std::string texts(const Nodes& ns) {
    std::string out;
    for (const Node& n : ns) out += (out.empty() ? "" : " ") + n.tok().text;
    return out;
}

TEST(Nodes, EditsKeepOrderAndOwnership) {
    Nodes v = idents(3);
    v.insert(v.begin() + 1, Node::token(token::TokenTree::ident("x")));
    EXPECT_EQ(texts(v), "a0 x a1 a2");
    Nodes more = idents(2, "b");
    v.insert(v.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    EXPECT_EQ(texts(v), "a0 x a1 a2 b0 b1");
    // Drops `a0 x` from the front and then `b1` from the end, leaving `a1 a2 b0`.
    v.erase(v.begin(), v.begin() + 2);
    v.erase(v.end() - 1);
    EXPECT_EQ(texts(v), "a1 a2 b0");
    // Appending a copy of its own element, and inserting a copy of its own range, while growing.
    Nodes w = idents(2);
    w.push_back(w[0]);
    // Source and destination are the same list, so the elements must be read correctly even if the
    // storage moves. `a0 a1 a0` is inserted in front of itself, which gives six elements.
    w.insert(w.begin(), w.begin(), w.end());
    EXPECT_EQ(texts(w), "a0 a1 a0 a0 a1 a0");
    // Copies are deep: the copy owns its tokens and outlives the original.
    Nodes copy;
    {
        Nodes big = idents(1000);  // beyond the pooled sizes
        // The original is destroyed at the closing brace, so the checks after it would fail if the
        // copy shared its storage.
        copy = big;
    }
    ASSERT_EQ(copy.size(), 1000u);
    EXPECT_EQ(copy[999].tok().text, "a999");
}

TEST(Nodes, AssignFromOwnDescendant) {
    Node inner = Node::make(NodeKind::Path, idents(2));
    Node outer = Node::make(NodeKind::TypePath, {});
    outer.children.push_back(std::move(inner));
    // Taken before `outer` is overwritten, because the second half of the test needs the full
    // three levels again.
    Node copy = outer;
    // The source lives inside the list that the assignment replaces, so it has to be taken out
    // before the old children are released.
    outer = std::move(outer.children[0]);  // a node replaced by its own child
    EXPECT_EQ(outer.kind, NodeKind::Path);
    EXPECT_EQ(texts(outer.children), "a0 a1");
    // The same hazard one level deeper: the list being assigned owns, through its first child, the
    // list it is assigned from.
    copy.children = std::move(copy.children[0].children);  // a list replaced by a grandchild list
    EXPECT_EQ(texts(copy.children), "a0 a1");
}

// Replaces every `impl Trait` with `_`, not descending into it.
struct Eraser : VisitMut {
    // Returning true lets the visit go on into the type, which is how an `impl` nested in
    // `Box<...>` or in a function type is reached. After a replacement it returns false.
    bool on_type(Node& ty) override {
        if (!ty.is(NodeKind::TypeImplTrait)) return true;
        // Read before the assignment destroys the old node, so that the new `_` takes the position
        // of the type it replaces.
        Span sp = ty.span();
        ty = Node::make(NodeKind::TypeInfer, {Node::token(token::TokenTree::ident("_", sp))});
        return false;
    }
};

// Renames identifiers `from` -> `to`, replaces the bare type `Self` and never descends types.
struct Renamer : VisitMut {
    int types = 0;
    // Returns false for each type, so a `Self` nested in another type is left alone: `&Self`
    // reaches the hook as a reference, which does not match.
    bool on_type(Node& ty) override {
        ++types;
        if (ty.is(NodeKind::TypePath) && path_to_string(ty) == "Self")
        {
            static const TokenStream foo = *token::lex_at_call_site("Foo");  // outlives the trees
            ty = *parse_type_whole(foo);
        }
        return false;
    }
    void on_ident(Node& id) override {
        if (id.tok().text == "self") {
            // Works on a copy of the token and changes just its text, so the renamed identifier
            // keeps its span.
            TokenTree renamed = id.tok();
            renamed.text = "_self";
            id.set_tok(std::move(renamed));
        }
    }
};

TEST(Visit, TypeHookReplacesAndStopsDescent) {
    auto t = parse_type_whole(testing::kept("(Box<impl Debug>, &impl Display, fn(impl A) -> [impl B; 2])"));
    ASSERT_TRUE(t.ok());
    Eraser e;
    e.visit(*t);
    EXPECT_TRUE(token::text_equal(print(*t), *token::lex_at_call_site("(Box<_>, &_, fn(_) -> [_; 2])")));
}

TEST(Visit, IdentHookAndMacroContents) {
    // `self` inside `format!` stays as it is, because macro arguments are plain tokens that the
    // visit does not enter. `Self::new()` stays too, being an expression path and not a type.
    auto x = parse_expr_whole(testing::kept(
        "self.len() + size_of::<Self>() + (n as Self) as &Self + Self::new() + format!(\"{}\", self)"));
    ASSERT_TRUE(x.ok()) << x.error().message;
    Renamer r;
    r.visit(*x);
    EXPECT_TRUE(token::text_equal(print(*x), *token::lex_at_call_site(
        "_self.len() + size_of::<Foo>() + (n as Foo) as &Self + Self::new() + format!(\"{}\", self)")))
        << token::to_string(print(*x));
}

// Generic arguments and a leading `::` are dropped. For a qualified path the trait's path comes
// first and the self type is left out, so `<T as a::B>::C` reads `a::B::C` and `<T>::C` reads `C`.
TEST(Views, PathToString) {
    struct Case {
        const char* source;
        bool expr;
        const char* text;
    } cases[] = {
        {"::std::boxed::Box::<T>::pin", true, "std::boxed::Box::pin"},
        {"std::boxed::Box::pin", true, "std::boxed::Box::pin"},
        {"Vec<u8>", false, "Vec"},
        {"<T as a::B>::C", false, "a::B::C"},
        {"<T>::C", false, "C"},
        {"Self", false, "Self"},
        {"::inner::<T>", true, "inner"},
    };
    for (const Case& c : cases) {
        TokenStream ts = *token::lex_at_call_site(c.source);
        // The flag picks the parser, since `Vec<u8>` without `::` is a path as a type but not as
        // an expression.
        auto r = c.expr ? parse_expr_whole(ts) : parse_type_whole(ts);
        ASSERT_TRUE(r.ok()) << c.source << ": " << r.error().message;
        EXPECT_EQ(path_to_string(*r), c.text) << c.source;
    }
}

TEST(Views, CallsAndStatements) {
    auto f = parse_item_fn_whole(testing::kept(
        "fn f() { let x = 1; Box::pin(async move { x }, 2); async {} }"));
    ASSERT_TRUE(f.ok()) << f.error().message;
    auto stmts = block_stmts(*fn_view(*f).block);
    ASSERT_EQ(stmts.size(), 3u);
    ASSERT_EQ(stmts[1]->kind, NodeKind::StmtExpr);
    EXPECT_TRUE(stmt_has_semi(*stmts[1]));
    // The final `async {}` has no semicolon, yet it is a StmtExpr like the call before it;
    // stmt_has_semi tells the two apart.
    EXPECT_FALSE(stmt_has_semi(*stmts[2]));
    const Node* call = stmt_expr(*stmts[1]);
    ASSERT_EQ(call->kind, NodeKind::ExprCall);
    EXPECT_EQ(path_to_string(*expr_call_callee(*call)), "Box::pin");
    auto args = expr_call_args(*call);
    // Counts the arguments without the comma between them.
    ASSERT_EQ(args.size(), 2u);
    ASSERT_EQ(args[0]->kind, NodeKind::ExprAsync);
    EXPECT_NE(expr_async_block(*args[0]), nullptr);
    auto r = parse_type_whole(testing::kept("&'a mut Foo<T>"));
    ASSERT_TRUE(r.ok());
    // Skips the `&`, the lifetime and the `mut` to reach `Foo<T>`, whose generic arguments belong
    // to its single segment.
    EXPECT_EQ(type_ref_inner(*r)->kind, NodeKind::TypePath);
    EXPECT_EQ(path_segments(*type_ref_inner(*r)).size(), 1u);
}

}  // namespace
}  // namespace ombrel::syntax
