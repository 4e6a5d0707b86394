// Custom span fields: `fields(a, b.c = expr, ?d, %{ expr } = value, ...)`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::attr {

enum class FieldKind : uint8_t {
    DebugSigil,    // written with `?`
    DisplaySigil,  // written with `%`
    NoSigil,
};

// Appends `?`, `%` or nothing, at the call site.
void write_tokens(FieldKind kind, token::TokenStream& out);

struct FieldName {
    enum class Kind : uint8_t { Dotted, Braced };

    Kind kind = Kind::Dotted;
    // Dotted: one or more identifiers (keywords and raw identifiers accepted), with their
    // spans, and the `.` tokens between them (dots.size() == idents.size() - 1).
    std::vector<token::TokenTree> idents;
    std::vector<token::TokenTree> dots;
    // Braced: the expression written inside the braces (the braces are not kept).
    syntax::Node expr;

    bool is_dotted() const { return kind == Kind::Dotted; }
    bool is_braced() const { return kind == Kind::Braced; }

    // Dotted: the identifiers and dots as parsed. Braced: `{ expr }`, the braces at the call
    // site, the expression's tokens with their own spans.
    void write_tokens(token::TokenStream& out) const;
};

struct Field {
    FieldName field_name;
    // The value after `=`, absent when none was written. The expansion rewrites it in place.
    std::optional<syntax::Node> value_expr;
    FieldKind field_kind = FieldKind::NoSigil;

    // One field from the contents of `fields(...)`.
    static Result<Field> parse(syntax::ParseStream& s);

    // `name = value`, `name = ? value`, `name = % value`, `name = ::ombrel::field::Empty`,
    // `? name` or `% name`; `=`, sigils and the `::ombrel::field::Empty` path at the call site.
    void write_tokens(token::TokenStream& out) const;
};

struct Fields {
    struct Element {
        Field field;
        std::optional<token::TokenTree> comma;  // the `,` written after the field, if any
    };
    std::vector<Element> field_list;  // as written; only the last element may lack a comma

    // The stream is positioned at the word `fields`; reads it and its parenthesised list.
    static Result<Fields> parse(syntax::ParseStream& s);

    // Each field followed by its own comma, if it had one; an empty list prints nothing.
    void write_tokens(token::TokenStream& out) const;

    Fields clone() const { return *this; }
};

}  // namespace ombrel::attr
