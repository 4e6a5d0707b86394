// The two readings of an annotated item into a MaybeItemFn.
#include "expand/expand.h"
#include "syntax/parser.h"
#include "syntax/views.h"

namespace ombrel::expand {

using syntax::NodeKind;

// Reads the parts in source order and stops at the first that fails. The body is only checked to
// be a brace group, so its contents may be something the parser would reject. Inner attributes
// inside the braces stay in `body_tokens`, unlike in `from`.
Result<MaybeItemFn> MaybeItemFn::parse(syntax::ParseStream& s) {
    MaybeItemFn f;
    OMBREL_TRY(f.outer_attributes, syntax::parse_outer_attributes(s));
    OMBREL_TRY(f.visibility, syntax::parse_visibility(s));
    OMBREL_TRY(f.signature, syntax::parse_signature(s));
    OMBREL_TRY(f.inner_attributes, syntax::parse_inner_attributes(s));
    const TokenTree* body = s.peek();
    if (body == nullptr || !body->is_group(token::Delimiter::Brace))
        return s.error("expected curly braces");
    // `body` is still read after this step, so the token that `peek` returned has to outlive the
    // advance.
    s.next();
    f.body_braces = TokenTree::group(token::Delimiter::Brace, {}, body->span, body->open, body->close);
    f.body_tokens = body->stream;
    return f;
}

// Takes the node by value because its children are moved out into the fields; a caller that needs
// its tree afterwards passes a copy.
MaybeItemFn MaybeItemFn::from(Node item_fn) {
    MaybeItemFn f;
    f.visibility = Node::make(NodeKind::Visibility, {});
    for (Node& c : item_fn.children) {
        switch (c.kind) {
            case NodeKind::Attribute:
                (syntax::attr_is_inner(c) ? f.inner_attributes : f.outer_attributes).push_back(std::move(c));
                break;
            case NodeKind::Visibility:
                // Replaces the whole node, so a `default` token appended below survives only
                // because it comes after the visibility.
                f.visibility = std::move(c);
                break;
            case NodeKind::Signature:
                f.signature = std::move(c);
                break;
            case NodeKind::Block:
                // Only the brace group matters here: its attributes join the inner ones and
                // everything else is printed, in order, as the body.
                for (Node& g : c.children) {
                    if (!g.is_group(token::Delimiter::Brace)) continue;
                    f.body_braces = TokenTree::group(token::Delimiter::Brace, {}, g.tok().span, g.tok().open, g.tok().close);
                    for (Node& stmt : g.children) {
                        if (stmt.is(NodeKind::Attribute))
                            f.inner_attributes.push_back(std::move(stmt));
                        else
                            syntax::print(stmt, f.body_tokens);
                    }
                }
                break;
            default:
                // `default` (a specialising impl's function) stands between the visibility
                // and the signature; it is printed with the visibility.
                if (c.is_ident("default")) f.visibility.children.push_back(std::move(c));
                break;
        }
    }
    return f;
}

// The view holds plain pointers into this object, so it must not outlive the object.
View MaybeItemFn::as_ref() const {
    return View{&outer_attributes, &inner_attributes, &visibility, &signature, &body_braces, &body_tokens};
}

}  // namespace ombrel::expand
