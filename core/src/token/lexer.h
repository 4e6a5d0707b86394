// A Rust lexer: source text to token trees, as rustc hands them to a procedural macro.
// Doc comments become `#[doc = "..."]` / `#![doc = "..."]`, a lifetime is `'` joint with an
// identifier, literals keep their source text. Spans index a SourceMap that records where
// each token starts. Unit tests and tools feed the core through it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "token/result.h"
#include "token/token.h"

namespace ombrel::token {

struct LineColumn {
    uint32_t line = 0;    // 1-based
    uint32_t column = 0;  // 1-based, in characters
};

// Span id -> position. Id 0 is the call site and has no position.
class SourceMap {
public:
    SourceMap();
    Span add(LineColumn at);
    // nullopt-like: {0, 0} for the call site or an unknown id.
    LineColumn position(Span span) const;
    size_t size() const { return positions_.size(); }

private:
    std::vector<LineColumn> positions_;
};

// Lexes `source` into token trees, recording each token's position in `map`. A lexing error
// (an unterminated literal or comment, an unbalanced delimiter, a character that starts no
// token) is an Error whose span is in `map`.
Result<TokenStream> lex(std::string_view source, SourceMap& map);

// Lexes with a throwaway map; for templates and tests that don't need positions. Every
// token gets Span::call_site().
Result<TokenStream> lex_at_call_site(std::string_view source);

}  // namespace ombrel::token
