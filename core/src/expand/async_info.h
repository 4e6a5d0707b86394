// Recognising a function that is not `async` but returns a hand-built future (an async
// block, boxed or not, or a boxed call of an async fn declared in its body), and rebuilding
// it so that the span is entered by that future.
#pragma once

#include <optional>
#include <string_view>

#include "attr/args.h"
#include "syntax/node.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::expand {

struct AsyncShape {
    enum class Kind { InnerFunction, AsyncBlock };
    Kind kind = Kind::AsyncBlock;
    const syntax::Node* inner_function = nullptr;  // InnerFunction: the inner ItemFn
    const syntax::Node* async_block = nullptr;     // AsyncBlock: the ExprAsync
    bool boxed_pin = false;                        // AsyncBlock: it was Box::pin's argument
};

struct AsyncInfo {
    const syntax::Node* replaced_statement = nullptr;
    AsyncShape async_shape;
    std::optional<syntax::Node> receiver_type;  // a TypePath copied from `_self`'s type
    const syntax::Node* outer_function = nullptr;

    // Looks at a completely parsed ItemFn; nullopt when it returns no recognised future.
    static std::optional<AsyncInfo> from_fn(const syntax::Node& item_fn);
    // The rebuilt outer function: its head as written, then new braces (call site) holding
    // its inner attributes and its statements, the recognised one rewritten. A returned async
    // block becomes an instrumented `async move` block (boxed again when it was boxed, the
    // block's and the call's attributes kept, a trailing `;` kept); an inner async fn is
    // replaced by itself instrumented through gen_function. Warning items for unrecognised
    // arguments come from gen_function in the inner fn, and open the outer body (after the
    // inner attributes) in the async-block shape, which rebuilds the outer function itself.
    token::TokenStream gen_async(attr::InstrumentArgs args, std::string_view function_name) &&;
};

}  // namespace ombrel::expand
