#include "expand/visitors.h"

#include <algorithm>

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

void IdentAndTypesRenamer::set_ident_renames(std::vector<IdentRename> renames) {
    ident_renames_ = std::move(renames);
    const size_t n = ident_renames_.size();
    // The pairs of each shown text, in increasing order.
    std::unordered_map<std::string, std::vector<size_t>> by_shown;
    for (size_t i = 0; i < n; ++i) by_shown[ident_renames_[i].first.text.str()].push_back(i);
    first_rename_.clear();
    for (const auto& [text, pairs] : by_shown) first_rename_.emplace(text, pairs.front());
    // After pair i, the next pair applied is the first one after i whose shown text is
    // bound_i's; it comes later, so walking backwards finds its chain end already known.
    chain_end_.assign(n, 0);
    for (size_t i = n; i-- > 0;) {
        chain_end_[i] = i;
        auto it = by_shown.find(ident_renames_[i].second.text.str());
        if (it == by_shown.end()) continue;
        auto next = std::upper_bound(it->second.begin(), it->second.end(), i);
        if (next != it->second.end()) chain_end_[i] = chain_end_[*next];
    }
}

void IdentAndTypesRenamer::on_ident(Node& ident) {
    auto it = first_rename_.find(ident.tok().text);
    if (it == first_rename_.end()) return;
    ident.set_tok(ident_renames_[chain_end_[it->second]].second);
}

}  // namespace ombrel::expand
