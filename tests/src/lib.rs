//! End-to-end tests of the instrument attribute.
//!
//! - `tests/*.rs`: passing cases. Each is a cargo integration test that annotates functions
//!   with `#[ombrel::instrument]`, runs them under `ombrel::recorder` and checks what was
//!   recorded. Add a file there and cargo picks it up.
//! - `ui/*.rs` with `ui/*.stderr`: failing (or warning) cases, compiled by rustc against the
//!   built library; rustc's messages are compared with the snapshots by `tests/ui.rs`
//!   (see [`ui`] for the fixture format and `OMBREL_BLESS=1`).

pub mod ui;
