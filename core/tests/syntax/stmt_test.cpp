/*
 * Checks the statement grammar: where one statement ends and the next begins, which leading words
 * start an item and which an expression, and how errors, long bodies and deep nesting turn out.
 * Helpers render a parsed body either as s-expressions or as a list of kinds, so most tests are
 * tables of source and expected text. Those bodies are given without outer braces and go to
 * parse_stmts; the error, round-trip and nesting tests go through parse_block_whole, which wants
 * the braces.
 */
#include <string>

#include "expr_sexp.h"
#include "syntax_test_util.h"

namespace ombrel::syntax {
namespace {

using testing::expect_error;
using testing::expect_round_trip;
using testing::sexp;

// Adapts parse_block to the form expect_error and expect_round_trip take. The stream must be one
// braced block with nothing after it.
Result<Node> parse_block_whole(const TokenStream& t) {
    return parse_whole<Node>(t, [](ParseStream& s) { return parse_block(s); });
}

// The statements of `{ body }`, each as an s-expression, separated by blanks.
std::string stmts_sexp(std::string_view body) {
    // The lexed tokens stay in a local until the text is built, because nodes can refer to tokens
    // instead of owning them.
    testing::Lexed l = testing::lex_marked(body);
    auto r = parse_whole<Nodes>(l.tokens, [](ParseStream& s) { return parse_stmts(s); });
    // A failed parse becomes text as well, so it shows up as an ordinary mismatch with the message
    // in view.
    if (!r.ok()) return "error: " + r.error().message;
    return testing::sexp_list(*r);
}

// The kinds of the statements of `body` (StmtItem shows its item's kind).
std::string stmt_kinds(std::string_view body) {
    testing::Lexed l = testing::lex_marked(body);
    auto r = parse_whole<Nodes>(l.tokens, [](ParseStream& s) { return parse_stmts(s); });
    if (!r.ok()) return "error: " + r.error().message;
    std::string out;
    for (const Node& st : *r) {
        if (!out.empty()) out += ' ';
        out += kind_name(st.kind);
        // In these two kinds the first child is the item or expression itself. Other kinds stand
        // alone, so `macro_rules! m { () => {} } m!();` gives `StmtItem:ItemMacro StmtMacro`.
        if (st.is(NodeKind::StmtItem) || st.is(NodeKind::StmtExpr)) {
            out += ':';
            out += kind_name(st.children[0].kind);
        }
    }
    return out;
}

// One row for the tables below; `expected` is in the form of whichever helper the test calls.
struct Case {
    const char* body;
    const char* expected;
};

// The type, the initializer and the `else` block are each optional, and attributes become children
// of the StmtLocal, ahead of `let`.
TEST(StmtGrammar, Locals) {
    const Case cases[] = {
        {"let x = 1;", "(StmtLocal let x = 1 ;)"},
        {"let x: u8;", "(StmtLocal let x : u8 ;)"},
        {"let (a, b) = t;", "(StmtLocal let (PatTuple (a , b)) = t ;)"},
        {"let Some(x) = y else { return };",
         "(StmtLocal let (PatTupleStruct (Path (PathSegment Some)) (x)) = y else (Block {(StmtExpr (Return return))}) ;)"},
        {"#[cfg(a)] let x = S { a };",
         "(StmtLocal (Attribute # [(Path (PathSegment cfg)) (a)]) let x = (Struct (Path (PathSegment S)) {(FieldValue a)}) ;)"},
    };
    for (const Case& c : cases) EXPECT_EQ(stmts_sexp(c.body), c.expected) << c.body;
}

// Ending the statement early changes how the next token reads: after `if x {}` the `-1` is a
// negation and not a subtraction, after `{}` the `(a)` is no call, and after `unsafe { f() }` the
// `[1]` is an array and not an index.
TEST(StmtGrammar, BlockLikeExpressions) {
    const Case cases[] = {
        // A block-like expression at the start of a statement ends it...
        {"if x {} -1", "(StmtExpr (If if x (Block {}))) (StmtExpr (Unary - 1))"},
        {"{} (a)", "(StmtExpr (Block (Block {}))) (StmtExpr (Paren (a)))"},
        {"loop {} x", "(StmtExpr (Loop loop (Block {}))) (StmtExpr x)"},
        {"unsafe { f() } [1]", "(StmtExpr (Unsafe unsafe (Block {(StmtExpr (Call f ()))}))) (StmtExpr (Array [1]))"},
        {"while a {};", "(StmtExpr (While while a (Block {})) ;)"},
        // ...unless `.` or `?` follows, which makes it the first operand of an expression.
        {"match x {}.len() + 1", "(StmtExpr (Binary (MethodCall (Match match x {}) . len ()) + 1))"},
        {"if a { b } else { c }?;",
         "(StmtExpr (Try (If if a (Block {(StmtExpr b)}) else (Block (Block {(StmtExpr c)}))) ?) ;)"},
        // Not block-like: an async block and a block inside another expression need their `;`.
        {"async {};", "(StmtExpr (Async async (Block {})) ;)"},
        {"x = if a { 1 } else { 2 }; y",
         "(StmtExpr (Assign x = (If if a (Block {(StmtExpr 1)}) else (Block (Block {(StmtExpr 2)})))) ;) (StmtExpr y)"},
        {";;", "(StmtEmpty ;) (StmtEmpty ;)"},
    };
    for (const Case& c : cases) EXPECT_EQ(stmts_sexp(c.body), c.expected) << c.body;
}

// A macro call alone is a StmtMacro, and with braces it needs no `;`. A following `.`, `?` or,
// after parentheses, an operator makes it an operand of a larger expression; an attribute then
// belongs to the macro operand, not to the whole. In `x != (y)` the `!` is part of an operator, so
// a name followed by `!` is not enough to make a macro.
TEST(StmtGrammar, Macros) {
    const Case cases[] = {
        {"m!(x); n! { y } o![z]",
         "(StmtMacro (Path (PathSegment m)) ! (x) ;) (StmtMacro (Path (PathSegment n)) ! {y}) "
         "(StmtMacro (Path (PathSegment o)) ! [z])"},
        {"a::b!{}", "(StmtMacro (Path (PathSegment a) : : (PathSegment b)) ! {})"},
        {"m!(x).f()", "(StmtExpr (MethodCall (Macro (Macro (Path (PathSegment m)) ! (x))) . f ()))"},
        {"m!(x) + 1;", "(StmtExpr (Binary (Macro (Macro (Path (PathSegment m)) ! (x))) + 1) ;)"},
        {"#[a] m!{}?;",
         "(StmtExpr (Try (Macro (Attribute # [(Path (PathSegment a))]) (Macro (Path (PathSegment m)) ! {})) ?) ;)"},
        {"x != (y)", "(StmtExpr (Binary x ! = (Paren (y))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(stmts_sexp(c.body), c.expected) << c.body;
}

// Words such as `const`, `static`, `union`, `unsafe` and `async` can open either sort, and what
// follows decides: `const X` is an item, `const {` a const block and `const ||` a closure. `union
// U` declares a type, while `union.f()` and `union = 1` use a variable of that name.
TEST(StmtGrammar, ItemsAndExpressionsApart) {
    const Case cases[] = {
        {"fn f() {} struct S; use a::b; impl S {} mod m {} trait T {} type A = u8; extern crate c;",
         "StmtItem:ItemFn StmtItem:ItemStruct StmtItem:ItemUse StmtItem:ItemImpl StmtItem:ItemMod StmtItem:ItemTrait "
         "StmtItem:ItemType StmtItem:ItemExternCrate"},
        {"const X: u8 = 1; const { 1 } const || 1;", "StmtItem:ItemConst StmtExpr:ExprConst StmtExpr:ExprClosure"},
        {"static mut Y: u8 = 0; static || 1;", "StmtItem:ItemStatic StmtExpr:ExprClosure"},
        {"union U { a: u8 } union.f(); union = 1;", "StmtItem:ItemUnion StmtExpr:ExprMethodCall StmtExpr:ExprAssign"},
        {"unsafe fn g() {} unsafe { g() } unsafe impl Send for S {}",
         "StmtItem:ItemFn StmtExpr:ExprUnsafe StmtItem:ItemImpl"},
        {"async fn h() {} async move {}", "StmtItem:ItemFn StmtExpr:ExprAsync"},
        {"macro_rules! m { () => {} } m!();", "StmtItem:ItemMacro StmtMacro"},
        {"#[inline] fn i() {} #[attr] x;", "StmtItem:ItemFn StmtExpr:ExprPath"},
        {"pub(crate) fn j() {} enum E { A } let x = E::A; x", "StmtItem:ItemFn StmtItem:ItemEnum StmtLocal StmtExpr:ExprPath"},
    };
    for (const Case& c : cases) EXPECT_EQ(stmt_kinds(c.body), c.expected) << c.body;
}

// A missing `;` is reported at the token found in its place, which may be the closing brace. After
// `m! {}` the statement is over, so the `+` begins a new one and fails as an expression instead of
// continuing the macro.
TEST(StmtGrammar, Errors) {
    struct ErrorCase {
        const char* source;
        const char* message;
    } cases[] = {
        {"{ x $y }", "expected `;`"},
        {"{ async {} $x }", "expected `;`"},
        {"{ let x = 1 $}", "expected `;`"},
        {"{ m! {} $+ 1 }", "expected an expression"},
        {"{ let x = $; }", "expected an expression"},
        {"$x", "expected curly braces"},
        {"{ if x $}", "unexpected end of input, expected curly braces"},
    };
    for (const auto& c : cases) expect_error(parse_block_whole, c.source, c.message);
}

// Together the sources cover an inner attribute, a lone `;`, a label, and last expressions both
// with and without a `;`.
TEST(StmtGrammar, RoundTrip) {
    const char* sources[] = {
        "{ #![allow(x)] let a = 1; fn f() -> u8 { 2 } m!{} n!(); if a {} -1; ; x }",
        "{ let Ok(v) = r else { return Err(e)?; }; match v { _ => {} } v.0.f() }",
        "{ 'a: loop { break 'a; } async move {}; unsafe { *p } }",
    };
    for (const char* src : sources) expect_round_trip(parse_block_whole, src, NodeKind::Block);
}

// A long body parses in one pass (no backtracking), and deep nesting is an error.
TEST(StmtGrammar, SizeAndNesting) {
    // The body is long but flat, so it tests the cost per statement and not the depth; reading it
    // again for each statement would make the run time grow with the square of its length.
    std::string body;
    for (int i = 0; i < 100000; ++i) body += "x; ";
    testing::Lexed l = testing::lex_marked(body);
    auto r = parse_whole<Nodes>(l.tokens, [](ParseStream& s) { return parse_stmts(s); });
    ASSERT_TRUE(r.ok()) << r.error().message;
    // One statement for each `x;`, with no extra empty one at the end.
    EXPECT_EQ(r->size(), 100000u);

    // `{ { { ... } } }` and `{ if x { if x { ... } } }`, 10,000 deep, built directly (the lexer
    // caps nesting).
    TokenStream blocks, ifs;
    // Each pass adds a level to both streams: `blocks` becomes `{ blocks }` and `ifs` becomes `if
    // x { ifs }`. The innermost braces are empty, since both start with no tokens.
    for (int i = 0; i < 10000; ++i) {
        TokenStream b;
        b.push_back(TokenTree::group(Delimiter::Brace, std::move(blocks)));
        blocks = std::move(b);
        TokenStream f = testing::lex_marked("if x").tokens;
        f.push_back(TokenTree::group(Delimiter::Brace, std::move(ifs)));
        ifs = std::move(f);
    }
    // `ifs` starts with `if`, and parse_block_whole would refuse that at once with `expected curly
    // braces`, so one more brace group goes around it.
    TokenStream ifs_block;
    ifs_block.push_back(TokenTree::group(Delimiter::Brace, std::move(ifs)));
    // The list holds pointers because a list of streams would copy both trees, 10,000 levels deep.
    for (const TokenStream* deep : {&blocks, &ifs_block}) {
        auto d = parse_block_whole(*deep);
        // The bound must hold for blocks directly inside blocks and for blocks reached through an
        // `if`.
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.error().message, "nesting too deep");
    }
}

}  // namespace
}  // namespace ombrel::syntax
