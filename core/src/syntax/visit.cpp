/*
 * Sorts node kinds into families by their place in the NodeKind enum, and walks a tree in preorder
 * while calling the VisitMut hooks. The ranges rest on the order of the enum: a kind added between
 * two bounds joins that family unless it is excluded by name.
 */
#include "syntax/visit.h"

namespace ombrel::syntax {

bool is_type_kind(NodeKind k) { return k >= NodeKind::TypePath && k <= NodeKind::TypeGroup; }

bool is_expr_kind(NodeKind k) {
    if (k < NodeKind::ExprArray || k > NodeKind::ExprInfer) return false;
    // These helper kinds lie inside the expression range but are no expressions themselves.
    switch (k) {
        case NodeKind::Turbofish:
        case NodeKind::ClosureParam:
        case NodeKind::MatchArm:
        case NodeKind::FieldValue: return false;
        default: return true;
    }
}

bool is_pat_kind(NodeKind k) {
    return k >= NodeKind::PatIdent && k <= NodeKind::PatBox && k != NodeKind::FieldPat;
}

bool is_item_kind(NodeKind k) {
    if (k == NodeKind::ItemFn) return true;
    if (k < NodeKind::ItemStruct || k > NodeKind::ItemMacro2) return false;
    switch (k) {
        case NodeKind::Variant:
        case NodeKind::FieldDef:
        case NodeKind::AssocFn:
        case NodeKind::AssocConst:
        case NodeKind::AssocType:
        case NodeKind::UseTree: return false;
        default: return true;
    }
}

bool is_stmt_kind(NodeKind k) { return k >= NodeKind::StmtLocal && k <= NodeKind::StmtEmpty; }

void VisitMut::visit(Node& node) {
    if (node.kind == NodeKind::Token) {
        // A verbatim group (macro contents, attribute arguments) is not walked.
        if (node.tok().is_ident()) on_ident(node);
        return;
    }
    if (is_type_kind(node.kind)) {
        // The hook runs before the descent, so the children walked are those of the replacement. A
        // hook that wraps `T` as `W<T>` and returns true meets `T` again.
        if (on_type(node)) walk_children(node);
        return;
    }
    walk_children(node);
}

void VisitMut::walk_children(Node& node) {
    // A hook may replace a child in place; indices stay valid since the vector is not resized.
    for (size_t i = 0; i < node.children.size(); ++i) visit(node.children[i]);
}

}  // namespace ombrel::syntax
