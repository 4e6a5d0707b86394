#include "expand/visitors.h"

#include "expand/expand.h"
#include "syntax/views.h"

namespace ombrel::expand {

using syntax::NodeKind;

bool ImplTraitEraser::on_type(Node& ty) {
    if (!ty.is(NodeKind::TypeImplTrait)) return true;
    Span at = ty.span();
    ty = Node::make(NodeKind::TypeInfer, {Node::token(TokenTree::ident("_", at))});
    return false;
}

Node erase_impl_trait(const Node& ty) {
    Node copy = ty;
    ImplTraitEraser eraser;
    eraser.visit(copy);
    return copy;
}

bool IdentAndTypesRenamer::on_type(Node& ty) {
    for (const auto& [text, replacement] : type_renames) {
        if (ty.is(NodeKind::TypePath) && syntax::path_to_string(ty) == text) ty = replacement;
    }
    return false;
}

void IdentAndTypesRenamer::on_ident(Node& ident) {
    for (const auto& [shown, bound] : ident_renames) {
        if (ident.tok.text == shown.text) ident.tok = bound;
    }
}

}  // namespace ombrel::expand
