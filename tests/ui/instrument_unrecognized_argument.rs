// An unrecognised argument is reported as a deprecation warning where it was written; the
// function is still instrumented and compiles.
use ombrel::instrument;

#[instrument(level = "debug", unknown_thing)]
fn still_instrumented(a: u8) -> u8 {
    a
}

fn main() {
    let _ = still_instrumented(1);
}
