/*
 * Turns a signature's parameters into the names to record and the way each one is recorded.
 * `param_entries` classifies a parameter's declared type once through `RecordType::parse_from_ty`;
 * `param_names` then hands that result to `collect`, which carries it down the pattern to the
 * identifiers. A typed parameter whose pattern or type is absent yields no entry.
 */
#include "expand/params.h"

#include <algorithm>

#include "syntax/views.h"

namespace ombrel::expand {

using syntax::Node;
using syntax::NodeKind;

RecordType RecordType::parse_from_ty(const Node& ty) {
    const Node* t = &ty;
    // References nest no deeper than the parser allowed; the loop needs no bound of its own.
    while (t->is(NodeKind::TypeRef)) {
        t = syntax::type_ref_inner(*t);
        if (!t) return RecordType::ByDebug;
    }
    if (!t->is(NodeKind::TypePath)) return RecordType::ByDebug;
    std::vector<const Node*> segs = syntax::path_segments(*t);
    if (segs.empty()) return RecordType::ByDebug;
    // Only the last identifier decides: `std::string::String` matches through `String`, and
    // generic arguments are not looked at, so `Wrapping<T>` is by value whatever `T` is, while
    // `Option<u32>` is by debug.
    std::string_view name = syntax::segment_ident(*segs.back()).text;
    bool by_value = std::find(VALUE_TYPE_NAMES.begin(), VALUE_TYPE_NAMES.end(), name) !=
                    VALUE_TYPE_NAMES.end();
    return by_value ? RecordType::ByValue : RecordType::ByDebug;
}

namespace {

void collect(const Node& pat, RecordType rt, std::vector<std::pair<token::TokenTree, RecordType>>& out) {
    switch (pat.kind) {
        case NodeKind::PatIdent:
            if (const Node* name = syntax::pat_ident_name(pat)) out.emplace_back(name->tok(), rt);
            break;
        case NodeKind::PatRef:
            for (const Node* inner : syntax::pat_elements(pat)) collect(*inner, rt, out);
            break;
        case NodeKind::PatStruct:
        case NodeKind::PatTuple:
        case NodeKind::PatTupleStruct:
            // The declared type describes the whole value, not its parts: with `Wrapping(x):
            // Wrapping<T>` the parameter is by value, but that says nothing about `x`, so `rt` is
            // dropped here.
            for (const Node* inner : syntax::pat_elements(pat)) collect(*inner, RecordType::ByDebug, out);
            break;
        default:
            break;
    }
}

}  // namespace

std::vector<std::pair<token::TokenTree, RecordType>> param_names(Node pat, RecordType top) {
    std::vector<std::pair<token::TokenTree, RecordType>> out;
    collect(pat, top, out);
    return out;
}

std::vector<ParamEntry> param_entries(const Node& params, bool has_receiver_type) {
    std::vector<ParamEntry> entries;
    for (const Node& p : params.children) {
        if (p.is(NodeKind::Receiver)) {
            token::TokenTree self = token::TokenTree::ident("self", p.span());
            entries.push_back(ParamEntry{self, self, RecordType::ByDebug});
        } else if (p.is(NodeKind::TypedParam)) {
            const Node* pat = syntax::param_pat(p);
            const Node* ty = syntax::param_type(p);
            if (!pat || !ty) continue;
            RecordType rt = RecordType::parse_from_ty(*ty);
            for (auto& [ident, r] : param_names(*pat, rt)) {
                // Copied first, because `ident` is moved into the entry below; a renamed `_self`
                // ends up shown as `self` but still bound as `_self`.
                token::TokenTree shown = ident;
                if (has_receiver_type && ident.text == "_self")
                    shown = token::TokenTree::ident("self", ident.span);
                entries.push_back(ParamEntry{std::move(shown), std::move(ident), r});
            }
        }
    }
    return entries;
}

}  // namespace ombrel::expand
