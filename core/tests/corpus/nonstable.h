// Syntax that stable Rust does not have, as the standard library's own sources use it behind
// feature gates: a refusal at such a construct is not held against the parser.
#pragma once

#include <string>
#include <string_view>

#include "token/token.h"

namespace ombrel::corpus {

// The non-stable construct that begins at `s[i]`, or "".
inline std::string nonstable_at(const token::TokenStream& s, size_t i) {
    using token::Delimiter;
    const token::TokenTree& t = s[i];
    const token::TokenTree* next = i + 1 < s.size() ? &s[i + 1] : nullptr;
    const token::TokenTree* prev = i > 0 ? &s[i - 1] : nullptr;
    if (t.is_punct('~') && next && next->is_ident("const")) return "`~const` bounds (const_trait_impl)";
    if (!t.is_ident() || (prev && (prev->is_punct(':') || prev->is_punct('.')))) return "";
    // `box EXPR` / `box PAT`: something that starts an expression follows (not `box.`, `box,`...)
    if (t.text == "box" && next &&
        (next->is_ident() || next->is_literal() || next->is_group() || next->is_punct('&') || next->is_punct('*') ||
         next->is_punct('-')))
        return "`box` expressions and patterns (box_syntax, box_patterns)";
    if (t.text == "try" && next && next->is_group(Delimiter::Brace)) return "`try` blocks (try_blocks)";
    if (t.text == "yield") return "`yield` (generators)";
    if (t.text == "do" && next && next->is_ident("yeet")) return "`do yeet` (yeet_expr)";
    if (t.text == "default" && next &&
        (next->is_ident("fn") || next->is_ident("unsafe") || next->is_ident("impl") || next->is_ident("async") ||
         next->is_ident("const") || next->is_ident("type") || next->is_ident("extern")))
        return "`default` items (specialization)";
    if (t.text == "impl" && next && next->is_ident("const")) return "`impl const` (const_trait_impl)";
    if (t.text == "macro" && next && next->is_ident()) return "`macro` items (decl_macro)";
    if (t.text == "static" && next && (next->is_punct('|') || next->is_ident("move")))
        return "`static` closures (generators)";
    return "";
}

// The first non-stable construct anywhere in `s` (groups searched too), or "".
inline std::string nonstable_reason(const token::TokenStream& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        std::string r = s[i].is_group() ? nonstable_reason(s[i].stream) : nonstable_at(s, i);
        if (!r.empty()) return r;
    }
    return "";
}

namespace detail {
inline bool find_token(const token::TokenStream& s, token::Span at, const token::TokenStream*& in, size_t& index) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].diagnostic_span() == at) {
            in = &s;
            index = i;
            return true;
        }
        if (s[i].is_group()) {
            if (s[i].close == at) {
                in = &s[i].stream;
                index = s[i].stream.size();
                return true;
            }
            if (find_token(s[i].stream, at, in, index)) return true;
        }
    }
    return false;
}
}  // namespace detail

// The non-stable construct next to the token at `at` (a few tokens before it to one after,
// in the same group), which is where a parse error caused by it stands; "" when none.
inline std::string nonstable_near(const token::TokenStream& root, token::Span at) {
    const token::TokenStream* in = nullptr;
    size_t index = 0;
    if (at.is_call_site() || !detail::find_token(root, at, in, index)) return "";
    size_t from = index >= 3 ? index - 3 : 0;
    for (size_t i = from; i < in->size() && i <= index + 1; ++i) {
        std::string r = nonstable_at(*in, i);
        if (!r.empty()) return r;
    }
    return "";
}

}  // namespace ombrel::corpus
