// The attribute's entry: one call in, one token stream out.
#pragma once

#include "token/token.h"

namespace ombrel {

// Expands `#[instrument(args)] item`. Never throws for any input; user errors come back as
// `compile_error!` invocations inside the returned stream.
token::TokenStream instrument(token::TokenStream args, token::TokenStream item);

}  // namespace ombrel
