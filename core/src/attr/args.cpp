/*
 * Turns the tokens of the attribute's arguments into an InstrumentArgs value and supplies the
 * defaults for level and target. parse_instrument_args runs a loop that peeks at the next token,
 * picks the argument it starts and passes the stream to that argument's own parser. Those parsers
 * mostly consume their keyword themselves, so the loop must only peek before calling them; for
 * `err` and `ret` the loop consumes it first. A malformed or repeated argument mostly ends parsing
 * with an error, while tokens that start no known argument are collected and skipped.
 */
#include "attr/args.h"

#include <string>

#include "attr/util.h"
#include "syntax/parser.h"
#include "token/literal.h"

namespace ombrel::attr {

using token::TokenStream;
using token::TokenTree;

// -- LitStrOrIdent ----------------------------------------------------------------------------

Result<LitStrOrIdent> LitStrOrIdent::parse(syntax::ParseStream& s) {
    const TokenTree* t = s.peek();
    if (detail::is_str_literal(t)) return LitStrOrIdent{Kind::LitStr, *s.next()};
    // Another kind of literal (a number, also with a leading `-`, a character, a byte or C
    // string, `true`, `false`) is refused where it stands.
    if (t != nullptr) {
        // `true` and `false` arrive as identifier tokens, so they are recognised by their text.
        bool other_literal = t->is_literal() || t->is_ident("true") || t->is_ident("false");
        if (!other_literal && t->is_punct('-')) {
            // A minus sign counts as a literal only when one follows: `-1` is refused at the `-`,
            // while `-x` is left to the identifier reader below.
            const TokenTree* after = s.peek(1);
            other_literal = after != nullptr && after->is_literal();
        }
        if (other_literal) return Error{"expected identifier", t->span};
    }
    OMBREL_TRY(TokenTree ident, detail::ident_no_keyword(s));
    return LitStrOrIdent{Kind::Ident, std::move(ident)};
}

void LitStrOrIdent::write_tokens(TokenStream& out) const { out.push_back(token); }

// -- StrArg, ExprArg --------------------------------------------------------------------------

namespace {

// `K =`, the start of every `keyword = value` argument.
template <typename K>
Status parse_keyword_and_eq(syntax::ParseStream& s) {
    OMBREL_TRY(K keyword, K::parse(s));
    (void)keyword;
    OMBREL_TRY(TokenTree eq, detail::expect_punct(s, '=', "expected `=`"));
    (void)eq;
    return ok_status();
}

}  // namespace

// Reads `keyword = value`, where the value is a string literal or an identifier. The keyword only
// selects the type and is not stored.
template <typename K>
Result<StrArg<K>> StrArg<K>::parse(syntax::ParseStream& s) {
    OMBREL_TRY(Unit start, parse_keyword_and_eq<K>(s));
    (void)start;
    OMBREL_TRY(LitStrOrIdent value, LitStrOrIdent::parse(s));
    return StrArg<K>{std::move(value)};
}

template <typename K>
Result<ExprArg<K>> ExprArg<K>::parse(syntax::ParseStream& s) {
    OMBREL_TRY(Unit start, parse_keyword_and_eq<K>(s));
    (void)start;
    OMBREL_TRY(syntax::Node value, syntax::parse_expr(s));
    value.own_tokens();  // the arguments outlive the tokens they were read from
    return ExprArg<K>{std::move(value)};
}

// The member templates are defined in this source file, so other files can link only against the
// instantiations listed here. A new `keyword = value` argument needs its own line.
template struct StrArg<kw::name>;
template struct StrArg<kw::target>;
template struct ExprArg<kw::parent>;
template struct ExprArg<kw::follows_from>;

// -- IdentSet, Skips --------------------------------------------------------------------------

bool IdentSet::contains(std::string_view text) const { return texts_.find(text) != texts_.end(); }

// Keeps two containers in step: texts_ detects duplicates by text, and idents_ holds the tokens in
// order of first insertion. A duplicate returns false and changes neither.
bool IdentSet::insert(TokenTree ident) {
    if (!texts_.insert(ident.text.str()).second) return false;
    idents_.push_back(std::move(ident));
    return true;
}

// Reads `skip(a, b)`. A trailing comma is accepted and `skip()` gives an empty set, but `skip(a
// b)` fails for want of a comma. Duplicates are looked for only after the whole list has been
// read, so `skip(a, a b)` reports the missing comma and not the repeated name.
Result<Skips> Skips::parse(syntax::ParseStream& s) {
    OMBREL_TRY(kw::skip keyword, kw::skip::parse(s));
    (void)keyword;
    OMBREL_TRY(syntax::ParseStream inner, s.parens());
    std::vector<TokenTree> names;
    while (!inner.is_empty()) {
        OMBREL_TRY(TokenTree name, detail::any_ident(inner));
        names.push_back(std::move(name));
        if (inner.is_empty()) break;
        if (!detail::next_is_punct(inner, ',')) return inner.error_no_prefix("expected `,`");
        inner.next();
    }
    Skips skips;
    for (TokenTree& name : names) {
        // Taken before the move, because the error below still needs the position of the name
        // after insert has received the token.
        token::Span span = name.span;
        if (!skips.name_set.insert(std::move(name))) {
            return Error{"tried to skip the same field twice", span};
        }
    }
    return skips;
}

// -- InstrumentArgs ---------------------------------------------------------------------------

namespace {

constexpr std::string_view kStringLiteral = "string literal";
constexpr std::string_view kComma = "`,`";

// Has to be called before the repeated keyword is consumed, so that the error points at that
// keyword.
Error only_single(std::string_view what, const syntax::ParseStream& s) {
    return Error{"expected only a single `" + std::string(what) + "` argument", s.current_span()};
}

}  // namespace

Result<InstrumentArgs> InstrumentArgs::parse(syntax::ParseStream& s) {
    InstrumentArgs args;
    while (!s.is_empty()) {
        syntax::Lookahead look(s);
        if (look.test(kw::name::peek(s), kw::name::display())) {
            if (args.name_arg) return only_single("name", s);
            OMBREL_TRY(StrArg<kw::name> v, StrArg<kw::name>::parse(s));
            args.name_arg = std::move(v.arg_value);
        } else if (look.test(detail::next_is_str_literal(s), kStringLiteral)) {
            // A bare string literal fills the same slot as `name = ...`, so `"a", name = "b"` is
            // refused as a second name.
            if (args.name_arg) return only_single("name", s);
            OMBREL_TRY(LitStrOrIdent v, LitStrOrIdent::parse(s));
            args.name_arg = std::move(v);
        } else if (look.test(kw::target::peek(s), kw::target::display())) {
            if (args.target_arg) return only_single("target", s);
            OMBREL_TRY(StrArg<kw::target> v, StrArg<kw::target>::parse(s));
            args.target_arg = std::move(v.arg_value);
        } else if (look.test(kw::parent::peek(s), kw::parent::display())) {
            if (args.parent_arg) return only_single("parent", s);
            OMBREL_TRY(ExprArg<kw::parent> v, ExprArg<kw::parent>::parse(s));
            args.parent_arg = std::move(v.arg_value);
        } else if (look.test(kw::follows_from::peek(s), kw::follows_from::display())) {
            if (args.follows_from_arg) return only_single("follows_from", s);
            OMBREL_TRY(ExprArg<kw::follows_from> v, ExprArg<kw::follows_from>::parse(s));
            args.follows_from_arg = std::move(v.arg_value);
        } else if (look.test(kw::level::peek(s), kw::level::display())) {
            if (args.level_arg) return only_single("level", s);
            OMBREL_TRY(Level v, Level::parse(s));
            args.level_arg = std::move(v);
        } else if (look.test(kw::skip::peek(s), kw::skip::display())) {
            // An empty set stands for no `skip` at all, so after `skip()` another `skip` or a
            // `skip_all` is still accepted.
            if (!args.skip_arg.empty()) return only_single("skip", s);
            if (args.skip_all_arg) {
                return Error{"expected either `skip` or `skip_all` argument", s.current_span()};
            }
            OMBREL_TRY(Skips v, Skips::parse(s));
            args.skip_arg = std::move(v.name_set);
        } else if (look.test(kw::skip_all::peek(s), kw::skip_all::display())) {
            if (args.skip_all_arg) return only_single("skip_all", s);
            if (!args.skip_arg.empty()) {
                return Error{"expected either `skip` or `skip_all` argument", s.current_span()};
            }
            OMBREL_TRY(kw::skip_all v, kw::skip_all::parse(s));
            (void)v;
            args.skip_all_arg = true;
        } else if (look.test(kw::fields::peek(s), kw::fields::display())) {
            if (args.fields_arg) return only_single("fields", s);
            OMBREL_TRY(Fields v, Fields::parse(s));
            args.fields_arg = std::move(v);
        } else if (look.test(kw::err::peek(s), kw::err::display())) {
            // The keyword is consumed here because EventArgs::parse is shared with `ret` and reads
            // only what comes after it. A repeated `err` replaces the earlier value.
            OMBREL_TRY(kw::err keyword, kw::err::parse(s));
            (void)keyword;
            OMBREL_TRY(EventArgs v, EventArgs::parse(s));
            args.err_arg = std::move(v);
        } else if (look.test(kw::ret::peek(s), kw::ret::display())) {
            OMBREL_TRY(kw::ret keyword, kw::ret::parse(s));
            (void)keyword;
            OMBREL_TRY(EventArgs v, EventArgs::parse(s));
            args.ret_arg = std::move(v);
        } else if (look.test(detail::next_is_punct(s, ','), kComma)) {
            // Commas take a turn of the loop of their own and are not tied to the arguments around
            // them, so leading, doubled and trailing commas all pass.
            s.next();
        } else {
            // Records the error and drops one token, which also guarantees that the loop moves on.
            // `foo = 1` therefore leaves three entries, one for each token.
            args.unrecognized_inputs.push_back(look.error());
            s.next();
        }
    }
    return args;
}

// Returns a clone, so the stored level stays in place and the method can be called again.
Level InstrumentArgs::level() const {
    if (level_arg) return level_arg->clone();
    return Level::info();
}

// Without a `target` argument this builds the tokens of `module_path!()`, which the Rust compiler
// resolves to the module where the expanded code stands.
TokenStream InstrumentArgs::target() const {
    TokenStream out;
    if (target_arg) {
        target_arg->write_tokens(out);
    } else {
        out.push_back(TokenTree::ident("module_path"));
        out.push_back(TokenTree::punct('!', token::Spacing::Alone));
        out.push_back(TokenTree::group(token::Delimiter::Parenthesis, {}));
    }
    return out;
}

// InstrumentArgs::parse loops until the stream is empty, so a successful result has consumed every
// token.
Result<InstrumentArgs> parse_instrument_args(const TokenStream& tokens) {
    return syntax::parse_whole<InstrumentArgs>(
        tokens, [](syntax::ParseStream& s) { return InstrumentArgs::parse(s); });
}

}  // namespace ombrel::attr
