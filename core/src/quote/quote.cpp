/*
 * Turns Rust source text with `#name` placeholders into stored tokens and stamps out copies of
 * them. The constructor lexes the text and `normalise` rewrites the result, marking placeholders
 * and settling spacing; `instantiate` only reads that stored form, so one template can be expanded
 * repeatedly. Both passes recurse into groups, which lets placeholders stand inside brackets.
 */
#include "quote/quote.h"

#include <algorithm>
#include <stdexcept>

#include "token/lexer.h"
#include "token/literal.h"

namespace ombrel::quote {

namespace {

using token::Spacing;
using token::TokenKind;

bool joined_pair(char first, char second) {
    return (first == ':' && second == ':') || (first == '|' && second == '|') ||
           (first == '=' && second == '>');
}

// Rewrites a lexed stream into template form: `#ident` becomes a placeholder token, and the
// spacing of punctuation follows the template rule.
TokenStream normalise(TokenStream in, std::vector<std::string>& names) {
    TokenStream out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        TokenTree& t = in[i];
        // A `#` starts a placeholder only when an identifier follows it; in `#[inline]` a group
        // follows, so the `#` stays ordinary punctuation.
        if (t.is_punct('#') && i + 1 < in.size() && in[i + 1].is_ident()) {
            std::string name = in[i + 1].text.str();
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            out.push_back(TokenTree::ident("#" + name));
            ++i;
            continue;
        }
        if (t.is_group()) {
            t.stream = normalise(std::move(t.stream), names);
        } else if (t.is_punct()) {
            // Spacing is settled left to right against the already rewritten tokens in `out`. In
            // `a:::b` the first `:` becomes joint, the second finds a joint `:` behind it and
            // stands alone, and the third has no punctuation after it, so it stands alone too.
            bool joint = false;
            if (t.ch == '\'') {
                joint = t.spacing == Spacing::Joint;  // a lifetime's quote stays with its name
            } else if (t.spacing == Spacing::Joint && i + 1 < in.size() && in[i + 1].is_punct() &&
                       joined_pair(t.ch, in[i + 1].ch)) {
                // The second of a pair stands alone even when more punctuation follows.
                joint = out.empty() || !out.back().is_punct() || out.back().spacing != Spacing::Joint ||
                        !joined_pair(out.back().ch, t.ch);
            }
            t.spacing = joint ? Spacing::Joint : Spacing::Alone;
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Null means the name is not bound at all; a name bound to an empty stream is found and simply
// inserts nothing.
const TokenStream* find_binding(std::string_view name, std::initializer_list<Binding> bindings) {
    for (const Binding& b : bindings)
        if (b.name == name) return b.tokens;
    return nullptr;
}

void instantiate(const TokenStream& tpl, TokenStream& out, Span span,
                 std::initializer_list<Binding> bindings, const std::string& source) {
    for (const TokenTree& t : tpl) {
        if (t.kind == TokenKind::Ident && !t.text.empty() && t.text[0] == '#') {
            std::string_view name = std::string_view(t.text).substr(1);
            const TokenStream* b = find_binding(name, bindings);
            if (!b)
                throw std::logic_error("template placeholder #" + std::string(name) +
                                       " has no binding in `" + source + "`");
            // Copied, not moved, since the same placeholder may appear again. The bound stream
            // must not be `out` itself, which grows while the binding is read.
            out.insert(out.end(), b->begin(), b->end());
            continue;
        }
        if (t.is_group()) {
            TokenStream inner;
            instantiate(t.stream, inner, span, bindings, source);
            out.push_back(TokenTree::group(t.delimiter, std::move(inner), span));
            continue;
        }
        TokenTree copy = t;
        copy.span = span;
        out.push_back(std::move(copy));
    }
}

}  // namespace

Template::Template(std::string_view source) : source_(source) {
    Result<TokenStream> lexed = token::lex_at_call_site(source);
    if (!lexed.ok())
        throw std::logic_error("template does not lex: " + lexed.error().message + " in `" +
                               source_ + "`");
    tokens_ = normalise(std::move(lexed).value(), names_);
}

TokenStream Template::expand(Span span, std::initializer_list<Binding> bindings) const {
    TokenStream out;
    expand_into(out, span, bindings);
    return out;
}

// Appends after what `out` already holds; a missing binding throws midway, leaving the tokens
// added so far.
void Template::expand_into(TokenStream& out, Span span, std::initializer_list<Binding> bindings) const {
    instantiate(tokens_, out, span, bindings, source_);
}

// Lexes `source` on every call and binds nothing, so a `#name` in it throws.
TokenStream tokens(std::string_view source, Span span) { return Template(source).expand(span); }

TokenTree ident(std::string_view text, Span span) { return TokenTree::ident(std::string(text), span); }

TokenTree string_literal(std::string_view value, Span span) {
    return TokenTree::literal(token::string_literal_text(value), span);
}

}  // namespace ombrel::quote
