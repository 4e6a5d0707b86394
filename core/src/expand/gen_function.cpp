// Rebuilding the function item around its instrumented body.
#include <stdexcept>

#include "expand/expand.h"
#include "quote/quote.h"
#include "syntax/views.h"

namespace ombrel::expand {

using syntax::NodeKind;
using token::Delimiter;

namespace {

// The never-taken block that returns a value of the declared return type, so that the
// body's type is checked against it before the instrumentation wraps the body.
TokenStream fake_return(const TokenStream& ty, Span at) {
    return OMBREL_TEMPLATE(
               "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, "
               "clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, "
               "clippy::needless_return, clippy::unreachable)] "
               "if false { let __ombrel_attr_fake_return: #ty = loop {}; return __ombrel_attr_fake_return; }")
        .expand(at, {{"ty", ty}});
}

// The signature's pieces as written, but for a where clause without predicates.
void print_signature(const Node& sig, TokenStream& out) {
    for (const Node& c : sig.children) {
        if (c.is(NodeKind::WhereClause) && c.children.size() <= 1) continue;
        syntax::print(c, out);
    }
}

}  // namespace

TokenStream gen_function(MaybeItemFnView item, attr::InstrumentArgs args, std::string_view function_name,
                         const Node* receiver_type) {
    TokenStream warnings = args.warnings();

    syntax::SigView sig = syntax::sig_view(*item.signature);
    if (!sig.params) throw std::logic_error("a signature without a parameter group");

    TokenStream ty;
    Span at;
    if (sig.ret && !sig.ret->children.empty()) {
        const Node& declared = sig.ret->children.back();
        at = declared.span();
        if (declared.is(NodeKind::TypeNever)) {
            // `let x: ! = ...` needs the unstable never type, while `-> !` itself is stable:
            // the local's type is left to inference, which finds `!` from the `return`.
            ty.push_back(TokenTree::ident("_", at));
        } else {
            syntax::print(erase_impl_trait(declared), ty);
        }
    } else {
        ty.push_back(TokenTree::group(Delimiter::Parenthesis, {}, Span::call_site()));
        at = sig.ident ? sig.ident->tok().span : Span::call_site();
    }

    TokenStream wrapped_inner = fake_return(ty, at);
    wrapped_inner.push_back(TokenTree::group(Delimiter::Brace, *item.body_tokens, Span::call_site()));
    TokenStream wrapped;
    wrapped.push_back(TokenTree::group(Delimiter::Brace, std::move(wrapped_inner), Span::call_site()));

    TokenStream body = gen_block(wrapped, Span::call_site(), *sig.params, sig.async_kw != nullptr,
                                 std::move(args), function_name, receiver_type, BlockSource::FnBody);

    TokenStream out;
    syntax::print(*item.outer_attributes, out);
    syntax::print(*item.visibility, out);
    print_signature(*item.signature, out);

    TokenStream contents;
    syntax::print(*item.inner_attributes, contents);
    token::append(contents, std::move(warnings));
    token::append(contents, std::move(body));
    const TokenTree& braces = *item.body_braces;
    out.push_back(TokenTree::group(Delimiter::Brace, std::move(contents), braces.span, braces.open, braces.close));
    return out;
}

}  // namespace ombrel::expand
