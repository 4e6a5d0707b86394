// Values that a field cannot record: by value without `Value`, `?` without `Debug`, `%` without `Display`.
use ombrel::{event, span, Level};

struct Opaque;

fn main() {
    let opaque = Opaque;
    let _by_value = span!(Level::INFO, "s", value = opaque);
    event!(Level::INFO, debug = ?Opaque, display = %Opaque);
}
