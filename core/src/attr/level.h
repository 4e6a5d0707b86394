// Verbosity levels: `level = "info"`, `level = 3` or `level = some::path`.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::attr {

struct Level {
    enum class Kind : uint8_t { Trace, Debug, Info, Warn, Error, UserPath };

    Kind kind = Kind::Info;
    // UserPath only: the Path node as the user wrote it, every token with its own span.
    syntax::Node path;

    static Level trace() { return Level{Kind::Trace, {}}; }
    static Level debug() { return Level{Kind::Debug, {}}; }
    static Level info() { return Level{Kind::Info, {}}; }
    static Level warn() { return Level{Kind::Warn, {}}; }
    static Level error() { return Level{Kind::Error, {}}; }
    static Level user_path(syntax::Node path) { return Level{Kind::UserPath, std::move(path)}; }

    bool is(Kind k) const { return kind == k; }

    // Reads `level = <value>`, the stream positioned at the word `level`. Consumes `level`,
    // `=` and the value, nothing more.
    static Result<Level> parse(syntax::ParseStream& s);

    // A copy: the same variant, and for a user path a deep copy of the path node.
    Level clone() const { return *this; }

    // Appends the level's tokens: `::ombrel::Level::INFO` (nine tokens at the call site) for a
    // fixed level, the path's own tokens with their spans for a user path.
    void write_tokens(token::TokenStream& out) const;
};

// True when the integer literal (its source text, a leading `-` allowed for a negative one)
// reads as an unsigned 64-bit number equal to `expected`. A negative literal, one too large
// for 64 bits, or one that is no integer literal never reads.
bool is_level(std::string_view integer_literal_text, uint64_t expected);

}  // namespace ombrel::attr
