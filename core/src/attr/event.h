// The options of `err(...)` and `ret(...)`: an optional level and a format mode.
#pragma once

#include <cstdint>
#include <optional>

#include "attr/level.h"
#include "syntax/parse_stream.h"
#include "token/result.h"

namespace ombrel::attr {

enum class FormatMode : uint8_t {
    Unspecified,  // no mode given: the event kind chooses
    Display,      // `Display`
    Debug,        // `Debug`
};

struct EventArgs {
    std::optional<Level> level_arg;                    // from `level = ...`
    FormatMode format_mode = FormatMode::Unspecified;  // from `Debug` / `Display`

    // The stream is positioned right after the word `err` or `ret`. Reads the parenthesised
    // options when a parenthesis group follows; otherwise consumes nothing and gives the
    // defaults. Tokens left unread inside the parentheses are recorded in the parse context
    // and reported by the whole-input parse.
    static Result<EventArgs> parse(syntax::ParseStream& s);

    // A copy of level_arg when present, else `default_level`.
    Level level(Level default_level) const;

    EventArgs clone() const { return *this; }
};

}  // namespace ombrel::attr
