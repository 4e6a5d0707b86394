// The two rewriting walks of the expansion: erasing `impl Trait` in the fake-return type, and
// renaming parameters and `Self` inside custom field values.
#pragma once

#include <string>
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
    std::vector<std::pair<std::string, syntax::Node>> type_renames;
    std::vector<std::pair<token::TokenTree, token::TokenTree>> ident_renames;

    bool on_type(syntax::Node& ty) override;
    void on_ident(syntax::Node& ident) override;
};

}  // namespace ombrel::expand
