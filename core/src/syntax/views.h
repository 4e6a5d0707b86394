// Typed views over the lossless tree: what the attribute and expansion layers read, so they
// never walk raw children themselves.
#pragma once

#include <string>
#include <vector>

#include "syntax/node.h"

namespace ombrel::syntax {

// -- attributes ---------------------------------------------------------------------------
bool attr_is_inner(const Node& attr);  // `#![...]`

// -- function items (ItemFn, AssocFn) -------------------------------------------------------
struct FnView {
    std::vector<const Node*> attrs;  // the item's outer attributes, in order
    const Node* vis = nullptr;       // Visibility (may have no children)
    const Node* sig = nullptr;       // Signature
    const Node* block = nullptr;     // Block, or nullptr for `;`
};
FnView fn_view(const Node& item_fn);

// -- signatures -----------------------------------------------------------------------------
struct SigView {
    const Node* const_kw = nullptr;  // Token nodes of the qualifiers, when written
    const Node* async_kw = nullptr;
    const Node* unsafe_kw = nullptr;  // `unsafe` or `safe`
    const Node* abi = nullptr;        // Abi
    const Node* fn_kw = nullptr;
    const Node* ident = nullptr;      // the function's name (Token)
    const Node* generics = nullptr;   // Generics, when written
    const Node* params = nullptr;     // Group(paren) of the parameters
    const Node* ret = nullptr;        // ReturnType, when written
    const Node* where = nullptr;      // WhereClause, when written
};
SigView sig_view(const Node& sig);
// Receiver / TypedParam / Variadic children of the parameter group, in order.
std::vector<const Node*> sig_params(const Node& sig);

// -- blocks ---------------------------------------------------------------------------------
const Node& block_group(const Node& block);  // the Group(brace) child
std::vector<const Node*> block_inner_attrs(const Node& block);
std::vector<const Node*> block_stmts(const Node& block);

// -- parameters -----------------------------------------------------------------------------
// TypedParam: its pattern and type.
const Node* param_pat(const Node& typed_param);
const Node* param_type(const Node& typed_param);

// -- patterns -------------------------------------------------------------------------------
// PatIdent: the bound identifier (Token) and the `@` sub-pattern, if any.
const Node* pat_ident_name(const Node& pat_ident);
// The element patterns of PatTuple / PatTupleStruct / PatSlice, the field patterns' patterns
// of PatStruct (shorthand included), the inner pattern of PatRef / PatParen / PatGroup / PatBox.
std::vector<const Node*> pat_elements(const Node& pat);

// -- types ----------------------------------------------------------------------------------
const Node* type_ref_inner(const Node& type_ref);  // TypeRef: the referenced type

// -- paths ----------------------------------------------------------------------------------
// The segments (PathSegment nodes) of a Path, TypePath, ExprPath or PatPath; a qualified-self
// prefix's `as` trait path contributes its segments first, like `<T as a::B>::C` -> a, B, C.
std::vector<const Node*> path_segments(const Node& path_holder);
// The segment's identifier token.
const TokenTree& segment_ident(const Node& segment);
// Segment identifiers joined by "::"; no leading `::`, no qualified self, no generic arguments.
std::string path_to_string(const Node& path_holder);

// -- expressions ----------------------------------------------------------------------------
// The expression without its leading attributes... helpers for the kinds the expansion reads:
std::vector<const Node*> expr_attrs(const Node& expr);    // leading outer attributes
const Node* expr_call_callee(const Node& call);            // ExprCall: the callee
std::vector<const Node*> expr_call_args(const Node& call); // ExprCall: the arguments
const Node* expr_async_block(const Node& async_expr);      // ExprAsync: its Block
const Node* stmt_expr(const Node& stmt_expr);              // StmtExpr: its expression
bool stmt_has_semi(const Node& stmt_expr);

}  // namespace ombrel::syntax
