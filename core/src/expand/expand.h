// Rebuilding an annotated function: the item with its body held as tokens, and the
// generators that put the instrumented function together.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "attr/args.h"
#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/result.h"
#include "token/token.h"

namespace ombrel::expand {

using syntax::Node;
using syntax::Nodes;
using token::Span;
using token::TokenStream;
using token::TokenTree;

struct View;

// A function item whose body is held as tokens.
struct MaybeItemFn {
    Nodes outer_attributes;  // `#[...]`, in source order
    Nodes inner_attributes;  // `#![...]`, in source order
    Node visibility;                     // a Visibility node (no children when private)
    Node signature;                      // a Signature node
    TokenTree body_braces;               // the body's brace group: delimiter and spans (stream unused)
    TokenStream body_tokens;             // everything between the body's braces

    // The speculative reading: outer attributes, visibility, signature, inner attributes
    // written before the body, one brace group ("expected curly braces") kept as tokens.
    static Result<MaybeItemFn> parse(syntax::ParseStream& s);
    // From a completely parsed ItemFn node (inner attributes at the start of its block become
    // inner_attributes; the statements are printed into body_tokens).
    static MaybeItemFn from(Node item_fn);
    View as_ref() const;
};

// Read-only references into one MaybeItemFn, in field order.
struct View {
    const Nodes* outer_attributes;
    const Nodes* inner_attributes;
    const Node* visibility;
    const Node* signature;
    const TokenTree* body_braces;
    const TokenStream* body_tokens;
};
using MaybeItemFnView = View;

// The rebuilt function item. `receiver_type` is a TypePath node or nullptr.
TokenStream gen_function(MaybeItemFnView item, attr::InstrumentArgs args,
                         std::string_view function_name, const Node* receiver_type);

// What the block handed to gen_block was in the user's code: the body of the function
// (gen_function) or an `async` block that the function returns (the returned-future rewrite).
enum class BlockSource { FnBody, AsyncBlock };

// The instrumented body (without braces of its own). `block` is the body as printed, with its
// own spans, and `block_span` the span of the whole block; `params` is the signature's
// parameter group (a Group(paren) node).
TokenStream gen_block(const TokenStream& block, Span block_span, const Node& params, bool is_async,
                      attr::InstrumentArgs args, std::string_view function_name,
                      const Node* receiver_type, BlockSource source = BlockSource::AsyncBlock);

// The span expression: `::ombrel::span!(...)`, or the skip error.
TokenStream gen_span(const Node& params, const Node* receiver_type, attr::InstrumentArgs& args,
                     attr::Level level, TokenStream name);

// A copy of `ty` with every impl-trait type replaced by `_`.
Node erase_impl_trait(const Node& ty);

}  // namespace ombrel::expand
