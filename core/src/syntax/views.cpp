/*
 * Picks the parts out of a syntax node by scanning its direct children, and hands back pointers
 * into the tree, which hold only while the tree is alive and its child vectors are not changed.
 * Children are mostly found by kind or token text, because optional parts such as attributes shift
 * the positions. A part that is absent comes back as nullptr, an empty vector or a shared static
 * empty object. The kind tests of visit.h tell patterns and types from the punctuation around
 * them.
 */
#include "syntax/views.h"

#include "syntax/visit.h"

namespace ombrel::syntax {

namespace {

// Gives the first group with this delimiter and looks no deeper than the direct children, so a
// group nested inside another child is not found.
const Node* group_child(const Node& n, Delimiter d) {
    for (const Node& c : n.children)
        if (c.is_group(d)) return &c;
    return nullptr;
}

void append_segments(const Node& path, std::vector<const Node*>& out) {
    for (const Node& c : path.children)
        if (c.is(NodeKind::PathSegment)) out.push_back(&c);
}

}  // namespace

// The `!` of an inner attribute is the second child, after `#`. In `#[x]` the second child is the
// bracket group, so the test fails there.
bool attr_is_inner(const Node& attr) { return attr.children.size() > 1 && attr.children[1].is_punct('!'); }

FnView fn_view(const Node& item_fn) {
    FnView v;
    for (const Node& c : item_fn.children) {
        switch (c.kind) {
            case NodeKind::Attribute: v.attrs.push_back(&c); break;
            case NodeKind::Visibility: v.vis = &c; break;
            case NodeKind::Signature: v.sig = &c; break;
            case NodeKind::Block: v.block = &c; break;
            default: break;
        }
    }
    return v;
}

SigView sig_view(const Node& sig) {
    SigView v;
    // The tokens before `fn` are qualifiers, and the first identifier after it is the name. The
    // flag keeps the two apart: in `const unsafe fn f()` the first two words fill const_kw and
    // unsafe_kw, and only `f` can become ident.
    bool after_fn = false;
    for (const Node& c : sig.children) {
        if (c.is_token()) {
            if (!after_fn) {
                if (c.is_ident("const")) v.const_kw = &c;
                else if (c.is_ident("async")) v.async_kw = &c;
                else if (c.is_ident("unsafe") || c.is_ident("safe")) v.unsafe_kw = &c;
                else if (c.is_ident("fn")) { v.fn_kw = &c; after_fn = true; }
            } else if (!v.ident && c.is_ident()) {
                v.ident = &c;
            }
            continue;
        }
        switch (c.kind) {
            case NodeKind::Abi: v.abi = &c; break;
            case NodeKind::Generics: v.generics = &c; break;
            // The first group is the parameter list; a later one must not replace it.
            case NodeKind::Group: if (!v.params) v.params = &c; break;
            case NodeKind::ReturnType: v.ret = &c; break;
            case NodeKind::WhereClause: v.where = &c; break;
            default: break;
        }
    }
    return v;
}

std::vector<const Node*> sig_params(const Node& sig) {
    std::vector<const Node*> out;
    const Node* g = group_child(sig, Delimiter::Parenthesis);
    if (!g) return out;
    // The commas between parameters are children of the group too, so the kinds wanted are named
    // one by one.
    for (const Node& c : g->children)
        if (c.is(NodeKind::Receiver) || c.is(NodeKind::TypedParam) || c.is(NodeKind::Variadic)) out.push_back(&c);
    return out;
}

const Node& block_group(const Node& block) {
    // The function returns a reference, so a block without braces needs an object that outlives
    // the call. Its child list is empty, and the loops of block_inner_attrs and block_stmts then
    // do nothing.
    static const Node empty;
    const Node* g = group_child(block, Delimiter::Brace);
    return g ? *g : empty;
}

std::vector<const Node*> block_inner_attrs(const Node& block) {
    std::vector<const Node*> out;
    for (const Node& c : block_group(block).children)
        if (c.is(NodeKind::Attribute)) out.push_back(&c);
    return out;
}

std::vector<const Node*> block_stmts(const Node& block) {
    std::vector<const Node*> out;
    const Node& g = block_group(block);
    // An upper bound, since inner attributes are counted here but left out below.
    out.reserve(g.children.size());
    for (const Node& c : g.children)
        if (!c.is(NodeKind::Attribute)) out.push_back(&c);
    return out;
}

const Node* param_pat(const Node& typed_param) {
    for (const Node& c : typed_param.children)
        if (is_pat_kind(c.kind)) return &c;
    return nullptr;
}

const Node* param_type(const Node& typed_param) {
    if (typed_param.children.empty()) return nullptr;
    // The type is the last child, after the pattern and the colon. A last child of another kind
    // gives nullptr rather than a wrong node.
    const Node& last = typed_param.children.back();
    return is_type_kind(last.kind) ? &last : nullptr;
}

const Node* pat_ident_name(const Node& pat_ident) {
    // Keeps the last identifier before `@`, since binding keywords come first: `ref mut x @
    // Some(y)` passes over `ref` and `mut`, ends on `x`, and stops before the sub-pattern.
    const Node* name = nullptr;
    for (const Node& c : pat_ident.children) {
        if (c.is_punct('@')) break;
        if (c.is_ident()) name = &c;
    }
    return name;
}

std::vector<const Node*> pat_elements(const Node& pat) {
    std::vector<const Node*> out;
    switch (pat.kind) {
        case NodeKind::PatTuple:
        case NodeKind::PatTupleStruct:
        case NodeKind::PatSlice: {
            // Tuple and tuple struct patterns keep their elements in parentheses, slices in
            // brackets. The path of a tuple struct pattern lies outside the group and is not taken
            // for an element.
            Delimiter d = pat.kind == NodeKind::PatSlice ? Delimiter::Bracket : Delimiter::Parenthesis;
            if (const Node* g = group_child(pat, d))
                for (const Node& c : g->children)
                    if (is_pat_kind(c.kind)) out.push_back(&c);
            break;
        }
        case NodeKind::PatStruct:
            if (const Node* g = group_child(pat, Delimiter::Brace))
                for (const Node& f : g->children) {
                    if (!f.is(NodeKind::FieldPat)) continue;
                    // Searched from the back, because the pattern follows the field name and
                    // colon: `a: Some(b)` gives `Some(b)`. The break keeps it to one pattern for
                    // each field.
                    for (auto it = f.children.rbegin(); it != f.children.rend(); ++it)
                        if (is_pat_kind(it->kind)) {
                            out.push_back(&*it);
                            break;
                        }
                }
            break;
        case NodeKind::PatRef:
        case NodeKind::PatBox:
            // The inner pattern comes last, after `&`, `mut` or `box`.
            if (!pat.children.empty() && is_pat_kind(pat.children.back().kind)) out.push_back(&pat.children.back());
            break;
        case NodeKind::PatParen:
        case NodeKind::PatGroup:
            // The pattern sits inside a group child here, one level deeper than for a reference,
            // and at most one is taken from that group.
            for (const Node& c : pat.children)
                if (c.is(NodeKind::Group)) {
                    for (const Node& e : c.children)
                        if (is_pat_kind(e.kind)) {
                            out.push_back(&e);
                            break;
                        }
                }
            break;
        default: break;
    }
    return out;
}

const Node* type_ref_inner(const Node& type_ref) {
    if (type_ref.children.empty()) return nullptr;
    const Node& last = type_ref.children.back();
    return is_type_kind(last.kind) ? &last : nullptr;
}

std::vector<const Node*> path_segments(const Node& path_holder) {
    std::vector<const Node*> out;
    // A bare Path is its own holder; its children are segments, so the search for a Path child
    // below would find nothing.
    if (path_holder.is(NodeKind::Path)) {
        append_segments(path_holder, out);
        return out;
    }
    for (const Node& c : path_holder.children) {
        if (c.is(NodeKind::QSelf)) {
            // The self type in front of `as` adds no segments. For `<T as a::B>::C` this step
            // gives `a` and `B`, and the Path that follows adds `C`. Without `as` there may be no
            // Path here, and nothing is added.
            if (const Node* p = c.child(NodeKind::Path)) append_segments(*p, out);
        } else if (c.is(NodeKind::Path)) {
            append_segments(c, out);
            break;
        }
    }
    return out;
}

const TokenTree& segment_ident(const Node& segment) {
    // A static empty token lets the function return a reference when the segment does not start
    // with a token. Its text adds nothing to the string path_to_string builds.
    static const TokenTree none;
    if (segment.children.empty() || !segment.children[0].is_token()) return none;
    return segment.children[0].tok();
}

std::string path_to_string(const Node& path_holder) {
    std::vector<const Node*> segs = path_segments(path_holder);
    std::string out;
    // Only a guess at the length, to save reallocations; longer names still fit.
    out.reserve(segs.size() * 5);
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i) out += "::";
        out += segment_ident(*segs[i]).text;
    }
    return out;
}

std::vector<const Node*> expr_attrs(const Node& expr) {
    std::vector<const Node*> out;
    for (const Node& c : expr.children) {
        // Attributes stand before the rest of the expression, so the first other child ends the
        // list.
        if (!c.is(NodeKind::Attribute)) break;
        out.push_back(&c);
    }
    return out;
}

const Node* expr_call_callee(const Node& call) {
    for (const Node& c : call.children)
        if (!c.is(NodeKind::Attribute)) return &c;
    return nullptr;
}

std::vector<const Node*> expr_call_args(const Node& call) {
    std::vector<const Node*> out;
    if (call.children.empty()) return out;
    // The argument list is the last child of a call. Taking the first parenthesized group instead
    // could go wrong when the callee itself is a group.
    const Node& g = call.children.back();
    if (!g.is_group(Delimiter::Parenthesis)) return out;
    // Drops the separating commas, so `f(a, b,)` gives two entries and `f()` none.
    for (const Node& c : g.children)
        if (!(c.is_token() && c.tok().is_punct(','))) out.push_back(&c);
    return out;
}

const Node* expr_async_block(const Node& async_expr) { return async_expr.child(NodeKind::Block); }

const Node* stmt_expr(const Node& stmt) { return stmt.children.empty() ? nullptr : &stmt.children[0]; }

// The size test keeps a lone child, which stmt_expr would return as the expression, from counting
// as a terminator.
bool stmt_has_semi(const Node& stmt) { return stmt.children.size() > 1 && stmt.children.back().is_punct(';'); }

}  // namespace ombrel::syntax
