/*
 * Tests the expression grammar by parsing short sources and comparing the tree with a compact
 * s-expression. Most tables go through check_table, which calls expr_sexp to lex, parse and render
 * one source; a parse failure becomes a string too, so it shows up as an ordinary mismatch. The
 * remaining tests check error messages, exact round trips, operands wrapped in invisible groups,
 * and the bound on nesting depth.
 */
#include <string>

#include "expr_sexp.h"
#include "syntax_test_util.h"

namespace ombrel::syntax {
namespace {

using testing::expect_error;
using testing::expect_round_trip;
using testing::sexp;

// The lexed result stays in a local variable until the tree has been rendered, since nodes can
// refer to the tokens they were parsed from. Failures come back as "error: " plus the message,
// which no expected tree in the tables starts with.
std::string expr_sexp(std::string_view source) {
    testing::Lexed l = testing::lex_marked(source);
    auto r = parse_expr_whole(l.tokens);
    if (!r.ok()) return "error: " + r.error().message;
    return sexp(*r);
}

struct Case {
    const char* source;
    const char* expected;
};

// Walks the half-open range [begin, end) and goes on after a mismatch, so one run reports each
// failing source by its text.
void check_table(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(expr_sexp(c->source), c->expected) << c->source;
}

// The nesting of the parentheses is what is tested: `a - b - c` groups to the left, `a = b = c` to
// the right. Operators print one character at a time because each punctuation character is its own
// token, so `||` reads `| |`. Compound assignment also groups to the right but comes out as
// Binary, not Assign. `&raw` counts as a raw borrow when `const` or `mut` follows; alone it is a
// plain reference to an identifier named `raw`.
TEST(ExprGrammar, PrecedenceAndAssociativity) {
    const Case cases[] = {
        {"a + b * c", "(Binary a + (Binary b * c))"},
        {"a * b + c", "(Binary (Binary a * b) + c)"},
        {"a - b - c", "(Binary (Binary a - b) - c)"},
        {"a = b = c", "(Assign a = (Assign b = c))"},
        {"a += b <<= c", "(Binary a + = (Binary b < < = c))"},
        {"a || b && c", "(Binary a | | (Binary b & & c))"},
        {"a && b || c", "(Binary (Binary a & & b) | | c)"},
        {"a == b && c != d", "(Binary (Binary a = = b) & & (Binary c ! = d))"},
        {"a | b ^ c & d", "(Binary a | (Binary b ^ (Binary c & d)))"},
        {"a & &b", "(Binary a & (Reference & b))"},
        {"a << b + c >> d", "(Binary (Binary a < < (Binary b + c)) > > d)"},
        {"a <= b", "(Binary a < = b)"},
        {"a<-b", "(Binary a < (Unary - b))"},
        {"a % b / c", "(Binary (Binary a % b) / c)"},
        {"-a * b", "(Binary (Unary - a) * b)"},
        {"-a.b()", "(Unary - (MethodCall a . b ()))"},
        {"!a?", "(Unary ! (Try a ?))"},
        {"a as u8 + b", "(Binary (Cast a as u8) + b)"},
        {"-x as u32 as u64", "(Cast (Cast (Unary - x) as u32) as u64)"},
        {"a * b as f64", "(Binary a * (Cast b as f64))"},
        {"*&mut x", "(Unary * (Reference & mut x))"},
        {"&&x", "(Reference & (Reference & x))"},
        {"&raw const x", "(RawAddr & raw const x)"},
        {"&raw mut x.f", "(RawAddr & raw mut (Field x . f))"},
        {"&raw", "(Reference & raw)"},
        {"a = || b = c", "(Assign a = (Closure | | (Assign b = c)))"},
        {"x = return a + b", "(Assign x = (Return return (Binary a + b)))"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// Either end of a range may be missing. A range binds looser than `||`, so `a || b..c || d` has a
// Binary on both sides, but tighter than `=`, so `x = a..` assigns the whole range. An open end
// must also stop cleanly at a closing delimiter, as in `x[1..]`.
TEST(ExprGrammar, Ranges) {
    const Case cases[] = {
        {"a..b", "(Range a . . b)"},
        {"a..=b", "(Range a . . = b)"},
        {"..", "(Range . .)"},
        {"a..", "(Range a . .)"},
        {"..b", "(Range . . b)"},
        {"..=b", "(Range . . = b)"},
        {"a..b + 1", "(Range a . . (Binary b + 1))"},
        {"a || b..c || d", "(Range (Binary a | | b) . . (Binary c | | d))"},
        {"x = a..", "(Assign x = (Range a . .))"},
        {"f(..)", "(Call f ((Range . .)))"},
        {"x[1..]", "(Index x [(Range 1 . .)])"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// Postfix forms nest to the left, each wrapping what came before: `f(a)(b)[c]?` is Try around
// Index around two Calls. In `x.0.1.2` the lexer yields the float `0.1` and then `2`, so three
// written indices become two Field nodes.
TEST(ExprGrammar, Postfix) {
    const Case cases[] = {
        {"a.b.c", "(Field (Field a . b) . c)"},
        {"x.0", "(Field x . 0)"},
        {"x.0.1", "(Field x . 0.1)"},  // one float literal token: kept whole, for an exact round trip
        {"x.0.1.f()", "(MethodCall (Field x . 0.1) . f ())"},
        {"x.0.1.2", "(Field (Field x . 0.1) . 2)"},
        {"x.f::<T>(1, 2)", "(MethodCall x . f (Turbofish : : < T >) (1 , 2))"},
        {"f(a)(b)[c]?", "(Try (Index (Call (Call f (a)) (b)) [c]) ?)"},
        {"fut.await?.len()", "(MethodCall (Try (Await fut . await) ?) . len ())"},
        {"f(a, b,)", "(Call f (a , b ,))"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// The `Expr` prefix is dropped when printing, so an expression node and the plain node inside it
// can show the same name. That is why an `else { e }` body reads `(Block (Block {...}))` while the
// body of the `if` is a single Block, and why macro calls read `(Macro (Macro ...))`. A trailing
// comma turns `(a)` from Paren into Tuple. In `break 'a: loop {}` the label belongs to the loop,
// not to the break. An attribute attaches to the whole of `x.f()` but, in `#[a] -x + 1`, to the
// unary operand alone.
TEST(ExprGrammar, Primaries) {
    const Case cases[] = {
        {"1", "1"},
        {"true", "true"},
        {"_", "(Infer _)"},
        {"()", "(Tuple ())"},
        {"(a)", "(Paren (a))"},
        {"(a,)", "(Tuple (a ,))"},
        {"(a, b)", "(Tuple (a , b))"},
        {"[]", "(Array [])"},
        {"[1, 2]", "(Array [1 , 2])"},
        {"[0u8; N]", "(Repeat [0u8 ; N])"},
        {"S { a, b: 1, ..base }", "(Struct (Path (PathSegment S)) {(FieldValue a) , (FieldValue b : 1) , . . base})"},
        {"S { 0: x }", "(Struct (Path (PathSegment S)) {(FieldValue 0 : x)})"},
        {"S { .. }", "(Struct (Path (PathSegment S)) {. .})"},
        {"unsafe { x }", "(Unsafe unsafe (Block {(StmtExpr x)}))"},
        {"const { 1 }", "(Const const (Block {(StmtExpr 1)}))"},
        {"async move { x }", "(Async async move (Block {(StmtExpr x)}))"},
        {"async {}", "(Async async (Block {}))"},
        {"'a: { 1 }", "(Block (Label (Lifetime ' a) :) (Block {(StmtExpr 1)}))"},
        {"'a: loop { break 'a 1; }",
         "(Loop (Label (Lifetime ' a) :) loop (Block {(StmtExpr (Break break (Lifetime ' a) 1) ;)}))"},
        {"while let Some(x) = it.next() {}",
         "(While while (Let let (PatTupleStruct (Path (PathSegment Some)) (x)) = (MethodCall it . next ())) "
         "(Block {}))"},
        {"for i in 0.. {}", "(ForLoop for i in (Range 0 . .) (Block {}))"},
        {"if a { b } else if c { d } else { e }",
         "(If if a (Block {(StmtExpr b)}) else (If if c (Block {(StmtExpr d)}) else (Block (Block {(StmtExpr e)}))))"},
        {"if let Some(x) = y && x > 0 {}",
         "(If if (Binary (Let let (PatTupleStruct (Path (PathSegment Some)) (x)) = y) & & (Binary x > 0)) (Block {}))"},
        {"match x { A => 1, B | C if y => {} _ => 2 }",
         "(Match match x {(MatchArm A = > 1 ,) (MatchArm (PatOr B | C) if y = > (Block (Block {}))) (MatchArm (PatWild _) = > 2)})"},
        {"match x { A => m! {} B => n!(), }",
         "(Match match x {(MatchArm A = > (Macro (Macro (Path (PathSegment m)) ! {}))) "
         "(MatchArm B = > (Macro (Macro (Path (PathSegment n)) ! ())) ,)})"},
        {"return", "(Return return)"},
        {"break", "(Break break)"},
        {"continue 'a", "(Continue continue (Lifetime ' a))"},
        {"break 'a: loop {}", "(Break break (Loop (Label (Lifetime ' a) :) loop (Block {})))"},
        {"m!(a, b)", "(Macro (Macro (Path (PathSegment m)) ! (a , b)))"},
        {"vec![1; n].len()", "(MethodCall (Macro (Macro (Path (PathSegment vec)) ! [1 ; n])) . len ())"},
        {"a != b", "(Binary a ! = b)"},
        {"#[attr] x.f()", "(MethodCall (Attribute # [(Path (PathSegment attr))]) x . f ())"},
        {"#[a] -x + 1", "(Binary (Unary (Attribute # [(Path (PathSegment a))]) - x) + 1)"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// Generic arguments inside an expression path need `::<`, which leaves a bare `<` as the
// comparison in `a < b`. For `<T as Tr>::f` the self type and trait go into QSelf, and the Path
// after it starts with its `::`.
TEST(ExprGrammar, Paths) {
    const Case cases[] = {
        {"Vec::<u8>::new()",
         "(Call (Path (Path (PathSegment Vec (GenericArgs : : < u8 >)) : : (PathSegment new))) ())"},
        {"<T as Tr>::f()", "(Call (Path (QSelf < T as (Path (PathSegment Tr)) >) (Path : : (PathSegment f))) ())"},
        {"::std::mem::take", "(Path (Path : : (PathSegment std) : : (PathSegment mem) : : (PathSegment take)))"},
        {"a < b", "(Binary a < b)"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// `||` and `| |` give the same tree, as the two bars are separate tokens either way. A closure
// body reaches as far as it can, taking in the assignment in `|a, b| a = b`, but it ends at a
// comma: in `f(|x| x, y)` the `y` is the second argument.
TEST(ExprGrammar, Closures) {
    const Case cases[] = {
        {"|x| x + 1", "(Closure | (ClosureParam x) | (Binary x + 1))"},
        {"move || 1", "(Closure move | | 1)"},
        {"| | 1", "(Closure | | 1)"},
        {"|a, b| a = b", "(Closure | (ClosureParam a) , (ClosureParam b) | (Assign a = b))"},
        {"|&x, (a, b): (u8, u8)| x",
         "(Closure | (ClosureParam (PatRef & x)) , (ClosureParam (PatTuple (a , b)) : (TypeTuple (u8 , u8))) | x)"},
        {"async move |x: u8| -> u8 { x }",
         "(Closure async move | (ClosureParam x : u8) | (ReturnType - > u8) (Block {(StmtExpr x)}))"},
        {"|x| |y| x + y", "(Closure | (ClosureParam x) | (Closure | (ClosureParam y) | (Binary x + y)))"},
        {"f(|x| x, y)", "(Call f ((Closure | (ClosureParam x) | x) , y))"},
        {"for<'a> |x: &'a u8| *x",
         "(Closure (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) | (ClosureParam x : (TypeRef & (Lifetime ' a) u8)) "
         "| (Unary * x))"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// Without the restriction, `if x {}` would read `x {}` as a struct literal and leave the `if`
// without a body. Parentheses and call arguments lift it, since the closing delimiter shows where
// the literal ends.
TEST(ExprGrammar, StructLiteralRestriction) {
    const Case cases[] = {
        // In conditions and scrutinees a path followed by braces is no struct literal...
        {"if x {}", "(If if x (Block {}))"},
        {"while a.b {}", "(While while (Field a . b) (Block {}))"},
        {"match s { _ => () }", "(Match match s {(MatchArm (PatWild _) = > (Tuple ()))})"},
        {"for x in v {}", "(ForLoop for x in v (Block {}))"},
        // ...except inside a delimited group.
        {"if (S { a }) == b {}",
         "(If if (Binary (Paren ((Struct (Path (PathSegment S)) {(FieldValue a)}))) = = b) (Block {}))"},
        {"match f(S { a }) {}", "(Match match (Call f ((Struct (Path (PathSegment S)) {(FieldValue a)}))) {})"},
        // A match arm's body and a plain expression allow them.
        {"S {} == x", "(Binary (Struct (Path (PathSegment S)) {}) = = x)"},
    };
    check_table(std::begin(cases), std::end(cases));
}

// The `$` stands in front of the token the parser cannot take, or of the closing delimiter when a
// group ends too early. In `if x == S {} {}` the first braces become the body of the `if`, so the
// second pair is left over. Comparisons do not associate: `a < b < c` is refused, where `a - b -
// c` would group to the left.
TEST(ExprGrammar, Errors) {
    struct ErrorCase {
        const char* source;
        const char* message;
    } cases[] = {
        {"", "unexpected end of input, expected an expression"},
        {"a +", "unexpected end of input, expected an expression"},
        {"$fn", "expected an expression"},
        {"f($,)", "expected an expression"},
        {"f(a $b)", "expected `,`"},
        {"(a $b)", "unexpected token, expected `)`"},
        {"[a; $]", "unexpected end of input, expected an expression"},
        {"a < b $< c", "comparison operators cannot be chained"},
        {"a == b $== c", "comparison operators cannot be chained"},
        {"if x == S {} ${}", "unexpected token"},
        {"match x { A => 1 $B => 2 }", "expected `,`"},
        {"S { a $b }", "expected `,`"},
        {"'a: $x", "expected one of: `loop`, `while`, `for`, curly braces"},
        {"a $=> b", "unexpected token"},  // the `=` of `=>` is no assignment
    };
    for (const auto& c : cases) expect_error(parse_expr_whole, c.source, c.message);
}

// The kind given is that of the outermost node, so each row also checks which operator or postfix
// form ends up on top. `a + b * c - -d as u8` is a Binary because the cast binds tighter than the
// subtraction, and the `&raw const ... ..= ...` row is a Range with a borrow at each end.
TEST(ExprGrammar, RoundTrip) {
    struct RoundTrip {
        const char* source;
        NodeKind kind;
    } cases[] = {
        {"a + b * c - -d as u8", NodeKind::ExprBinary},
        {"x.f::<Vec<_>>(|a: &u8| -> bool { *a > 0 }).g()?.await", NodeKind::ExprAwait},
        {"match x { Some(v) if v > 0 => { v } None | Some(_) => 0, }", NodeKind::ExprMatch},
        {"S { a, b: [1; 4], ..Default::default() }", NodeKind::ExprStruct},
        {"async move { let x = f().await; x }", NodeKind::ExprAsync},
        {"'outer: for (i, x) in v.iter().enumerate() { if i > 2 { break 'outer; } else { continue } }",
         NodeKind::ExprForLoop},
        {"if let Some(x) = a && let Ok(y) = b { x + y } else { 0 }", NodeKind::ExprIf},
        {"m!(a b c) + n![x] * o! { y }", NodeKind::ExprBinary},
        {"<Vec<u8> as IntoIterator>::into_iter(v).collect::<Vec<_>>()", NodeKind::ExprMethodCall},
        {"&raw const (*p).f..=&mut q[..]", NodeKind::ExprRange},
        {"#[attr] unsafe { *p = 1 }", NodeKind::ExprUnsafe},
        {"self.0.1 + t.0", NodeKind::ExprBinary},
    };
    for (const auto& c : cases) expect_round_trip(parse_expr_whole, c.source, c.kind);
}

// Expressions from macro fragments arrive in invisible groups.
TEST(ExprGrammar, InvisibleGroups) {
    // Source text has no spelling for an invisible group, so the stream is put together by hand:
    // the tokens before, one group with delimiter None, then the tokens after.
    auto with_group = [](const char* before, const char* inside, const char* after) {
        TokenStream t = testing::lex_marked(before).tokens;
        t.push_back(TokenTree::group(Delimiter::None, testing::lex_marked(inside).tokens));
        token::append(t, testing::lex_marked(after).tokens);
        auto r = parse_expr_whole(t);
        return r.ok() ? sexp(*r) : "error: " + r.error().message;
    };
    // The group keeps `a + b` together as one operand, so the product is taken over the sum.
    // Written without it, `a + b * c` would multiply `b * c` first.
    EXPECT_EQ(with_group("", "a + b", "* c"), "(Binary (Group «(Binary a + b)») * c)");
    // The group also serves as the receiver of a method call, and the minus still applies to the
    // result of the call, as in `-a.b()`.
    EXPECT_EQ(with_group("-", "x", ".f()"), "(Unary - (MethodCall (Group «x») . f ()))");
    EXPECT_EQ(with_group("", "if a { b } else { c }", ""),
              "(Group «(If if a (Block {(StmtExpr b)}) else (Block (Block {(StmtExpr c)})))»)");
    // A path fragment before braces begins a struct literal: it is read through.
    EXPECT_EQ(with_group("", "S", "{ a }"), "(Struct (Path (PathSegment S)) {(FieldValue a)})");
}

// `n` groups with delimiter `d` nested around `inner` (built directly: the lexer caps nesting).
TokenStream nest(Delimiter d, TokenStream inner, int n) {
    for (int i = 0; i < n; ++i) {
        TokenStream outer;
        // Each pass wraps the current stream in one more group, so n = 2 around `x` gives `((x))`
        // and n = 0 returns the stream as it was. Moving it in and back avoids copying the whole
        // nest at each level.
        outer.push_back(TokenTree::group(d, std::move(inner)));
        inner = std::move(outer);
    }
    return inner;
}

TokenStream lexed(const std::string& src) { return testing::lex_marked(src).tokens; }

// Deeply nested input is a parse error, never a stack overflow.
TEST(ExprGrammar, NestingBound) {
    // Large enough that a parser recursing once per level without a bound would be in danger of
    // running out of stack.
    const int n = 10000;
    auto repeat = [](std::string_view piece, int times, std::string_view tail) {
        std::string s;
        for (int i = 0; i < times; ++i) s += piece;
        return s + std::string(tail);
    };
    // The shapes deepen the tree in different ways. Groups nest inside each other; prefix
    // operators, closures and `x = ` nest to the right; `.f()` and `x + ` nest to the left, each
    // step wrapping the expression read so far. The last two have flat source, yet their trees are
    // as deep as the others.
    TokenStream shapes[] = {
        nest(Delimiter::Parenthesis, lexed("x"), n),
        nest(Delimiter::Bracket, lexed("x"), n),
        lexed(repeat("-", n, "x")),
        lexed(repeat("& ", n, "x")),
        lexed(repeat("|| ", n, "x")),
        lexed(repeat("x = ", n, "x")),
        lexed("x" + repeat(".f()", n, "")),
        lexed(repeat("x + ", n, "x")),
    };
    for (size_t i = 0; i < std::size(shapes); ++i) {
        auto r = parse_expr_whole(shapes[i]);
        // Fatal on purpose, because error() is read next and needs a failed result.
        ASSERT_FALSE(r.ok()) << "shape " << i;
        EXPECT_EQ(r.error().message, "nesting too deep") << "shape " << i;
    }
}

}  // namespace
}  // namespace ombrel::syntax
