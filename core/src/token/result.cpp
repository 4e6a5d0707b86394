/*
 * Builds the error's tokens from the inside out, because the group takes over the inner stream by
 * move; string_literal_text escapes the message so that any quotes in it cannot end the literal
 * early.
 */
#include "token/result.h"

#include "token/literal.h"

namespace ombrel {

token::TokenStream Error::to_compile_error() const {
    using token::TokenTree;
    token::TokenStream inner;
    inner.push_back(TokenTree::literal(token::string_literal_text(message), span));
    token::TokenStream out;
    out.push_back(TokenTree::ident("compile_error", span));
    out.push_back(TokenTree::punct('!', token::Spacing::Alone, span));
    out.push_back(TokenTree::group(token::Delimiter::Parenthesis, std::move(inner), span));
    return out;
}

}  // namespace ombrel
