// Internal helpers shared by the grammar files.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/parser.h"

// Propagates the error of a Status (or any Result whose value is not needed).
#define OMBREL_CHECK(expr)                                     \
    do {                                                       \
        auto ombrel_check_ = (expr);                           \
        if (!ombrel_check_.ok()) return std::move(ombrel_check_).error(); \
    } while (0)

// Enters the next group, delimited by `delim`, as the stream `name`; returns the error
// ("expected parentheses", ...) when no such group is next.
#define OMBREL_ENTER(name, s, delim)                              \
    if (!(s).peek_group(delim)) return (s).missing_group(delim); \
    ParseStream name = (s).enter_group(delim)

namespace ombrel::syntax::detail {


// Moves the next token into `out` as a Token node referring to the input token.
inline void take(ParseStream& s, Nodes& out) {
    const TokenTree* t = s.next();
    out.emplace_back(t);
}

// parse_ident, with the identifier copied straight into a new child of `out`.
inline Status take_ident(ParseStream& s, Nodes& out) {
    const TokenTree* t = s.peek();
    if (t && t->is_ident()) {
        if (is_keyword(t->text)) return s.error("expected identifier, found keyword `" + t->text + "`");
        take(s, out);
        return ok_status();
    }
    return s.error("expected identifier");
}

// Consumes the punctuation `p` into `out`, or fails with "expected `p`".
inline Status take_puncts(ParseStream& s, std::string_view p, Nodes& out) {
    if (!s.peek_puncts(p)) return s.missing_puncts(p);
    for (size_t i = 0; i < p.size(); ++i) take(s, out);
    return ok_status();
}

// Elements read by `elem` (a ParseStream& -> Result<Node>) to the end of `in`, separated by
// `,`, a trailing `,` allowed; elements and commas go into `out` in source order.
template <typename F>
Status parse_comma_list(ParseStream& in, Nodes& out, F&& elem) {
    while (!in.is_empty()) {
        OMBREL_TRY(Node e, elem(in));
        out.push_back(std::move(e));
        if (in.is_empty()) break;
        OMBREL_CHECK(take_puncts(in, ",", out));
    }
    return ok_status();
}

// The next tree, an invisible group (a macro fragment), read whole by `inner` into a node of
// `kind` whose one child is the group: `kind` ( Group(none){ inner } ).
template <typename F>
Result<Node> parse_invisible_group(ParseStream& s, NodeKind kind, F&& inner) {
    const TokenTree* raw = s.next_raw();
    ParseStream in(raw->stream, raw->close, s.context());
    OMBREL_TRY(Node node, inner(in));
    if (!in.is_empty()) return in.error("unexpected token");
    Nodes inside;
    inside.push_back(std::move(node));
    Nodes ch;
    ch.push_back(Node::group(*raw, std::move(inside)));
    return Node::make(kind, std::move(ch));
}

// Consumes the keyword `kw` into `out`, or fails with "expected `kw`".
inline Status take_keyword(ParseStream& s, std::string_view kw, Nodes& out) {
    if (!s.peek_ident(kw)) return s.missing_keyword(kw);
    take(s, out);
    return ok_status();
}

// `::` next (a `:` joint with a following `:`).
inline bool peek_path_sep(const ParseStream& s, size_t n = 0) {
    const TokenTree* a = s.peek(n);
    if (!a || !a->is_punct(':') || a->spacing != token::Spacing::Joint) return false;
    const TokenTree* b = s.peek(n + 1);
    return b && b->is_punct(':');
}

// Consumes `::` into `out` when it is next; returns whether it was.
inline bool take_path_sep(ParseStream& s, Nodes& out) {
    if (!peek_path_sep(s)) return false;
    take(s, out);
    take(s, out);
    return true;
}

// Punctuation `c` at position n, not joint with a following punctuation character `next`.
inline bool peek_punct_at(const ParseStream& s, size_t n, char c) {
    const TokenTree* t = s.peek(n);
    return t && t->is_punct(c);
}

[[gnu::always_inline]] inline bool peek_ident_at(const ParseStream& s, size_t n, std::string_view text) {
    const TokenTree* t = s.peek(n);
    return t && t->is_ident(text);
}

inline bool peek_group_at(const ParseStream& s, size_t n, Delimiter d) {
    const TokenTree* t = s.peek(n);
    return t && t->is_group(d);
}

// An identifier that is no keyword.
inline bool is_plain_ident(const TokenTree* t) { return t && t->is_ident() && !is_keyword(t->text); }

// A new last child of `out` of `kind`, without children yet: built in its place, so that
// filling it moves no node.
inline Node& add_node(Nodes& out, NodeKind kind) {
    Node& n = out.emplace_back();
    n.kind = kind;
    return n;
}

// A new last child of `out`: the Group node of `g` (as Node::group(g, {})), its children to
// be added in place.
inline Node& add_group(Nodes& out, const TokenTree& g) {
    Node& n = out.emplace_back(&g);
    n.kind = NodeKind::Group;
    return n;
}

// Puts a new node of `kind` in the place of `e`, with `e` as its first child; returns the new
// node's children. (A node moved from has no token and no children, so it takes the new kind
// and children as they are.)
inline Nodes& wrap_node(Node& e, NodeKind kind) {
    Nodes ch;
    ch.push_back(std::move(e));
    e.kind = kind;
    e.children = std::move(ch);
    return e.children;
}

// Path ( PathSegment ( t ) ): the path of one identifier `t` without arguments, as
// parse_path_styled gives it, added to `out`.
inline void add_lone_ident_path(Nodes& out, const TokenTree* t) {
    Node& path = add_node(out, NodeKind::Path);
    add_node(path.children, NodeKind::PathSegment).children.emplace_back(t);
}

// Whether a path's grammar would be entered one level deeper than the current one without
// reaching the nesting bound (parse_path_styled's own DepthGuard).
inline bool path_depth_ok(const ParseStream& s) { return s.context().depth < kMaxDepth; }

// The path-segment keywords that may stand where a path segment is asked for.
inline bool is_path_keyword(std::string_view w) {
    return w == "self" || w == "super" || w == "crate" || w == "Self";
}

// `..`, `..=` or `...` next.
inline bool peek_dot2(const ParseStream& s) { return s.peek_puncts(".."); }

// parse_ident / parse_any_ident, giving the input token itself.
Result<const TokenTree*> parse_ident_ref(ParseStream& s);
Result<const TokenTree*> parse_any_ident_ref(ParseStream& s);

Result<Node> parse_path_styled(ParseStream& s, bool expr_style, bool paren_args);
Result<Node> parse_type_impl(ParseStream& s, bool allow_plus);
// `-> Type`, the type read with or without `+` bounds (as parse_type_impl).
Result<Node> parse_return_type_impl(ParseStream& s, bool allow_plus);
Result<Node> parse_const_arg(ParseStream& s);
Status parse_bounds(ParseStream& s, Nodes& out, bool allow_plus);
Result<Node> parse_generic_args(ParseStream& s, bool expr_style);
bool can_begin_bound(const ParseStream& s);
Status parse_lifetime_bounds(ParseStream& s, Nodes& out);

}  // namespace ombrel::syntax::detail
