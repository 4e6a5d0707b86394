/*
 * Parses the `fields(...)` list and prints it back as tokens. Fields::parse opens the parentheses
 * and hands the stream to Field::parse once per element, which reads an optional sigil, a name and
 * an optional `=` value; the write_tokens methods walk the same structure in the other direction.
 * Names, dots, commas and expressions keep the tokens they were read from, whereas sigils and `=`
 * are created anew when printing.
 */
#include "attr/fields.h"

#include "attr/kw.h"
#include "attr/util.h"
#include "syntax/parser.h"

namespace ombrel::attr {

using token::Spacing;
using token::TokenStream;
using token::TokenTree;

void write_tokens(FieldKind kind, TokenStream& out) {
    switch (kind) {
        case FieldKind::DebugSigil: out.push_back(TokenTree::punct('?', Spacing::Alone)); break;
        case FieldKind::DisplaySigil: out.push_back(TokenTree::punct('%', Spacing::Alone)); break;
        case FieldKind::NoSigil: break;
    }
}

void FieldName::write_tokens(TokenStream& out) const {
    if (kind == Kind::Braced) {
        TokenStream inner;
        syntax::print(expr, inner);
        out.push_back(TokenTree::group(token::Delimiter::Brace, std::move(inner)));
        return;
    }
    for (size_t i = 0; i < idents.size(); ++i) {
        // The dot in front of identifier i is dots[i - 1]: for `a.b.c`, i = 2 prints dots[1] and
        // then `c`. The size test keeps the index in range if dots is shorter than expected.
        if (i > 0 && i - 1 < dots.size()) out.push_back(dots[i - 1]);
        out.push_back(idents[i]);
    }
}

namespace {

// A leading or post-`=` sigil, when one stands next.
std::optional<FieldKind> parse_sigil(syntax::ParseStream& s) {
    if (detail::next_is_punct(s, '%')) {
        s.next();
        return FieldKind::DisplaySigil;
    }
    if (detail::next_is_punct(s, '?')) {
        s.next();
        return FieldKind::DebugSigil;
    }
    return std::nullopt;
}

}  // namespace

Result<Field> Field::parse(syntax::ParseStream& s) {
    Field field;
    if (std::optional<FieldKind> k = parse_sigil(s)) field.field_kind = *k;

    const TokenTree* t = s.peek();
    if (t != nullptr && t->is_group(token::Delimiter::Brace)) {
        OMBREL_TRY(syntax::ParseStream inner, s.braces());
        OMBREL_TRY(syntax::Node expr, syntax::parse_expr(inner));
        expr.own_tokens();  // the arguments outlive the tokens they were read from
        field.field_name.kind = FieldName::Kind::Braced;
        field.field_name.expr = std::move(expr);
        // Tokens left inside the braces are recorded when `inner` goes away.
    } else {
        // Keywords are accepted as name parts, so a field may be called `type` or `self.id`.
        OMBREL_TRY(TokenTree first, detail::any_ident(s));
        field.field_name.idents.push_back(std::move(first));
        while (detail::next_is_punct(s, '.')) {
            TokenTree dot = *s.next();
            OMBREL_TRY(TokenTree next, detail::any_ident(s));
            // Both parts are stored only after the identifier has been read, which keeps dots one
            // shorter than idents. For `a..b` the second dot is not an identifier, so parsing
            // fails before anything is added.
            field.field_name.dots.push_back(std::move(dot));
            field.field_name.idents.push_back(std::move(next));
        }
    }

    if (detail::next_is_punct(s, '=')) {
        s.next();
        // A sigil after `=` replaces one written before the name: `?a = %b` ends up as
        // DisplaySigil. Without a second sigil the first one stays, so `?a = b` is printed as `a =
        // ?b`.
        if (std::optional<FieldKind> k = parse_sigil(s)) field.field_kind = *k;
        OMBREL_TRY(syntax::Node value, syntax::parse_expr(s));
        value.own_tokens();  // the arguments outlive the tokens they were read from
        field.value_expr = std::move(value);
    }
    return field;
}

void Field::write_tokens(TokenStream& out) const {
    // Each `::` is two puncts, the first Joint so that it binds to the second.
    auto empty_path = [&] {
        out.push_back(TokenTree::punct(':', Spacing::Joint));
        out.push_back(TokenTree::punct(':', Spacing::Alone));
        out.push_back(TokenTree::ident("ombrel"));
        out.push_back(TokenTree::punct(':', Spacing::Joint));
        out.push_back(TokenTree::punct(':', Spacing::Alone));
        out.push_back(TokenTree::ident("field"));
        out.push_back(TokenTree::punct(':', Spacing::Joint));
        out.push_back(TokenTree::punct(':', Spacing::Alone));
        out.push_back(TokenTree::ident("Empty"));
    };
    if (value_expr) {
        field_name.write_tokens(out);
        out.push_back(TokenTree::punct('=', Spacing::Alone));
        attr::write_tokens(field_kind, out);
        syntax::print(*value_expr, out);
    } else if (field_kind == FieldKind::NoSigil) {
        // A bare name gets an explicit value, so `a` becomes `a = ::ombrel::field::Empty`. With a
        // sigil the short form `?a` is kept, since there the name itself supplies the value.
        field_name.write_tokens(out);
        out.push_back(TokenTree::punct('=', Spacing::Alone));
        empty_path();
    } else {
        attr::write_tokens(field_kind, out);
        field_name.write_tokens(out);
    }
}

Result<Fields> Fields::parse(syntax::ParseStream& s) {
    OMBREL_TRY(kw::fields keyword, kw::fields::parse(s));
    (void)keyword;
    OMBREL_TRY(syntax::ParseStream inner, s.parens());
    Fields fields;
    // The loop test accepts both an empty list and a trailing comma: after `a,` nothing is left
    // and the loop ends with the comma stored on `a`. In `a b` the missing comma is an error.
    while (!inner.is_empty()) {
        OMBREL_TRY(Field field, Field::parse(inner));
        fields.field_list.push_back(Element{std::move(field), std::nullopt});
        if (inner.is_empty()) break;
        if (!detail::next_is_punct(inner, ',')) return inner.error_no_prefix("expected `,`");
        fields.field_list.back().comma = *inner.next();
    }
    return fields;
}

void Fields::write_tokens(TokenStream& out) const {
    for (const Element& e : field_list) {
        e.field.write_tokens(out);
        if (e.comma) out.push_back(*e.comma);
    }
}

}  // namespace ombrel::attr
