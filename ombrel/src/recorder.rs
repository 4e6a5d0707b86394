//! A subscriber that keeps every record, for tests to read back.
//!
//! The recorder is installed on the current thread only, so tests running in parallel do
//! not see each other's spans. Span ids count from 1 in each recorder.
//!
//! ```
//! use ombrel::{span, Level};
//!
//! let records = ombrel::recorder::capture_at(Level::INFO, || {
//!     let _ = span!(Level::DEBUG, "hidden");
//!     let _ = span!(Level::INFO, "shown", n = 1);
//! });
//! assert_eq!(records.spans().count(), 1);
//! assert_eq!(records.span("shown").field("n").unwrap().value, "1");
//! ```

use crate::dispatch::{self, Dispatch, DispatchGuard, IdSource, Subscriber};
pub use crate::field::{Field, ValueKind};
use crate::{Id, Level};
use core::fmt;
use std::sync::{Arc, Mutex, PoisonError};

/// One thing that happened, in the order it happened.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Record {
    /// A span was made.
    NewSpan(SpanRecord),
    /// A span was entered.
    Enter(Id),
    /// A span was exited.
    Exit(Id),
    /// `span` follows from `cause`.
    FollowsFrom {
        /// The span that was caused.
        span: Id,
        /// Its cause.
        cause: Id,
    },
    /// An event happened.
    Event(EventRecord),
}

/// A span as it was made.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct SpanRecord {
    /// The span's id in this recorder.
    pub id: Id,
    /// The span's name.
    pub name: String,
    /// The span's target.
    pub target: String,
    /// The span's level.
    pub level: Level,
    /// The explicit parent, or else the span current when it was made; `None` for a root.
    pub parent: Option<Id>,
    /// The fields, in the order written.
    pub fields: Vec<Field>,
}

/// An event as it happened.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct EventRecord {
    /// The event's target.
    pub target: String,
    /// The event's level.
    pub level: Level,
    /// The fields, in the order written.
    pub fields: Vec<Field>,
    /// The span that was current, if any.
    pub span: Option<Id>,
}

fn find_field<'a>(fields: &'a [Field], name: &str) -> Option<&'a Field> {
    fields.iter().find(|f| f.name == name)
}

impl SpanRecord {
    /// The first field called `name`.
    pub fn field(&self, name: &str) -> Option<&Field> {
        find_field(&self.fields, name)
    }

    /// The fields' names, in order.
    pub fn field_names(&self) -> Vec<&str> {
        self.fields.iter().map(|f| f.name.as_str()).collect()
    }
}

impl EventRecord {
    /// The first field called `name`.
    pub fn field(&self, name: &str) -> Option<&Field> {
        find_field(&self.fields, name)
    }
}

fn write_fields(f: &mut fmt::Formatter<'_>, fields: &[Field]) -> fmt::Result {
    f.write_str("{")?;
    for (i, field) in fields.iter().enumerate() {
        if i > 0 {
            f.write_str(", ")?;
        }
        write!(f, "{field}")?;
    }
    f.write_str("}")
}

fn write_id(f: &mut fmt::Formatter<'_>, id: Option<Id>) -> fmt::Result {
    match id {
        Some(id) => write!(f, "{id}"),
        None => f.write_str("none"),
    }
}

/// One line of [`Records::render`]:
///
/// ```text
/// span #1 "f" target=my_crate level=INFO parent=none {a=1, b=?"x", c=%x, d=<empty>}
/// enter #1
/// follows #2 <- #1
/// event target=my_crate level=ERROR in=#1 {error=%boom}
/// exit #1
/// ```
impl fmt::Display for Record {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Record::NewSpan(s) => {
                write!(
                    f,
                    "span {} {:?} target={} level={} parent=",
                    s.id, s.name, s.target, s.level
                )?;
                write_id(f, s.parent)?;
                f.write_str(" ")?;
                write_fields(f, &s.fields)
            }
            Record::Enter(id) => write!(f, "enter {id}"),
            Record::Exit(id) => write!(f, "exit {id}"),
            Record::FollowsFrom { span, cause } => write!(f, "follows {span} <- {cause}"),
            Record::Event(e) => {
                write!(f, "event target={} level={} in=", e.target, e.level)?;
                write_id(f, e.span)?;
                f.write_str(" ")?;
                write_fields(f, &e.fields)
            }
        }
    }
}

/// Everything a recorder saw, in order.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct Records(pub Vec<Record>);

impl Records {
    /// All records.
    pub fn all(&self) -> &[Record] {
        &self.0
    }

    /// The spans made, in order.
    pub fn spans(&self) -> impl Iterator<Item = &SpanRecord> {
        self.0.iter().filter_map(|r| match r {
            Record::NewSpan(s) => Some(s),
            _ => None,
        })
    }

    /// The events, in order.
    pub fn events(&self) -> impl Iterator<Item = &EventRecord> {
        self.0.iter().filter_map(|r| match r {
            Record::Event(e) => Some(e),
            _ => None,
        })
    }

    /// The one span called `name`; panics, showing every record, when there is none or
    /// more than one.
    pub fn span(&self, name: &str) -> &SpanRecord {
        let mut found = self.spans().filter(|s| s.name == name);
        match (found.next(), found.next()) {
            (Some(span), None) => span,
            (None, _) => panic!("no span named {name:?} in:\n{}", self.render()),
            (Some(_), Some(_)) => {
                panic!("more than one span named {name:?} in:\n{}", self.render())
            }
        }
    }

    /// The span with the given id.
    pub fn span_by_id(&self, id: Id) -> Option<&SpanRecord> {
        self.spans().find(|s| s.id == id)
    }

    /// One line per record (see [`Record`]'s `Display`), each ending in a newline.
    pub fn render(&self) -> String {
        let mut out = String::new();
        for record in &self.0 {
            out.push_str(&record.to_string());
            out.push('\n');
        }
        out
    }

    /// Compares [`Records::render`] with `expected`, written as an indented raw string:
    /// blank lines are dropped and every line is trimmed. Panics with both texts on a
    /// mismatch.
    #[track_caller]
    pub fn assert_render(&self, expected: &str) {
        let expected: Vec<&str> = expected
            .lines()
            .map(str::trim)
            .filter(|l| !l.is_empty())
            .collect();
        let actual = self.render();
        let actual_lines: Vec<&str> = actual.lines().collect();
        if expected != actual_lines {
            panic!(
                "records differ\n--- expected\n{}\n--- actual\n{}",
                expected.join("\n"),
                actual
            );
        }
    }
}

impl fmt::Display for Records {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.render())
    }
}

struct Recorder {
    max_level: Level,
    ids: IdSource,
    records: Mutex<Vec<Record>>,
}

impl Subscriber for Recorder {
    fn max_level(&self) -> Level {
        self.max_level
    }

    fn new_id(&self) -> Id {
        self.ids.next()
    }

    fn record(&self, record: Record) {
        self.records
            .lock()
            .unwrap_or_else(PoisonError::into_inner)
            .push(record);
    }
}

/// A recorder installed on the current thread; dropping it uninstalls it.
#[must_use = "the recorder is uninstalled as soon as the guard drops"]
pub struct RecorderGuard {
    recorder: Arc<Recorder>,
    _installed: DispatchGuard,
}

impl RecorderGuard {
    /// A copy of what was recorded so far.
    pub fn records(&self) -> Records {
        Records(
            self.recorder
                .records
                .lock()
                .unwrap_or_else(PoisonError::into_inner)
                .clone(),
        )
    }
}

impl fmt::Debug for RecorderGuard {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("RecorderGuard")
    }
}

/// Installs a recorder on the current thread that enables every level up to `max_level`.
/// Spans made under it keep recording into it wherever they go.
pub fn install(max_level: Level) -> RecorderGuard {
    let recorder = Arc::new(Recorder {
        max_level,
        ids: IdSource::new(),
        records: Mutex::new(Vec::new()),
    });
    let installed = dispatch::install(Dispatch::new(recorder.clone()));
    RecorderGuard {
        recorder,
        _installed: installed,
    }
}

/// Runs `f` with a recorder that enables every level, and returns what it recorded.
pub fn capture(f: impl FnOnce()) -> Records {
    capture_at(Level::TRACE, f)
}

/// Runs `f` with a recorder that enables the levels up to `max_level`, and returns what it
/// recorded.
pub fn capture_at(max_level: Level, f: impl FnOnce()) -> Records {
    let guard = install(max_level);
    f();
    guard.records()
}
