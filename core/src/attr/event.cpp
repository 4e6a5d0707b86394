/*
 * Reads the optional parenthesised options that follow `err` or `ret`: at most two, in either
 * order, split by a comma. EventArgs::parse opens the parentheses and calls parse_option before
 * and after the comma. Both calls fill the same EventArgs, which is how the second one notices a
 * repeated option.
 */
#include "attr/event.h"

#include "attr/kw.h"
#include "attr/util.h"

namespace ombrel::attr {

namespace {

// One option inside the parentheses: `level = ...`, a mode word, or nothing.
Status parse_option(syntax::ParseStream& s, EventArgs& args) {
    if (kw::level::peek(s)) {
        if (args.level_arg) return s.error("expected only a single `level` argument");
        OMBREL_TRY(Level level, Level::parse(s));
        args.level_arg = std::move(level);
        return ok_status();
    }
    // Tested before looking at the next token, so once a mode is set only `level` may follow:
    // `(Debug, Display)` fails here, and so does `(Debug,)`.
    if (args.format_mode != FormatMode::Unspecified) {
        return s.error("expected only a single format argument");
    }
    const token::TokenTree* t = s.peek();
    if (t != nullptr && t->is_ident() && !syntax::is_keyword(t->text)) {
        const token::TokenTree* word = s.next();
        if (word->text == "Debug") {
            args.format_mode = FormatMode::Debug;
        } else if (word->text == "Display") {
            args.format_mode = FormatMode::Display;
        } else {
            return Error{"unknown event formatting mode, expected either `Debug` or `Display`",
                         word->span};
        }
    }
    // Reached with nothing consumed when no plain identifier stands next. That makes `()` valid,
    // while for `(5)` the caller's comma test reports the error.
    return ok_status();
}

}  // namespace

Result<EventArgs> EventArgs::parse(syntax::ParseStream& s) {
    const token::TokenTree* t = s.peek();
    if (t == nullptr || !t->is_group(token::Delimiter::Parenthesis)) return EventArgs{};
    OMBREL_TRY(syntax::ParseStream inner, s.parens());
    EventArgs args;
    OMBREL_TRY(Unit first, parse_option(inner, args));
    (void)first;
    if (inner.is_empty()) return args;
    if (!detail::next_is_punct(inner, ',')) return inner.error("expected `,` or `)`");
    inner.next();
    OMBREL_TRY(Unit second, parse_option(inner, args));
    (void)second;
    // Whatever is left inside the parentheses is recorded when `inner` goes away.
    return args;
}

Level EventArgs::level(Level default_level) const {
    if (level_arg) return level_arg->clone();
    return default_level;
}

}  // namespace ombrel::attr
