//! Every returned-future shape, shared by the edition fixtures: each compiles this module
//! under its own edition and strict lints, and expects no diagnostic at all.

use std::future::Future;
use std::pin::Pin;

/// A value with a method in the shape other attribute macros give async trait methods.
#[derive(Debug)]
pub struct Store {
    n: u32,
}

/// Async methods written by hand.
pub trait Fetch {
    /// Fetches `x` more than the store holds.
    fn fetch(&self, x: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>>;
    /// Fetches with an error.
    fn try_fetch(&self, x: u32) -> Pin<Box<dyn Future<Output = Result<u32, String>> + Send + '_>>;
}

impl Fetch for Store {
    #[ombrel::instrument(fields(n = self.n, size = size_of::<Self>()))]
    fn fetch(&self, x: u32) -> Pin<Box<dyn Future<Output = u32> + Send + '_>> {
        async fn inner(_self: &Store, x: u32) -> u32 {
            _self.n + x
        }
        Box::pin(inner(self, x))
    }

    #[ombrel::instrument(err, ret(Display))]
    fn try_fetch(&self, x: u32) -> Pin<Box<dyn Future<Output = Result<u32, String>> + Send + '_>> {
        async fn inner(_self: &Store, x: u32) -> Result<u32, String> {
            if x > 0 { Ok(_self.n + x) } else { Err("zero".to_owned()) }
        }
        Box::pin(inner(self, x))
    }
}

/// An async block, returned as it is.
#[ombrel::instrument]
pub fn plain(a: u32) -> impl Future<Output = u32> {
    async move { a + 1 }
}

/// An async block without `move`, with an attribute of its own.
#[ombrel::instrument(level = "debug", ret)]
pub fn no_move(a: &'static str) -> impl Future<Output = usize> {
    #[allow(unused_variables)]
    async {
        let unused = 1;
        a.len()
    }
}

/// A boxed async block after `let` statements.
#[ombrel::instrument(err)]
pub fn boxed(name: String) -> Pin<Box<dyn Future<Output = Result<String, String>> + Send>> {
    let upper = name.to_uppercase();
    std::boxed::Box::pin(async move { if upper.is_empty() { Err(upper) } else { Ok(upper) } })
}

/// A future built and dropped: the statement keeps its `;`.
#[ombrel::instrument]
#[allow(unused_must_use)]
pub fn dropped(a: u32) {
    async move {
        let _ = a;
    };
}

/// Builds every future and drops or runs it.
pub fn run() {
    let store = Store { n: 1 };
    drop(store.fetch(2));
    drop(store.try_fetch(2));
    drop(plain(1));
    drop(no_move("x"));
    drop(boxed(String::new()));
    dropped(3);
}
