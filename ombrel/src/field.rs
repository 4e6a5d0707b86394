//! Field values: how a value is handed to a span or an event.
//!
//! A field written `name = value` hands its value over through [`Value`]; `?value` and
//! [`debug`] wrap it for its `Debug` form, `%value` and [`display`] for its `Display` form,
//! and [`Empty`] declares a field without a value.

use core::fmt;
use core::num::{
    NonZeroI128, NonZeroI16, NonZeroI32, NonZeroI64, NonZeroI8, NonZeroIsize, NonZeroU128,
    NonZeroU16, NonZeroU32, NonZeroU64, NonZeroU8, NonZeroUsize, Wrapping,
};

/// How a field's value was handed over.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum ValueKind {
    /// `name = value`: a [`Value`] recorded as it is.
    ByValue,
    /// `name = ?value` or `name = field::debug(value)`: recorded through `Debug`.
    Debug,
    /// `name = %value` or `name = field::display(value)`: recorded through `Display`.
    Display,
    /// `name = field::Empty`: a declared field without a value.
    Empty,
}

/// A value that a field can record as it is.
///
/// Implemented for `bool`, `char`, `str`, `String`, every integer and float type, the
/// `NonZero*` types, `Wrapping<T>`, `Option<T>` of a value, `fmt::Arguments`, references to
/// any of these, and the wrappers [`DebugValue`], [`DisplayValue`] and [`Empty`].
pub trait Value {
    /// The way the value is handed over and its text.
    fn record(&self) -> (ValueKind, String);
}

impl<T: Value + ?Sized> Value for &T {
    fn record(&self) -> (ValueKind, String) {
        (**self).record()
    }
}

impl<T: Value + ?Sized> Value for &mut T {
    fn record(&self) -> (ValueKind, String) {
        (**self).record()
    }
}

impl<T: Value + ?Sized> Value for Box<T> {
    fn record(&self) -> (ValueKind, String) {
        (**self).record()
    }
}

impl Value for str {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::ByValue, self.to_owned())
    }
}

impl Value for String {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::ByValue, self.clone())
    }
}

impl Value for fmt::Arguments<'_> {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::ByValue, self.to_string())
    }
}

macro_rules! display_values {
    ($($t:ty),* $(,)?) => {$(
        impl Value for $t {
            fn record(&self) -> (ValueKind, String) {
                (ValueKind::ByValue, self.to_string())
            }
        }
    )*};
}

display_values!(
    bool,
    char,
    u8,
    i8,
    u16,
    i16,
    u32,
    i32,
    u64,
    i64,
    u128,
    i128,
    usize,
    isize,
    NonZeroU8,
    NonZeroI8,
    NonZeroU16,
    NonZeroI16,
    NonZeroU32,
    NonZeroI32,
    NonZeroU64,
    NonZeroI64,
    NonZeroU128,
    NonZeroI128,
    NonZeroUsize,
    NonZeroIsize,
);

impl Value for f32 {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::ByValue, format!("{self:?}"))
    }
}

impl Value for f64 {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::ByValue, format!("{self:?}"))
    }
}

impl<T: fmt::Debug> Value for Wrapping<T> {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::ByValue, format!("{:?}", self.0))
    }
}

/// `Some(v)` records `v`; `None` records an empty field.
impl<T: Value> Value for Option<T> {
    fn record(&self) -> (ValueKind, String) {
        match self {
            Some(v) => v.record(),
            None => Empty.record(),
        }
    }
}

/// A value recorded through its `Debug` form; made by [`debug`] and by `?value`.
#[derive(Clone, Copy)]
pub struct DebugValue<T>(pub T);

impl<T: fmt::Debug> Value for DebugValue<T> {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::Debug, format!("{:?}", self.0))
    }
}

impl<T: fmt::Debug> fmt::Debug for DebugValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

/// A value recorded through its `Display` form; made by [`display`] and by `%value`.
#[derive(Clone, Copy)]
pub struct DisplayValue<T>(pub T);

impl<T: fmt::Display> Value for DisplayValue<T> {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::Display, self.0.to_string())
    }
}

impl<T: fmt::Display> fmt::Debug for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

/// Wraps a value so that it is recorded through `Debug`.
pub fn debug<T: fmt::Debug>(value: T) -> DebugValue<T> {
    DebugValue(value)
}

/// Wraps a value so that it is recorded through `Display`.
pub fn display<T: fmt::Display>(value: T) -> DisplayValue<T> {
    DisplayValue(value)
}

/// The value of a field that is declared without a value.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Empty;

impl Value for Empty {
    fn record(&self) -> (ValueKind, String) {
        (ValueKind::Empty, String::new())
    }
}

/// One recorded field: its name, its value's text and how the value was handed over.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Field {
    /// The field's name; a dotted name reads `a.b.c`, a raw identifier loses its `r#`.
    pub name: String,
    /// The value's text: `Display` for strings and numbers (`Debug` for floats), `Debug`
    /// or `Display` as asked for the wrappers, empty for [`Empty`].
    pub value: String,
    /// How the value was handed over.
    pub kind: ValueKind,
}

impl Field {
    /// Makes a field from a name and any [`Value`].
    pub fn new(name: impl Into<String>, value: &(impl Value + ?Sized)) -> Field {
        let (kind, value) = value.record();
        Field {
            name: name.into(),
            value,
            kind,
        }
    }
}

/// `name=value`, `name=?value`, `name=%value` or `name=<empty>`.
impl fmt::Display for Field {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.kind {
            ValueKind::ByValue => write!(f, "{}={}", self.name, self.value),
            ValueKind::Debug => write!(f, "{}=?{}", self.name, self.value),
            ValueKind::Display => write!(f, "{}=%{}", self.name, self.value),
            ValueKind::Empty => write!(f, "{}=<empty>", self.name),
        }
    }
}
