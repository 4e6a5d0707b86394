// Malformed argument lists: only the error is emitted, at the offending tokens; the
// annotated function disappears.
use ombrel::instrument;

#[instrument(level = "info", level = "debug")]
fn repeated_level() {}

#[instrument(level = "loud")]
fn unknown_level() {}

#[instrument(skip(a), skip_all)]
fn skip_and_skip_all(a: u8) {}

#[instrument(name = 1)]
fn bad_name() {}

#[instrument(err(Verbose))]
fn bad_err_mode() -> Result<(), ()> {
    Ok(())
}

fn main() {}
