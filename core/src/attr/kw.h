// The ten contextual keywords of the attribute's argument grammar. None of them is a Rust
// keyword: each is an ordinary identifier that the grammar treats as a keyword only where it
// tests for one. Each keyword type answers `peek` (is it next? consumes nothing), `display`
// (the word in backticks, for lookahead errors) and `parse` (consume it).
#pragma once

#include <string_view>

#include "syntax/parse_stream.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::attr::kw {

// True when the next token (invisible groups looked through, empty ones passed over) is the
// identifier `word`, compared byte for byte: `r#level` and `Level` are not `level`.
bool peek_word(const syntax::ParseStream& s, std::string_view word);

// Consumes the identifier `word` and returns its span, or fails with "expected `word`" at the
// current position (end-of-input prefix at the end of the stream) and consumes nothing.
Result<token::Span> parse_word(syntax::ParseStream& s, std::string_view word,
                               std::string_view display);

#define OMBREL_ATTR_KEYWORD(type_name, word_text)                                      \
    struct type_name {                                                                 \
        static constexpr std::string_view word = word_text;                            \
        token::Span keyword_span;                                                      \
        static bool peek(const syntax::ParseStream& s) { return peek_word(s, word); }  \
        static constexpr std::string_view display() { return "`" word_text "`"; }      \
        static Result<type_name> parse(syntax::ParseStream& s) {                       \
            Result<token::Span> r = parse_word(s, word, display());                    \
            if (!r.ok()) return std::move(r).error();                                  \
            return type_name{r.value()};                                               \
        }                                                                              \
    };

OMBREL_ATTR_KEYWORD(name, "name")
OMBREL_ATTR_KEYWORD(target, "target")
OMBREL_ATTR_KEYWORD(parent, "parent")
OMBREL_ATTR_KEYWORD(follows_from, "follows_from")
OMBREL_ATTR_KEYWORD(level, "level")
OMBREL_ATTR_KEYWORD(skip, "skip")
OMBREL_ATTR_KEYWORD(skip_all, "skip_all")
OMBREL_ATTR_KEYWORD(fields, "fields")
OMBREL_ATTR_KEYWORD(err, "err")
OMBREL_ATTR_KEYWORD(ret, "ret")

#undef OMBREL_ATTR_KEYWORD

}  // namespace ombrel::attr::kw
