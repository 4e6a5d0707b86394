// The attribute's entry: the arguments are read first; then the item is read precisely (a
// complete function item) and, only when that fails, speculatively (the body kept as tokens).
#include "lib.h"

#include "attr/args.h"
#include "expand/async_info.h"
#include "expand/expand.h"
#include "syntax/parser.h"
#include "syntax/views.h"

namespace ombrel {

namespace {

using token::Span;
using token::TokenStream;

std::string function_name_of(const syntax::Node& signature) {
    syntax::SigView sig = syntax::sig_view(signature);
    return sig.ident ? sig.ident->tok().text.str() : std::string();
}

// An error standing where the item stood: `compile_error!(...)` followed by `;` at the
// error's span, so that rustc reports the message alone (without the `;` it would also
// complain that an item macro needs braces or a semicolon).
TokenStream item_error(const Error& error) {
    TokenStream out = error.to_compile_error();
    out.push_back(token::TokenTree::punct(';', token::Spacing::Alone, error.span));
    return out;
}

// The complete reading. An error means only that the item is no complete function item.
Result<TokenStream> instrument_precise(attr::InstrumentArgs args, TokenStream item) {
    OMBREL_TRY(syntax::Node item_fn, syntax::parse_item_fn_whole(item));
    syntax::FnView fn = syntax::fn_view(item_fn);
    std::string function_name = function_name_of(*fn.sig);

    if (syntax::sig_view(*fn.sig).const_kw)
        return item_error(Error{"the `#[instrument]` attribute may not be used with `const fn`s", Span::call_site()});

    if (std::optional<expand::AsyncInfo> info = expand::AsyncInfo::from_fn(item_fn))
        return std::move(*info).gen_async(std::move(args), function_name);

    expand::MaybeItemFn maybe = expand::MaybeItemFn::from(std::move(item_fn));
    return expand::gen_function(maybe.as_ref(), std::move(args), function_name, nullptr);
}

// The tolerant reading: attributes, visibility, signature, inner attributes and one brace
// group held as tokens.
TokenStream instrument_speculative(attr::InstrumentArgs args, TokenStream item) {
    Result<expand::MaybeItemFn> maybe = syntax::parse_whole<expand::MaybeItemFn>(
        item, [](syntax::ParseStream& s) { return expand::MaybeItemFn::parse(s); });
    if (!maybe.ok()) return item_error(maybe.error());
    std::string function_name = function_name_of(maybe->signature);
    return expand::gen_function(maybe->as_ref(), std::move(args), function_name, nullptr);
}

}  // namespace

token::TokenStream instrument(token::TokenStream args, token::TokenStream item) {
    Result<attr::InstrumentArgs> parsed = attr::parse_instrument_args(args);
    if (!parsed.ok()) return item_error(parsed.error());

    Result<TokenStream> precise = instrument_precise(parsed->clone(), item);
    if (precise.ok()) return std::move(precise).value();
    return instrument_speculative(std::move(parsed).value(), std::move(item));
}

}  // namespace ombrel
