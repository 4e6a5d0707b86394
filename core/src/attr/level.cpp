/*
 * Turns `level = <value>` into a Level and prints a Level back as tokens. Level::parse tries a
 * string, an integer and a path in that order through one Lookahead, whose error is returned when
 * none of them stands next. Strings and numbers both end in a lookup in kFixed, so they yield the
 * same fixed levels, while a path is kept as the user wrote it for write_tokens to print.
 */
#include "attr/level.h"

#include <optional>
#include <string>

#include "attr/kw.h"
#include "attr/util.h"
#include "syntax/parser.h"
#include "token/literal.h"

namespace ombrel::attr {

namespace {

constexpr std::string_view kUnknownLevel =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or "
    "\"error\", or a number 1-5";

// Folds only A-Z, so the result does not depend on the locale: "Info" and "INFO" both match
// "info".
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A literal token that is an integer literal; a literal whose text begins with `-` (one
// token made by a macro) counts when the rest is one.
bool is_int_literal(const token::TokenTree* t) {
    if (t == nullptr || !t->is_literal()) return false;
    std::string_view text = t->text;
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return token::classify_literal(text) == token::LiteralKind::Integer;
}

// A negative number can arrive as one literal or as a `-` punct followed by a literal, so the
// second token is examined too.
bool next_is_integer(const syntax::ParseStream& s) {
    if (is_int_literal(s.peek())) return true;
    const token::TokenTree* t = s.peek();
    return t != nullptr && t->is_punct('-') && is_int_literal(s.peek(1));
}

// `::`: a `:` joined to the `:` after it.
bool next_is_path_sep(const syntax::ParseStream& s) {
    const token::TokenTree* a = s.peek();
    const token::TokenTree* b = s.peek(1);
    return a != nullptr && a->is_punct(':') && a->spacing == token::Spacing::Joint &&
           b != nullptr && b->is_punct(':');
}

// The order is the mapping: index 0 stands for "trace" and 1, index 4 for "error" and 5.
// Reordering it would change what both spellings mean.
const Level::Kind kFixed[] = {Level::Kind::Trace, Level::Kind::Debug, Level::Kind::Info,
                              Level::Kind::Warn, Level::Kind::Error};

}  // namespace

bool is_level(std::string_view text, uint64_t expected) {
    if (text.empty() || text.front() == '-') return false;
    if (token::classify_literal(text) != token::LiteralKind::Integer) return false;
    std::optional<uint64_t> v = token::integer_value(text);
    return v.has_value() && *v == expected;
}

Result<Level> Level::parse(syntax::ParseStream& s) {
    OMBREL_TRY(kw::level keyword, kw::level::parse(s));
    (void)keyword;
    OMBREL_TRY(token::TokenTree eq, detail::expect_punct(s, '=', "expected `=`"));
    (void)eq;

    syntax::Lookahead look(s);
    if (look.test(detail::next_is_str_literal(s), "string literal")) {
        std::optional<std::string> value = token::string_value(s.next()->text);
        static constexpr std::string_view names[] = {"trace", "debug", "info", "warn", "error"};
        // An empty value, or a word outside the list, falls through to the error. The literal is
        // already consumed by then, so the error is placed after it.
        if (value) {
            for (size_t i = 0; i < 5; ++i) {
                if (ascii_iequal(*value, names[i])) return Level{kFixed[i], {}};
            }
        }
        return s.error(kUnknownLevel);
    }
    if (look.test(next_is_integer(s), "integer literal")) {
        // The sign is consumed and put back in front of the digits, so `-3` becomes the text "-3",
        // which is_level rejects for every n. The user then sees the message about valid levels. A
        // plain `3` matches at n = 3 and gives kFixed[2], Info.
        bool negative = s.peek()->is_punct('-');
        if (negative) s.next();
        std::string text(negative ? 1 : 0, '-');
        text.append(s.next()->text);
        for (uint64_t n = 1; n <= 5; ++n) {
            if (is_level(text, n)) return Level{kFixed[n - 1], {}};
        }
        return s.error(kUnknownLevel);
    }
    const token::TokenTree* t = s.peek();
    // The path has to begin with an identifier that is no keyword. `::a::B` starts with a punct,
    // so it goes to look.error().
    if (look.test(t != nullptr && t->is_ident() && !syntax::is_keyword(t->text), "identifier")) {
        OMBREL_TRY(syntax::Node path, syntax::parse_path_in_type(s));
        path.own_tokens();  // the arguments outlive the tokens they were read from
        // The path reader stops in front of a `::` that no segment follows (`a::`, `a::*`);
        // for a level that separator still asks for its segment.
        if (next_is_path_sep(s)) {
            // Steps over both colons, so the error stands where the missing segment was due.
            s.next();
            s.next();
            return s.error("expected identifier");
        }
        return Level::user_path(std::move(path));
    }
    return look.error();
}

void Level::write_tokens(token::TokenStream& out) const {
    using token::Spacing;
    using token::TokenTree;
    if (kind == Kind::UserPath) {
        syntax::print(path, out);
        return;
    }
    // The user's spelling is not kept for fixed levels: `level = 2` and `level = "debug"` both
    // print `::ombrel::Level::DEBUG`.
    std::string_view last = "INFO";
    switch (kind) {
        case Kind::Trace: last = "TRACE"; break;
        case Kind::Debug: last = "DEBUG"; break;
        case Kind::Info: last = "INFO"; break;
        case Kind::Warn: last = "WARN"; break;
        case Kind::Error: last = "ERROR"; break;
        case Kind::UserPath: break;
    }
    token::TokenStream toks;
    auto colons = [&] {
        toks.push_back(TokenTree::punct(':', Spacing::Joint));
        toks.push_back(TokenTree::punct(':', Spacing::Alone));
    };
    colons();
    toks.push_back(TokenTree::ident("ombrel"));
    colons();
    toks.push_back(TokenTree::ident("Level"));
    colons();
    toks.push_back(TokenTree::ident(std::string(last)));
    token::append(out, std::move(toks));
}

}  // namespace ombrel::attr
