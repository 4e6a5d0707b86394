// Skipping a name that no parameter binds: the error stands at that name, and the rest of
// the function is emitted (its callers and its body type-check as usual).
use ombrel::instrument;

#[instrument(skip(b))]
fn skips_nothing(a: u8) -> u8 {
    a
}

#[instrument(skip(self))]
fn no_receiver(_: u8) {}

fn main() {
    let _ = skips_nothing(1);
    no_receiver(2);
}
