/*
 * Backs the keyword types: peek_word compares the next identifier's text without moving, and
 * parse_word dereferences s.next() only after that test has found a token.
 */
#include "attr/kw.h"

#include <string>

namespace ombrel::attr::kw {

bool peek_word(const syntax::ParseStream& s, std::string_view word) {
    const token::TokenTree* t = s.peek();
    return t != nullptr && t->is_ident() && t->text == word;
}

Result<token::Span> parse_word(syntax::ParseStream& s, std::string_view word,
                               std::string_view display) {
    if (!peek_word(s, word)) return s.error("expected " + std::string(display));
    return s.next()->span;
}

}  // namespace ombrel::attr::kw
