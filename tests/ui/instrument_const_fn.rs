// A `const fn` cannot be instrumented: the error stands at the attribute.
use ombrel::instrument;

#[instrument]
const fn answer() -> u8 {
    42
}

fn main() {}
