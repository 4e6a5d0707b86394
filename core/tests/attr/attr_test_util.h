// Helpers for the argument-grammar tests: lex argument text, run the whole-input parse, and
// describe a model or an error position compactly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "attr/args.h"
#include "syntax/parse_stream.h"
#include "token/lexer.h"
#include "token/token.h"

namespace ombrel::attr::testing {

// Messages that several grammars share.
inline constexpr const char* kUnrecognized =
    "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, "
    "`skip`, `skip_all`, `fields`, `err`, `ret`, `,`";
inline constexpr const char* kUnknownLevel =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or "
    "\"error\", or a number 1-5";
inline constexpr const char* kUnknownLevelAtEnd =
    "unexpected end of input, unknown verbosity level, expected one of \"trace\", \"debug\", "
    "\"info\", \"warn\", or \"error\", or a number 1-5";
inline constexpr const char* kExpectedLevelValue =
    "expected one of: string literal, integer literal, identifier";
inline constexpr const char* kExpectedLevelValueAtEnd =
    "unexpected end of input, expected one of: string literal, integer literal, identifier";

// Source text with an optional `$` marking where an expected error stands: the marker is
// removed before lexing, and the error must stand at the token that follows it. Without a
// marker the error must stand at the call site.
struct Marked {
    std::string source;
    std::string expected_pos;  // "1:12" or "call-site"
};

inline Marked unmark(std::string_view text) {
    Marked m;
    size_t at = text.find('$');
    if (at == std::string_view::npos) {
        m.source = std::string(text);
        m.expected_pos = "call-site";
    } else {
        m.source = std::string(text.substr(0, at)) + std::string(text.substr(at + 1));
        m.expected_pos = "1:" + std::to_string(at + 1);
    }
    return m;
}

inline std::string pos(const token::SourceMap& map, token::Span span) {
    if (span.is_call_site()) return "call-site";
    token::LineColumn lc = map.position(span);
    return std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

inline token::TokenStream lex_or_fail(std::string_view src, token::SourceMap& map) {
    Result<token::TokenStream> r = token::lex(src, map);
    EXPECT_TRUE(r.ok()) << "lexing failed: " << src;
    if (!r.ok()) return {};
    return std::move(r).value();
}

// Parses argument text as a whole argument list.
struct Parsed {
    token::SourceMap map;
    token::TokenStream tokens;
    Result<InstrumentArgs> result = Error{"not parsed", {}};
};

inline std::unique_ptr<Parsed> parse_args(std::string_view src) {
    auto p = std::make_unique<Parsed>();
    p->tokens = lex_or_fail(src, p->map);
    p->result = parse_instrument_args(p->tokens);
    return p;
}

// Runs `f` on a ParseStream over the lexed text, through the whole-input parse.
template <typename T, typename F>
Result<T> parse_text(std::string_view src, token::SourceMap& map, token::TokenStream& keep,
                     F&& f) {
    keep = lex_or_fail(src, map);
    return syntax::parse_whole<T>(keep, std::forward<F>(f));
}

inline std::string text(const token::TokenStream& s) { return token::to_string(s); }

inline std::string level_text(const Level& l) {
    token::TokenStream out;
    l.write_tokens(out);
    return text(out);
}

inline std::string mode_text(FormatMode m) {
    switch (m) {
        case FormatMode::Unspecified: return "-";
        case FormatMode::Display: return "Display";
        case FormatMode::Debug: return "Debug";
    }
    return "?";
}

inline std::string event_text(const EventArgs& e) {
    return "(" + (e.level_arg ? level_text(*e.level_arg) : std::string("-")) + " " +
           mode_text(e.format_mode) + ")";
}

inline std::string node_text(const syntax::Node& n) { return text(syntax::print(n)); }

// A one-line description of every non-default field of the model, in declaration order.
inline std::string summary(const InstrumentArgs& a) {
    std::string out;
    auto add = [&](const std::string& s) {
        if (!out.empty()) out += "; ";
        out += s;
    };
    auto lsi = [](const LitStrOrIdent& v) {
        return std::string(v.is_lit_str() ? "lit " : "ident ") + v.token.text;
    };
    if (a.level_arg) add("level " + level_text(*a.level_arg));
    if (a.name_arg) add("name " + lsi(*a.name_arg));
    if (a.target_arg) add("target " + lsi(*a.target_arg));
    if (a.parent_arg) add("parent " + node_text(*a.parent_arg));
    if (a.follows_from_arg) add("follows_from " + node_text(*a.follows_from_arg));
    if (!a.skip_arg.empty()) {
        std::string names;
        for (const token::TokenTree& t : a.skip_arg) names += (names.empty() ? "" : ",") + t.text;
        add("skip " + names);
    }
    if (a.skip_all_arg) add("skip_all");
    if (a.fields_arg) {
        token::TokenStream out;
        a.fields_arg->write_tokens(out);
        add("fields [" + text(out) + "]");
    }
    if (a.err_arg) add("err " + event_text(*a.err_arg));
    if (a.ret_arg) add("ret " + event_text(*a.ret_arg));
    if (!a.unrecognized_inputs.empty()) {
        add("unrecognized " + std::to_string(a.unrecognized_inputs.size()));
    }
    return out.empty() ? "default" : out;
}

// Every span inside `s` (groups: whole span and both delimiters) equals `span`.
inline bool all_spans(const token::TokenStream& s, token::Span span) {
    for (const token::TokenTree& t : s) {
        if (t.span != span) return false;
        if (t.is_group()) {
            if (t.open != span || t.close != span) return false;
            if (!all_spans(t.stream, span)) return false;
        }
    }
    return true;
}

// One error case: argument text with `$` at the expected position, and the message.
struct ErrorCase {
    const char* marked;
    const char* message;
};

inline void expect_error(const ErrorCase& c) {
    Marked m = unmark(c.marked);
    auto p = parse_args(m.source);
    ASSERT_FALSE(p->result.ok()) << m.source << " parsed as " << summary(p->result.value());
    EXPECT_EQ(p->result.error().message, c.message) << m.source;
    EXPECT_EQ(pos(p->map, p->result.error().span), m.expected_pos) << m.source;
}

struct ModelCase {
    const char* source;
    const char* summary;
};

inline void expect_model(const ModelCase& c) {
    auto p = parse_args(c.source);
    ASSERT_TRUE(p->result.ok()) << c.source << ": " << p->result.error().message << " at "
                                << pos(p->map, p->result.error().span);
    EXPECT_EQ(summary(p->result.value()), c.summary) << c.source;
}

}  // namespace ombrel::attr::testing
