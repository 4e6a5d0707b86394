// Items that are no function with a body: the speculative reading's error, nothing else.
use ombrel::instrument;

#[instrument]
struct NotAFunction;

trait Declares {
    #[instrument]
    fn declared(&self);
}

#[instrument]
fn missing_body();

fn main() {}
