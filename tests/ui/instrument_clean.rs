// editions: 2021 2024
//! Instrumented functions of every shape compile without a warning in a `no_std` crate under
//! strict lints.
#![no_std]
#![deny(warnings, missing_docs, unused_qualifications, unused_results)]
#![forbid(unsafe_code)]

extern crate std;

use core::future::Future;
use ombrel::instrument;
use ombrel::Level;
use std::boxed::Box;
use std::string::String;
use std::vec::Vec;

/// A failure.
#[derive(Debug)]
pub struct Failure;

impl core::fmt::Display for Failure {
    fn fmt(&self, f: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
        f.write_str("failure")
    }
}

/// Nothing returned.
#[instrument]
pub fn unit() {}

/// Returns a value, with every option.
#[instrument(level = "debug", name = "named", target = "t", skip(b), fields(len = a.len(), extra = 1), ret)]
pub fn options(a: String, b: u8) -> usize {
    let _ = b;
    a.len()
}

/// Early returns and `?` under `err` and `ret`.
#[instrument(err, ret(Display))]
pub fn fallible(fail: bool) -> Result<u8, Failure> {
    if fail {
        return Err(Failure);
    }
    let v: Result<u8, Failure> = Ok(1);
    Ok(v?)
}

/// `err` alone, with a unit value.
#[instrument(err(Debug))]
pub fn unit_result() -> Result<(), Failure> {
    Ok(())
}

/// `impl Trait` in return position.
#[instrument(skip_all)]
pub fn iter(v: Vec<u8>) -> impl Iterator<Item = u8> {
    v.into_iter()
}

/// Diverges.
#[instrument]
pub fn never() -> ! {
    loop {}
}

/// A type with methods.
#[derive(Debug)]
pub struct Thing(u8);

impl Thing {
    /// By reference.
    #[instrument]
    pub fn get(&self) -> u8 {
        self.0
    }

    /// Associated, with patterns.
    #[instrument]
    pub fn make((a, _): (u8, u8), &b: &u8) -> Self {
        Thing(a + b)
    }

    /// Asynchronous, with every event.
    #[instrument(err, ret, follows_from = [ombrel::Span::current().id()])]
    pub async fn fetch(&mut self) -> Result<u8, Failure> {
        self.0 += 1;
        Ok(self.0)
    }
}

/// Asynchronous without events.
#[instrument(parent = None)]
pub async fn plain_async(x: &str) -> usize {
    x.len()
}

/// `ret` on a function that returns nothing, sync and async.
#[instrument(ret, err)]
pub fn unit_events(v: &mut Vec<u8>) -> Result<(), Failure> {
    v.push(1);
    Ok(())
}

/// `ret` on an asynchronous function that returns nothing.
#[instrument(ret, level = Level::TRACE)]
pub async fn unit_async(v: &mut Vec<u8>) {
    v.push(1)
}

/// Returns a future of its own.
#[instrument]
pub async fn returns_future(n: u8) -> impl Future<Output = u8> {
    async move { n }
}

/// Lifetimes, a raw identifier and an ABI.
#[instrument(fields(r#type = r#in))]
pub extern "C" fn r#type<'a>(r#in: u8, _unused: &'a u8) -> u8 {
    r#in
}

/// Borrowed arguments in an asynchronous function.
#[instrument(skip(b))]
pub async fn borrowed<'a>(a: &'a str, b: &str) -> &'a str {
    let _ = b;
    a
}

/// A body with an inner attribute and an early return.
#[instrument]
pub fn inner_attribute(a: u8) -> u8 {
    #![allow(clippy::needless_return)]
    if a > 1 {
        return 2;
    }
    a
}

/// A trait with an instrumented default method.
pub trait Greet: core::fmt::Debug {
    /// Says hello.
    #[instrument]
    fn greet(&self) -> u8 {
        1
    }

    /// Consumes a box.
    #[instrument(skip(self))]
    fn boxed(self: Box<Self>) -> u8 {
        2
    }
}

impl Greet for Thing {}

/// Generic.
#[instrument]
pub fn generic<T: core::fmt::Debug, const N: usize>(t: [T; N]) -> usize
where
    T: Clone,
{
    t.len()
}

fn main() {
    unit();
    let _ = options(String::new(), 1);
    let _ = fallible(false);
    let _ = unit_result();
    let _ = iter(Vec::new()).count();
    let mut t = Thing::make((1, 2), &3);
    let _ = t.get();
    let _ = ombrel::test_support::block_on(t.fetch());
    let _ = ombrel::test_support::block_on(plain_async("x"));
    let _ = generic([1, 2]);
    let mut v = Vec::new();
    let _ = unit_events(&mut v);
    ombrel::test_support::block_on(unit_async(&mut v));
    let _ = ombrel::test_support::block_on(ombrel::test_support::block_on(returns_future(1)));
    let _ = r#type(1, &2);
    let _ = ombrel::test_support::block_on(borrowed("a", "b"));
    let _ = inner_attribute(1);
    let _ = t.greet();
    let _ = Box::new(Thing(1)).boxed();
    if t.get() == 0 {
        never();
    }
}
