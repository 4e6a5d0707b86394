// Token templates. A template is Rust source text with `#name` placeholders, such as
// `let __ombrel_attr_span = #span_expr;`. It is lexed once (keep it in a static, see
// OMBREL_TEMPLATE) and instantiated any number of times with one token stream per name and
// one span that every token the template writes itself receives; interpolated streams keep
// their own spans.
//
// Token form of a template's own tokens: `::`, `||` and `=>` are two punctuation tokens, the
// first joined to the second; every other punctuation character stands alone, however the
// source text spaces it; each pair of brackets is one group whose delimiters carry the span.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace ombrel::quote {

using token::Span;
using token::TokenStream;
using token::TokenTree;

// One `#name` and the tokens that stand in its place (borrowed for the instantiation).
struct Binding {
    Binding(std::string_view n, const TokenStream& t) : name(n), tokens(&t) {}
    std::string_view name;
    const TokenStream* tokens;
};

class Template {
public:
    // Lexes `source`. A template that does not lex is a programming error: std::logic_error.
    explicit Template(std::string_view source);

    // The template's tokens with every own token at `span` and each `#name` replaced by its
    // binding. A placeholder without binding is a programming error: std::logic_error.
    TokenStream expand(Span span, std::initializer_list<Binding> bindings = {}) const;
    void expand_into(TokenStream& out, Span span, std::initializer_list<Binding> bindings = {}) const;

    // The placeholder names, in order of first appearance (for tests).
    const std::vector<std::string>& names() const { return names_; }

private:
    // Placeholders are kept as identifier tokens whose text starts with `#` (no identifier can).
    TokenStream tokens_;
    std::vector<std::string> names_;
    std::string source_;
};

// The tokens of `source` at `span`, with the template token form (no placeholders).
TokenStream tokens(std::string_view source, Span span = Span::call_site());

// Small builders for tokens that templates cannot spell (computed texts).
TokenTree ident(std::string_view text, Span span = Span::call_site());
// A string literal token whose value is `value`.
TokenTree string_literal(std::string_view value, Span span = Span::call_site());

}  // namespace ombrel::quote

// A template lexed once, on first use (thread-safe static initialisation), then shared:
//   OMBREL_TEMPLATE("let x = #value;").expand(span, {{"value", v}})
#define OMBREL_TEMPLATE(source)                                      \
    ([]() -> const ::ombrel::quote::Template& {                      \
        static const ::ombrel::quote::Template ombrel_template{source}; \
        return ombrel_template;                                      \
    }())
