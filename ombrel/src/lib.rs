//! Spans and events.
//!
//! A small instrumentation library: [`span!`] makes a [`Span`], a named unit of work with a
//! level, a target, a parent and fields; [`Span::enter`] makes it the current span of the
//! thread until its guard drops; [`event!`] records something that happened, inside the
//! current span. The attribute [`instrument`] wraps a function in a span.
//!
//! Nothing is recorded unless a subscriber is installed on the thread: with none, every
//! level is disabled, [`level_enabled!`] is false, [`span!`] returns a disabled span without
//! evaluating its fields, and [`event!`] does nothing. Tests install a [`recorder`] and read
//! back what happened; the [`printer`] writes spans and events to stderr.
//!
//! ```
//! use ombrel::{event, span, Level};
//!
//! let records = ombrel::recorder::capture(|| {
//!     let n = 3;
//!     let span = span!(Level::INFO, "work", n, label = ?"x");
//!     let _guard = span.enter();
//!     event!(Level::WARN, done = true);
//! });
//! records.assert_render(r#"
//!     span #1 "work" target=rust_out level=INFO parent=none {n=3, label=?"x"}
//!     enter #1
//!     event target=rust_out level=WARN in=#1 {done=true}
//!     exit #1
//! "#);
//! ```

#![warn(missing_docs)]

use core::fmt;
use core::future::Future;
use core::marker::PhantomData;
use core::num::NonZeroU64;
use core::pin::Pin;
use core::task::{Context, Poll};

mod dispatch;
pub mod field;
mod macros;
pub mod printer;
pub mod recorder;
pub mod test_support;

pub use ombrel_macros::instrument;

use recorder::Record;

/// The importance of a span or an event.
///
/// Levels are ordered by verbosity: `TRACE > DEBUG > INFO > WARN > ERROR`. A subscriber with
/// a maximum level enables every level that is at most as verbose as it.
#[derive(Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Level(u8);

impl Level {
    /// Very low priority, often very verbose information.
    pub const TRACE: Level = Level(5);
    /// Lower priority information.
    pub const DEBUG: Level = Level(4);
    /// Useful information.
    pub const INFO: Level = Level(3);
    /// Hazardous situations.
    pub const WARN: Level = Level(2);
    /// Very serious errors.
    pub const ERROR: Level = Level(1);

    /// The level's name in capitals: `"TRACE"` … `"ERROR"`.
    pub fn as_str(self) -> &'static str {
        match self.0 {
            5 => "TRACE",
            4 => "DEBUG",
            3 => "INFO",
            2 => "WARN",
            _ => "ERROR",
        }
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.as_str())
    }
}

impl fmt::Debug for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(self.as_str())
    }
}

/// The identity of a span within the subscriber that recorded it.
#[derive(Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Id(NonZeroU64);

impl Id {
    /// The id with the given number; `None` for zero.
    pub fn from_u64(n: u64) -> Option<Id> {
        NonZeroU64::new(n).map(Id)
    }

    /// The id's number.
    pub fn into_u64(self) -> u64 {
        self.0.get()
    }
}

/// `#n`.
impl fmt::Display for Id {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "#{}", self.0)
    }
}

impl fmt::Debug for Id {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "#{}", self.0)
    }
}

impl From<&Span> for Option<Id> {
    fn from(span: &Span) -> Option<Id> {
        span.id()
    }
}

impl From<Span> for Option<Id> {
    fn from(span: Span) -> Option<Id> {
        span.id()
    }
}

impl From<&Id> for Option<Id> {
    fn from(id: &Id) -> Option<Id> {
        Some(*id)
    }
}

/// A unit of work. A disabled span (made while its level was disabled, or by
/// [`Span::none`]) accepts every operation and records nothing.
#[derive(Clone)]
pub struct Span {
    inner: Option<SpanInner>,
}

#[derive(Clone)]
struct SpanInner {
    id: Id,
    dispatch: dispatch::Dispatch,
}

impl Span {
    /// A disabled span.
    pub fn none() -> Span {
        Span { inner: None }
    }

    /// The span that the thread is in: the most recently entered span whose guard is alive,
    /// or a disabled span.
    pub fn current() -> Span {
        dispatch::current_span().unwrap_or_else(Span::none)
    }

    /// The span's id; `None` for a disabled span.
    pub fn id(&self) -> Option<Id> {
        self.inner.as_ref().map(|inner| inner.id)
    }

    /// True for a disabled span.
    pub fn is_disabled(&self) -> bool {
        self.inner.is_none()
    }

    /// Makes this the current span of the thread until the returned guard drops.
    pub fn enter(&self) -> Entered<'_> {
        if let Some(inner) = &self.inner {
            dispatch::push_entered(self.clone());
            inner.dispatch.record(Record::Enter(inner.id));
        }
        Entered {
            span: self,
            _not_send: PhantomData,
        }
    }

    /// Runs `f` inside the span.
    pub fn in_scope<R>(&self, f: impl FnOnce() -> R) -> R {
        let _guard = self.enter();
        f()
    }

    /// Records that this span was caused by `cause`: a span, a span's id, or an optional id.
    /// Nothing is recorded when either side is disabled or absent.
    pub fn follows_from(&self, cause: impl Into<Option<Id>>) -> &Self {
        if let (Some(inner), Some(cause)) = (&self.inner, cause.into()) {
            inner.dispatch.record(Record::FollowsFrom {
                span: inner.id,
                cause,
            });
        }
        self
    }
}

impl fmt::Debug for Span {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.id() {
            Some(id) => write!(f, "Span({id})"),
            None => f.write_str("Span(disabled)"),
        }
    }
}

/// The guard of an entered span: the span is exited when it drops.
#[must_use = "the span is exited as soon as the guard drops"]
pub struct Entered<'a> {
    span: &'a Span,
    _not_send: PhantomData<*mut ()>,
}

impl Drop for Entered<'_> {
    fn drop(&mut self) {
        if let Some(inner) = &self.span.inner {
            dispatch::pop_entered(inner.id);
            inner.dispatch.record(Record::Exit(inner.id));
        }
    }
}

impl fmt::Debug for Entered<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Entered({:?})", self.span)
    }
}

/// Attaches a span to a future: the span is entered on every poll and exited after it.
pub trait Instrument: Sized {
    /// Wraps `self` so that each of its polls runs inside `span`.
    fn instrument(self, span: Span) -> Instrumented<Self> {
        Instrumented {
            inner: Box::pin(self),
            span,
        }
    }
}

impl<T: Sized> Instrument for T {}

/// A future that runs inside a span; made by [`Instrument::instrument`].
#[must_use = "futures do nothing unless polled"]
pub struct Instrumented<F> {
    inner: Pin<Box<F>>,
    span: Span,
}

impl<F> Instrumented<F> {
    /// The attached span.
    pub fn span(&self) -> &Span {
        &self.span
    }
}

impl<F: Future> Future for Instrumented<F> {
    type Output = F::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        let this = self.get_mut();
        let _guard = this.span.enter();
        this.inner.as_mut().poll(cx)
    }
}

impl<F> fmt::Debug for Instrumented<F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Instrumented({:?})", self.span)
    }
}

/// What the macros expand to. Not a stable interface.
#[doc(hidden)]
pub mod __private {
    pub use crate::dispatch::{enabled, new_event, new_span, Parent};
    use crate::field::{DebugValue, DisplayValue, Field, Value};
    use core::fmt;

    /// No bridge to a text logger exists: the log branch is never taken.
    pub fn log_enabled(_level: crate::Level) -> bool {
        false
    }

    pub fn text<S: AsRef<str> + ?Sized>(s: &S) -> String {
        s.as_ref().to_owned()
    }

    fn unraw(segment: &str) -> &str {
        segment.strip_prefix("r#").unwrap_or(segment)
    }

    /// The name of a dotted field `a.b.c`, written as its segments' texts.
    pub fn dotted_name(segments: &[&str]) -> String {
        let mut name = String::new();
        for (i, segment) in segments.iter().enumerate() {
            if i > 0 {
                name.push('.');
            }
            name.push_str(unraw(segment));
        }
        name
    }

    pub fn fields<const N: usize>(fields: [Field; N]) -> Vec<Field> {
        Vec::from(fields)
    }

    pub fn field<V: Value + ?Sized>(name: String, value: &V) -> Field {
        Field::new(name, value)
    }

    pub fn debug_field<V: fmt::Debug + ?Sized>(name: String, value: &V) -> Field {
        Field::new(name, &DebugValue(value))
    }

    pub fn display_field<V: fmt::Display + ?Sized>(name: String, value: &V) -> Field {
        Field::new(name, &DisplayValue(value))
    }
}
