// Small token tests shared by the argument grammars. Punctuation is tested one `Punct` at a
// time, whatever its spacing: the first `=` of `=>` is an `=`, the first `.` of `..` a `.`.
#pragma once

#include <string_view>

#include "syntax/parse_stream.h"
#include "token/literal.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::attr::detail {

inline bool next_is_punct(const syntax::ParseStream& s, char c) {
    const token::TokenTree* t = s.peek();
    return t != nullptr && t->is_punct(c);
}

inline bool is_str_literal(const token::TokenTree* t) {
    if (t == nullptr || !t->is_literal()) return false;
    token::LiteralKind k = token::classify_literal(t->text);
    return k == token::LiteralKind::Str || k == token::LiteralKind::RawStr;
}

inline bool next_is_str_literal(const syntax::ParseStream& s) { return is_str_literal(s.peek()); }

// An identifier with the 52 Rust keywords rejected: "expected identifier" (end-of-input prefix
// at the end) or "expected identifier, found keyword `fn`" at the keyword.
inline Result<token::TokenTree> ident_no_keyword(syntax::ParseStream& s) {
    const token::TokenTree* t = s.peek();
    if (t == nullptr || !t->is_ident()) return s.error("expected identifier");
    if (syntax::is_keyword(t->text)) {
        return Error{"expected identifier, found keyword `" + t->text + "`", t->span};
    }
    return *s.next();
}

// Any identifier, keywords included: "expected ident".
inline Result<token::TokenTree> any_ident(syntax::ParseStream& s) {
    const token::TokenTree* t = s.peek();
    if (t == nullptr || !t->is_ident()) return s.error("expected ident");
    return *s.next();
}

// Consumes one `=`, or fails with "expected `=`" (never with the end-of-input prefix).
inline Result<token::TokenTree> expect_punct(syntax::ParseStream& s, char c,
                                             std::string_view message) {
    if (!next_is_punct(s, c)) return s.error_no_prefix(message);
    return *s.next();
}

}  // namespace ombrel::attr::detail
