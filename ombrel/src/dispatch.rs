//! The subscriber of the current thread and the stack of entered spans.

use crate::field::Field;
use crate::recorder::{EventRecord, Record, SpanRecord};
use crate::{Id, Level, Span, SpanInner};
use core::cell::RefCell;
use core::marker::PhantomData;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::Arc;

/// What receives the records of a thread: the recorder or the printer.
pub(crate) trait Subscriber: Send + Sync {
    /// The most verbose level that is enabled.
    fn max_level(&self) -> Level;
    /// A fresh span id.
    fn new_id(&self) -> Id;
    /// Receives one record.
    fn record(&self, record: Record);
}

/// Hands out a subscriber's span ids: 1, 2, 3, ...
pub(crate) struct IdSource(AtomicU64);

impl IdSource {
    pub(crate) fn new() -> IdSource {
        IdSource(AtomicU64::new(1))
    }

    pub(crate) fn next(&self) -> Id {
        let n = self.0.fetch_add(1, Ordering::Relaxed);
        Id::from_u64(n).unwrap_or_else(|| unreachable!("span ids start at 1"))
    }
}

#[derive(Clone)]
pub(crate) struct Dispatch(Arc<dyn Subscriber>);

impl Dispatch {
    pub(crate) fn new(subscriber: Arc<dyn Subscriber>) -> Dispatch {
        Dispatch(subscriber)
    }

    pub(crate) fn record(&self, record: Record) {
        self.0.record(record);
    }

    fn same(&self, other: &Dispatch) -> bool {
        Arc::ptr_eq(&self.0, &other.0)
    }
}

thread_local! {
    static CURRENT: RefCell<Option<Dispatch>> = const { RefCell::new(None) };
    static ENTERED: RefCell<Vec<Span>> = const { RefCell::new(Vec::new()) };
}

fn current() -> Option<Dispatch> {
    CURRENT.with(|c| c.borrow().clone())
}

/// Installs `dispatch` on this thread until the guard drops; the previous one comes back then.
pub(crate) fn install(dispatch: Dispatch) -> DispatchGuard {
    let previous = CURRENT.with(|c| c.borrow_mut().replace(dispatch));
    DispatchGuard {
        previous,
        _not_send: PhantomData,
    }
}

/// Keeps a subscriber installed on the thread; dropping it restores the previous one.
#[must_use = "the subscriber is uninstalled as soon as the guard drops"]
pub struct DispatchGuard {
    previous: Option<Dispatch>,
    _not_send: PhantomData<*mut ()>,
}

impl Drop for DispatchGuard {
    fn drop(&mut self) {
        let previous = self.previous.take();
        CURRENT.with(|c| *c.borrow_mut() = previous);
    }
}

impl core::fmt::Debug for DispatchGuard {
    fn fmt(&self, f: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
        f.write_str("DispatchGuard")
    }
}

pub(crate) fn push_entered(span: Span) {
    ENTERED.with(|e| e.borrow_mut().push(span));
}

pub(crate) fn pop_entered(id: Id) {
    ENTERED.with(|e| {
        let mut entered = e.borrow_mut();
        if let Some(at) = entered.iter().rposition(|s| s.id() == Some(id)) {
            entered.remove(at);
        }
    });
}

pub(crate) fn current_span() -> Option<Span> {
    ENTERED.with(|e| e.borrow().last().cloned())
}

/// The innermost entered span that belongs to `dispatch`.
fn current_id_of(dispatch: &Dispatch) -> Option<Id> {
    ENTERED.with(|e| {
        e.borrow().iter().rev().find_map(|s| match &s.inner {
            Some(inner) if inner.dispatch.same(dispatch) => Some(inner.id),
            _ => None,
        })
    })
}

/// True when a subscriber is installed on the thread and `level` is at most as verbose as
/// its maximum level.
pub fn enabled(level: Level) -> bool {
    CURRENT.with(|c| {
        c.borrow()
            .as_ref()
            .is_some_and(|d| level <= d.0.max_level())
    })
}

/// The parent a new span gets.
pub enum Parent {
    /// The current span of the thread, if any.
    Contextual,
    /// The given one; `None` makes a root span.
    Explicit(Option<Id>),
}

/// Makes a span, unless no subscriber is installed or `level` is disabled.
pub fn new_span(
    level: Level,
    target: String,
    name: String,
    parent: Parent,
    fields: Vec<Field>,
) -> Span {
    let Some(dispatch) = current() else {
        return Span::none();
    };
    if level > dispatch.0.max_level() {
        return Span::none();
    }
    let id = dispatch.0.new_id();
    let parent = match parent {
        Parent::Contextual => current_id_of(&dispatch),
        Parent::Explicit(parent) => parent,
    };
    dispatch.record(Record::NewSpan(SpanRecord {
        id,
        name,
        target,
        level,
        parent,
        fields,
    }));
    Span {
        inner: Some(SpanInner { id, dispatch }),
    }
}

/// Records an event, unless no subscriber is installed or `level` is disabled.
pub fn new_event(level: Level, target: String, fields: Vec<Field>) {
    let Some(dispatch) = current() else {
        return;
    };
    if level > dispatch.0.max_level() {
        return;
    }
    let span = current_id_of(&dispatch);
    dispatch.record(Record::Event(EventRecord {
        target,
        level,
        fields,
        span,
    }));
}
