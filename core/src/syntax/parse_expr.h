// Pieces of the expression grammar that the statement grammar shares.
#pragma once

#include <utility>
#include <vector>

#include "syntax/parser.h"

namespace ombrel::syntax {

// A vector of the given nodes, each moved in (a braced list would copy whole subtrees).
template <typename... Ts>
Nodes nodes_of(Ts&&... parts) {
    Nodes v;
    v.reserve(sizeof...(parts));
    (v.push_back(std::forward<Ts>(parts)), ...);
    return v;
}

// An expression where a statement or a match arm's body begins. A block-like expression
// (a block, labeled or not, `unsafe`/`const` block, `if`, `match`, `loop`, `while`, `for`)
// ends right after its braces unless `.` or `?` follows; then `complete` is true and the
// caller needs no `;` or `,` after it. `attrs` are outer attributes already read.
struct StmtLikeExpr {
    Node expr;
    bool complete = false;
};
Result<StmtLikeExpr> parse_stmt_like_expr(ParseStream& s, Nodes attrs);

// Continues an expression whose first operand `lhs` is already parsed: postfix operators
// (`.field`, calls, `?`...), then binary operators.
Result<Node> parse_expr_continue(ParseStream& s, Node lhs);

// Whether the expression ends a statement without a `;` when it stands at its start.
bool is_block_like_expr(const Node& expr);

// Whether the next token can begin an expression.
bool can_begin_expr(const ParseStream& s);

}  // namespace ombrel::syntax
