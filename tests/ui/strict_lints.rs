// editions: 2021 2024
//! Every macro form compiles without a warning in a `no_std` crate under strict lints.
#![no_std]
#![deny(warnings, missing_docs, unused_qualifications, unused_results)]
#![forbid(unsafe_code)]

extern crate std;

use std::string::String;

const NAME: &str = "computed";

/// Entry.
pub fn main() {
    let n = 1_u32;
    let s = String::from("s");
    let r#type = 2_u8;
    let span;
    let _guard;
    if ::ombrel::level_enabled!(::ombrel::Level::INFO)
        || ::ombrel::if_log_enabled!(::ombrel::Level::INFO, { true } else { false })
    {
        span = ::ombrel::span!(target: module_path!(), ::ombrel::Level::INFO, "main", n = n,
            s = ::ombrel::field::debug(&s), a.b = ?n, %s, ?n, { NAME } = %s, empty = ::ombrel::field::Empty,
            r#type, self = 1, return = ?n);
        for cause in [&span] {
            let _ = span.follows_from(cause);
        }
        _guard = span.enter();
    }
    ::ombrel::event!(target: module_path!(), ::ombrel::Level::ERROR, error = %s);
    ::ombrel::event!(target: module_path!(), ::ombrel::Level::INFO, return = ?n);
    let root = ::ombrel::span!(target: "t", parent: None, ::ombrel::Level::INFO, NAME,);
    let _ = ::ombrel::test_support::block_on(async move {
        let future = async move { n };
        if !root.is_disabled() {
            ::ombrel::Instrument::instrument(future, root).await
        } else {
            future.await
        }
    });
}
