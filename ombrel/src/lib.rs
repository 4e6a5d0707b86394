//! Spans and events.
