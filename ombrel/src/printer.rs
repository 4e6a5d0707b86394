//! A subscriber that prints spans and events as an indented tree.
//!
//! ```text
//! > compute {n=3}
//!   INFO demo: starting step=1
//!   > inner
//!   < inner
//! < compute
//! ```
//!
//! Each entry into a span prints `>` (with the span's fields the first time) and each exit `<`, indented by
//! the number of spans entered; events print their level, target, message and fields.

use crate::dispatch::{self, Dispatch, DispatchGuard, IdSource, Subscriber};
use crate::field::Field;
use crate::recorder::Record;
use crate::{Id, Level};
use std::collections::HashMap;
use std::io::Write;
use std::sync::{Arc, Mutex, PoisonError};

struct State {
    out: Box<dyn Write + Send>,
    names: HashMap<Id, (String, Vec<Field>)>,
    depth: usize,
}

struct Printer {
    max_level: Level,
    ids: IdSource,
    state: Mutex<State>,
}

/// The message first, then the other fields.
fn fields_text(fields: &[Field]) -> String {
    let message = fields
        .iter()
        .filter(|f| f.name == "message")
        .map(|f| f.value.clone());
    let others = fields
        .iter()
        .filter(|f| f.name != "message")
        .map(ToString::to_string);
    message.chain(others).collect::<Vec<_>>().join(" ")
}

impl State {
    fn line(&mut self, text: &str) {
        let indent = "  ".repeat(self.depth);
        // Printing is best effort: a closed stderr must not disturb the program.
        let _ = writeln!(self.out, "{indent}{text}");
    }

    fn name(&self, id: Id) -> String {
        self.names
            .get(&id)
            .map_or_else(|| id.to_string(), |(name, _)| name.clone())
    }
}

impl Subscriber for Printer {
    fn max_level(&self) -> Level {
        self.max_level
    }

    fn new_id(&self) -> Id {
        self.ids.next()
    }

    fn record(&self, record: Record) {
        let mut state = self.state.lock().unwrap_or_else(PoisonError::into_inner);
        match record {
            Record::NewSpan(span) => {
                state.names.insert(span.id, (span.name, span.fields));
            }
            Record::Enter(id) => {
                // Fields show on the first entry only; a future re-enters on every poll.
                let (name, fields) = match state.names.get_mut(&id) {
                    Some((name, fields)) => (name.clone(), core::mem::take(fields)),
                    None => (id.to_string(), Vec::new()),
                };
                let text = if fields.is_empty() {
                    format!("> {name}")
                } else {
                    format!("> {name} {{{}}}", fields_text(&fields))
                };
                state.line(&text);
                state.depth += 1;
            }
            Record::Exit(id) => {
                state.depth = state.depth.saturating_sub(1);
                let text = format!("< {}", state.name(id));
                state.line(&text);
            }
            Record::FollowsFrom { span, cause } => {
                let text = format!("{} follows from {}", state.name(span), state.name(cause));
                state.line(&text);
            }
            Record::Event(event) => {
                let text = format!(
                    "{} {}: {}",
                    event.level,
                    event.target,
                    fields_text(&event.fields)
                );
                state.line(&text);
            }
        }
    }
}

/// Prints the spans and events of the current thread, up to `max_level`, to stderr until
/// the guard drops.
pub fn install(max_level: Level) -> DispatchGuard {
    install_to(max_level, Box::new(std::io::stderr()))
}

/// Like [`install`], writing to `out`.
pub fn install_to(max_level: Level, out: Box<dyn Write + Send>) -> DispatchGuard {
    let printer = Printer {
        max_level,
        ids: IdSource::new(),
        state: Mutex::new(State {
            out,
            names: HashMap::new(),
            depth: 0,
        }),
    };
    dispatch::install(Dispatch::new(Arc::new(printer)))
}
