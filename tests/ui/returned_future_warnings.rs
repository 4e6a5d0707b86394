// An unrecognised argument warns once wherever the function is rebuilt: in the outer body
// for a returned async block, inside the inner function for a boxed inner `async fn`.
use std::future::Future;
use std::pin::Pin;

#[ombrel::instrument(bogus)]
fn returns_block(a: u32) -> impl Future<Output = u32> {
    async move { a }
}

#[ombrel::instrument(level = "info", 7)]
fn returns_inner(a: u32) -> Pin<Box<dyn Future<Output = u32>>> {
    async fn inner(a: u32) -> u32 {
        a
    }
    Box::pin(inner(a))
}

fn main() {
    drop(returns_block(1));
    drop(returns_inner(2));
}
