// The argument model of `#[instrument(...)]` and its argument-list grammar.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "attr/event.h"
#include "attr/fields.h"
#include "attr/kw.h"
#include "attr/level.h"
#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::attr {

// A string literal (kept exactly as written) or an identifier: the value of `name` and
// `target`. Printed back unchanged, with its own span.
struct LitStrOrIdent {
    enum class Kind : uint8_t { LitStr, Ident };

    Kind kind = Kind::Ident;
    token::TokenTree token;  // the literal or identifier token

    bool is_lit_str() const { return kind == Kind::LitStr; }
    bool is_ident() const { return kind == Kind::Ident; }

    static Result<LitStrOrIdent> parse(syntax::ParseStream& s);
    void write_tokens(token::TokenStream& out) const;
    LitStrOrIdent clone() const { return *this; }
};

// `K = <string literal or identifier>`, for K = kw::name or kw::target.
template <typename K>
struct StrArg {
    LitStrOrIdent arg_value;
    static Result<StrArg> parse(syntax::ParseStream& s);
};

// `K = <expression>`, for K = kw::parent or kw::follows_from.
template <typename K>
struct ExprArg {
    syntax::Node arg_value;
    static Result<ExprArg> parse(syntax::ParseStream& s);
};

// A set of identifiers compared by text. Each identifier keeps its span; iteration is in
// insertion order (the order the names were written). Lookups go through a hash set of the
// texts, so building a set of n names is linear.
class IdentSet {
public:
    bool contains(std::string_view text) const;
    // Adds `ident` unless an identifier with its text is present; returns whether it was added.
    bool insert(token::TokenTree ident);
    bool empty() const { return idents_.empty(); }
    size_t size() const { return idents_.size(); }
    auto begin() const { return idents_.begin(); }
    auto end() const { return idents_.end(); }

private:
    std::vector<token::TokenTree> idents_;  // in insertion order
    // The texts of idents_, looked up by view without a copy.
    std::unordered_set<std::string, token::TextHash, std::equal_to<>> texts_;
};

// `skip(a, b, ...)`.
struct Skips {
    IdentSet name_set;
    // The stream is positioned at the word `skip`.
    static Result<Skips> parse(syntax::ParseStream& s);
};

struct InstrumentArgs {
    std::optional<Level> level_arg;
    std::optional<LitStrOrIdent> name_arg;
    std::optional<LitStrOrIdent> target_arg;
    std::optional<syntax::Node> parent_arg;        // an expression
    std::optional<syntax::Node> follows_from_arg;  // an expression
    IdentSet skip_arg;
    bool skip_all_arg = false;
    std::optional<Fields> fields_arg;
    std::optional<EventArgs> err_arg;
    std::optional<EventArgs> ret_arg;
    // One error per unrecognised token tree, in argument-list order.
    std::vector<Error> unrecognized_inputs;

    // The argument loop. Reads the whole stream.
    static Result<InstrumentArgs> parse(syntax::ParseStream& s);
    static InstrumentArgs default_args() { return InstrumentArgs{}; }
    InstrumentArgs clone() const { return *this; }

    // level_arg, or Level::info() when absent.
    Level level() const;
    // target_arg's tokens, or `module_path!()` at the call site when absent.
    token::TokenStream target() const;
    // One brace group (braces at the call site) holding a `#[warn(deprecated)]` item per
    // unrecognised input, every token of an item at that input's span.
    token::TokenStream warnings() const;
};

// The whole-input parse of the attribute's argument tokens: the model, then the first group
// left with unread tokens ("unexpected token, expected `)`" / "... `}`"), then leftover tokens
// ("unexpected token").
Result<InstrumentArgs> parse_instrument_args(const token::TokenStream& tokens);

}  // namespace ombrel::attr
