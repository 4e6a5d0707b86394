// editions: 2021 2024
//! Every returned-future shape compiles without a warning in editions 2021 and 2024 under strict lints.
#![deny(warnings, missing_docs, unused_qualifications, unused_results)]
#![forbid(unsafe_code)]

/// The shapes; public, so that `missing_docs` also checks what the attribute re-emits.
#[path = "returned_futures/shapes.rs"]
pub mod shapes;

fn main() {
    shapes::run();
}
