/*
 * Reports unrecognised arguments as compiler warnings instead of errors, by generating Rust code
 * that uses a deprecated constant whose note carries the message. InstrumentArgs::warnings calls
 * write_warning_item for each recorded error and wraps the resulting items in one brace group.
 */
#include <string>

#include "attr/args.h"
#include "token/literal.h"

namespace ombrel::attr {

using token::Delimiter;
using token::Span;
using token::Spacing;
using token::TokenStream;
using token::TokenTree;

namespace {

// `#[warn(deprecated)] { #[deprecated(since = "...", note = "...")]
//  const OMBREL_INSTRUMENT_WARNING: () = (); let _ = OMBREL_INSTRUMENT_WARNING; }`,
// every token at `at`.
void write_warning_item(const Error& e, TokenStream& out) {
    // The shared span makes the compiler point its warning at the input the user wrote.
    Span at = e.span;
    auto punct = [&](char c) { return TokenTree::punct(c, Spacing::Alone, at); };
    auto ident = [&](const char* text) { return TokenTree::ident(text, at); };
    auto group = [&](Delimiter d, TokenStream inner) {
        return TokenTree::group(d, std::move(inner), at);
    };
    std::string note = "found unrecognized input, " + e.message;

    // Sets the lint to warn for this block, even where the surrounding code has
    // `allow(deprecated)`.
    out.push_back(punct('#'));
    out.push_back(group(Delimiter::Bracket,
                        {ident("warn"), group(Delimiter::Parenthesis, {ident("deprecated")})}));

    TokenStream block;
    block.push_back(punct('#'));
    TokenStream deprecated_args = {
        ident("since"),
        punct('='),
        TokenTree::literal("\"not actually deprecated\"", at),
        punct(','),
        ident("note"),
        punct('='),
        TokenTree::literal(token::string_literal_text(note), at),
    };
    block.push_back(group(Delimiter::Bracket,
                          {ident("deprecated"),
                           group(Delimiter::Parenthesis, std::move(deprecated_args))}));
    // The constant lives in the item's own block, so several items can reuse the name without
    // clashing.
    block.push_back(ident("const"));
    block.push_back(ident("OMBREL_INSTRUMENT_WARNING"));
    block.push_back(punct(':'));
    block.push_back(group(Delimiter::Parenthesis, {}));
    block.push_back(punct('='));
    block.push_back(group(Delimiter::Parenthesis, {}));
    block.push_back(punct(';'));
    // Declaring a deprecated constant gives no warning; this use of it does.
    block.push_back(ident("let"));
    block.push_back(ident("_"));
    block.push_back(punct('='));
    block.push_back(ident("OMBREL_INSTRUMENT_WARNING"));
    block.push_back(punct(';'));
    out.push_back(group(Delimiter::Brace, std::move(block)));
}

}  // namespace

TokenStream InstrumentArgs::warnings() const {
    TokenStream items;
    // With no unrecognised inputs the result is still a group, an empty `{}`.
    for (const Error& e : unrecognized_inputs) write_warning_item(e, items);
    TokenStream out;
    out.push_back(TokenTree::group(Delimiter::Brace, std::move(items)));
    return out;
}

}  // namespace ombrel::attr
