// The two rewriting walks of the expansion: erasing `impl Trait` in the fake-return type, and
// renaming parameters and `Self` inside custom field values.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "syntax/node.h"
#include "syntax/visit.h"
#include "token/token.h"

namespace ombrel::expand {

// Replaces every impl-trait type by `_` (at the impl-trait's first token), without looking
// inside the replaced type; every other type is walked.
class ImplTraitEraser : public syntax::VisitMut {
public:
    bool on_type(syntax::Node& ty) override;
};

// Inside a custom field value: a type written as the bare path `Self` becomes the receiver
// type (types are never descended into), and an identifier that reads like a shown parameter
// name becomes a copy of the bound name, text and span.
class IdentAndTypesRenamer : public syntax::VisitMut {
public:
    using IdentRename = std::pair<token::TokenTree, token::TokenTree>;  // (shown, bound)

    std::vector<std::pair<std::string, syntax::Node>> type_renames;

    // The identifier renames, tried in order: each pair whose shown text equals the
    // identifier's text as it stands replaces the identifier by the bound one, and the later
    // pairs are tried on the result. Replaces any earlier list.
    void set_ident_renames(std::vector<IdentRename> renames);
    const std::vector<IdentRename>& ident_renames() const { return ident_renames_; }

    bool on_type(syntax::Node& ty) override;
    void on_ident(syntax::Node& ident) override;

private:
    std::vector<IdentRename> ident_renames_;
    // The pairs applied to an identifier depend only on the first one: after pair i the
    // identifier is bound_i, whatever it was. So chain_end_[i] is the last pair applied once
    // pair i has been, and an identifier with text t ends as the bound name of
    // chain_end_[first_rename_[t]].
    std::vector<size_t> chain_end_;
    std::unordered_map<std::string, size_t, token::TextHash, std::equal_to<>> first_rename_;  // shown text -> its first pair
};

}  // namespace ombrel::expand
