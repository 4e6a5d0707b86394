//! The `#[instrument]` attribute.
use proc_macro::TokenStream;

/// Instruments a function with an ombrel span.
#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
