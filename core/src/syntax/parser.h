// The grammar of stable Rust over a ParseStream, producing lossless nodes (see
// node_kinds.def for each kind's children). Error texts users may see: "expected an
// expression", "expected identifier", "expected identifier, found keyword `fn`",
// "expected ident", "expected curly braces", "expected parentheses", "expected `=`", ...
#pragma once

#include <vector>

#include "syntax/node.h"
#include "syntax/parse_stream.h"

namespace ombrel::syntax {

// Items and their pieces.
Result<Node> parse_item(ParseStream& s);      // any item, outer attributes included
Result<Node> parse_item_fn(ParseStream& s);   // Attribute* Visibility Signature Block
Result<Node> parse_signature(ParseStream& s);
Result<Node> parse_visibility(ParseStream& s);  // may be empty
Result<Nodes> parse_outer_attributes(ParseStream& s);
Result<Nodes> parse_inner_attributes(ParseStream& s);
Result<Node> parse_generics(ParseStream& s);     // `<...>`; an empty Generics node when absent
Result<Node> parse_where_clause(ParseStream& s); // nullopt-like: WhereClause node, empty when absent

// Blocks and statements.
Result<Node> parse_block(ParseStream& s);  // Block: braces, inner attributes, statements
Result<Nodes> parse_stmts(ParseStream& s);  // statements to the end of the stream

// Expressions: the full grammar (struct literals allowed).
Result<Node> parse_expr(ParseStream& s);
// An expression in a condition or scrutinee position (no struct literal at top level).
Result<Node> parse_expr_no_struct(ParseStream& s);

// Patterns: a top-level pattern (leading `|` and or-patterns allowed), and one without `|`.
Result<Node> parse_pat(ParseStream& s);
Result<Node> parse_pat_single(ParseStream& s);

// Types.
Result<Node> parse_type(ParseStream& s);
// A path in type style (generic arguments without `::<` allowed), segments after the first
// may be `self`, `super`, `crate`, `Self`; the first must be an identifier that is no keyword
// or `::` (the caller decides which first tokens it accepts). Gives a Path node.
Result<Node> parse_path_in_type(ParseStream& s);

// An identifier with keywords rejected ("expected identifier", "expected identifier, found
// keyword `fn`"), and one with keywords accepted ("expected ident").
Result<TokenTree> parse_ident(ParseStream& s);
Result<TokenTree> parse_any_ident(ParseStream& s);

// Pieces shared by the expression and statement grammar.
// A Lifetime node: `'` joint with an identifier.
bool peek_lifetime(const ParseStream& s);
Result<Node> parse_lifetime(ParseStream& s);
// A path in expression style (generic arguments only as `::<...>`), with an optional
// qualified-self prefix: the children to put into ExprPath / ExprStruct / PatPath... nodes,
// that is `QSelf? Path`. Segments may be `self`, `super`, `crate`, `Self`.
Result<Nodes> parse_expr_path(ParseStream& s);
// The same in type style (`Vec<u8>` without `::`).
Result<Nodes> parse_type_path(ParseStream& s);
// `!` and a delimited group after an already parsed path: a Macro node.
Result<Node> parse_macro_rest(ParseStream& s, Node path);
// A type in a position where `+` bounds cannot follow (after `as`, after `&`).
Result<Node> parse_type_no_bounds(ParseStream& s);
// `-> Type` (ReturnType node); the caller checks that `->` is next.
Result<Node> parse_return_type(ParseStream& s);
// `for<'a, ...>` (BoundLifetimes node); the caller checks that `for` `<` is next.
Result<Node> parse_bound_lifetimes(ParseStream& s);
// `::<...>` after a method name (Turbofish node); the caller checks that `::` `<` is next.
Result<Node> parse_turbofish(ParseStream& s);

// Bounds the grammar's recursion: make one at the start of every recursive grammar
// function, and return its error when `ok()` is false ("nesting too deep" at the current
// position).
class DepthGuard {
public:
    explicit DepthGuard(ParseStream& s) : ctx_(&s.context()), ok_(++ctx_->depth <= kMaxDepth), s_(&s) {}
    ~DepthGuard() { --ctx_->depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool ok() const { return ok_; }
    Error error() const { return s_->error_no_prefix("nesting too deep"); }

private:
    ParseContext* ctx_;
    bool ok_;
    ParseStream* s_;
};

// A Node holding one Token: `Node::token(t)`. Whole-input helpers for tests and tools:
// parse `tokens` as one item fn / expression / type / pattern, nothing left over.
// A tree refers to the tokens it was parsed from, so they must outlive it: a temporary
// stream is refused when the program is compiled.
class WholeInput {
public:
    WholeInput(const TokenStream& tokens) : tokens_(&tokens) {}
    WholeInput(TokenStream&&) = delete;
    operator const TokenStream&() const { return *tokens_; }

private:
    const TokenStream* tokens_;
};
Result<Node> parse_item_fn_whole(WholeInput tokens);
Result<Node> parse_expr_whole(WholeInput tokens);
Result<Node> parse_type_whole(WholeInput tokens);
Result<Node> parse_pat_whole(WholeInput tokens);
// Whether `tokens` read as one complete function item (attributes, visibility, signature and
// a block whose statements all parse), nothing left over: the precise reading.
bool reads_precisely(const TokenStream& tokens);


}  // namespace ombrel::syntax
