// A compact s-expression of a syntax tree for expression and statement tests:
// `(Kind child ...)` with the `Expr` prefix dropped, tokens as their text, groups as their
// delimiters around their children, and one-identifier paths, patterns and types as the
// identifier alone.
#pragma once

#include <string>
#include <string_view>

#include "syntax/node.h"
#include "token/token.h"

namespace ombrel::syntax::testing {

inline std::string sexp(const Node& n);

inline std::string sexp_list(const Nodes& nodes) {
    std::string out;
    for (const Node& c : nodes) {
        if (!out.empty()) out += ' ';
        out += sexp(c);
    }
    return out;
}

// The identifier of a path holder that is one plain segment, or empty.
inline std::string single_ident(const Node& n) {
    if (n.children.size() != 1) return {};
    const Node& p = n.children[0];
    if (p.is(NodeKind::Token) && p.tok().is_ident()) return p.tok().text.str();
    if (!p.is(NodeKind::Path) || p.children.size() != 1) return {};
    const Node& seg = p.children[0];
    if (seg.children.size() != 1 || !seg.children[0].is_ident()) return {};
    return seg.children[0].tok().text.str();
}

inline std::string sexp(const Node& n) {
    switch (n.kind) {
        case NodeKind::Token:
            return token::to_string(n.tok());
        case NodeKind::Group: {
            static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
            static constexpr const char* kClose[] = {")", "}", "]", "»"};
            auto d = static_cast<size_t>(n.tok().delimiter);
            return std::string(kOpen[d]) + sexp_list(n.children) + kClose[d];
        }
        case NodeKind::ExprPath:
        case NodeKind::PatIdent:
        case NodeKind::TypePath:
        case NodeKind::ExprLit:
            if (std::string id = single_ident(n); !id.empty()) return id;
            if (n.kind == NodeKind::ExprLit && n.children.size() == 1) return sexp(n.children[0]);
            break;
        default:
            break;
    }
    std::string_view name = kind_name(n.kind);
    if (name.size() > 4 && name.substr(0, 4) == "Expr") name.remove_prefix(4);
    return "(" + std::string(name) + (n.children.empty() ? "" : " ") + sexp_list(n.children) + ")";
}

}  // namespace ombrel::syntax::testing
