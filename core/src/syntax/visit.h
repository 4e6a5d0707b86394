// A mutable walk over a syntax tree with two hooks: one at every type node, one at every
// identifier token. A hook may replace the visited node in place; the type hook decides
// whether the walk descends into the type. Token contents of macro invocations (verbatim
// groups) are never walked; the macro's path is.
#pragma once

#include "syntax/node.h"

namespace ombrel::syntax {

bool is_type_kind(NodeKind k);
bool is_expr_kind(NodeKind k);
bool is_pat_kind(NodeKind k);
bool is_item_kind(NodeKind k);
bool is_stmt_kind(NodeKind k);

class VisitMut {
public:
    virtual ~VisitMut() = default;
    // Called at every type node (is_type_kind). Return true to walk the (possibly replaced)
    // node's children with this visitor, false to end the descent there.
    virtual bool on_type(Node& /*type*/) { return true; }
    // Called at every identifier Token node.
    virtual void on_ident(Node& /*ident*/) {}

    // Visits `node` itself (hooks included), then what the hooks let it reach.
    void visit(Node& node);
    // The default walk: visits each child of `node` (not `node` itself).
    void walk_children(Node& node);
};

}  // namespace ombrel::syntax
