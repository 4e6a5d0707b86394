//! The macros that instrumented code calls.
//!
//! Every path in the expansions is absolute (`$crate::…`, `::core::…`), so the macros work
//! in `#![no_std]` crates, next to user items that shadow prelude names, and in every edition.

/// Makes a [`Span`](crate::Span).
///
/// `span!(target: T, parent: P, LEVEL, NAME, fields...)`, where `target:` (default: the
/// calling module's path) and `parent:` (default: the thread's current span) are optional.
/// `P` is a `&Span`, a `Span`, an `Id`, an `Option<Id>` or `None`. `NAME` and `T` are
/// anything that reads as `&str`. When `LEVEL` is disabled the span is disabled and neither
/// the fields nor the parent are evaluated.
///
/// Fields, each followed by `,` but for the last one:
///
/// | form | recorded as |
/// |---|---|
/// | `name = value` | the [`Value`](crate::field::Value) `value` |
/// | `name = ?value` | `value` through `Debug` |
/// | `name = %value` | `value` through `Display` |
/// | `name` / `?name` / `%name` | the local `name`, as above |
/// | `name = ::ombrel::field::Empty` | an empty field |
/// | `a.b.c = …` | a dotted name; `?a.b` records the expression `a.b` |
/// | `{ NAME } = …` | a name computed by an expression that reads as `&str` |
/// | `return = …`, `self = …`, `r#type = …` | keywords and raw identifiers as names |
///
/// A string literal in place of a field ends the list: it and everything after it are the
/// arguments of `format_args!`, recorded as the field `message` through `Display`.
#[macro_export]
macro_rules! span {
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__ombrel_span!(
            $target,
            $crate::__private::Parent::Explicit(
                ::core::convert::Into::<::core::option::Option<$crate::Id>>::into($parent)
            ),
            $level,
            $name,
            $($($fields)*)?
        )
    };
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__ombrel_span!(
            $target,
            $crate::__private::Parent::Contextual,
            $level,
            $name,
            $($($fields)*)?
        )
    };
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(
            target: ::core::module_path!(), parent: $parent, $level, $name $(, $($fields)*)?
        )
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: ::core::module_path!(), $level, $name $(, $($fields)*)?)
    };
}

#[doc(hidden)]
#[macro_export]
macro_rules! __ombrel_span {
    ($target:expr, $parent:expr, $level:expr, $name:expr, $($fields:tt)*) => {{
        let level: $crate::Level = $level;
        if $crate::__private::enabled(level) {
            $crate::__private::new_span(
                level,
                $crate::__private::text(&$target),
                $crate::__private::text(&$name),
                $parent,
                $crate::__ombrel_fields!([] $($fields)*),
            )
        } else {
            $crate::Span::none()
        }
    }};
}

/// Records an event in the thread's current span.
///
/// `event!(target: T, LEVEL, fields...)`, with `target:` optional; the fields are those of
/// [`span!`], a trailing format string included. Nothing is evaluated when `LEVEL` is
/// disabled.
#[macro_export]
macro_rules! event {
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {{
        let level: $crate::Level = $level;
        if $crate::__private::enabled(level) {
            $crate::__private::new_event(
                level,
                $crate::__private::text(&$target),
                $crate::__ombrel_fields!([] $($($fields)*)?),
            );
        }
    }};
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: ::core::module_path!(), $level $(, $($fields)*)?)
    };
}

/// True when `LEVEL` is enabled by the thread's subscriber; false when none is installed.
#[macro_export]
macro_rules! level_enabled {
    ($level:expr $(,)?) => {
        $crate::__private::enabled($level)
    };
}

/// `if_log_enabled!(LEVEL, { A } else { B })` runs `A` when a text-log bridge is enabled for
/// `LEVEL`, else `B`. This library has no such bridge: `B` always runs.
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, { $($yes:tt)* } else { $($no:tt)* }) => {
        if $crate::__private::log_enabled($level) { $($yes)* } else { $($no)* }
    };
    ($level:expr, { $($yes:tt)* }) => {
        if $crate::__private::log_enabled($level) { $($yes)* }
    };
}

/// Turns a field list into the fields' records, one field per step.
#[doc(hidden)]
#[macro_export]
macro_rules! __ombrel_fields {
    ([$($done:expr,)*]) => {
        $crate::__private::fields([$($done,)*])
    };
    // A format string and its arguments end the list.
    ([$($done:expr,)*] $msg:literal $(, $($args:tt)*)?) => {
        $crate::__private::fields([
            $($done,)*
            $crate::__private::display_field(
                $crate::__private::text("message"),
                &::core::format_args!($msg $(, $($args)*)?),
            ),
        ])
    };
    ([$($done:expr,)*] $($k:ident).+ = ? $v:expr $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::debug_field($crate::__ombrel_name!($($k).+), &$v),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] $($k:ident).+ = % $v:expr $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::display_field($crate::__ombrel_name!($($k).+), &$v),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] $($k:ident).+ = $v:expr $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::field($crate::__ombrel_name!($($k).+), &$v),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] ? $($k:ident).+ $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::debug_field($crate::__ombrel_name!($($k).+), &$($k).+),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] % $($k:ident).+ $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::display_field($crate::__ombrel_name!($($k).+), &$($k).+),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] $($k:ident).+ $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::field($crate::__ombrel_name!($($k).+), &$($k).+),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] { $n:expr } = ? $v:expr $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::debug_field($crate::__private::text(&$n), &$v),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] { $n:expr } = % $v:expr $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::display_field($crate::__private::text(&$n), &$v),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] { $n:expr } = $v:expr $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::field($crate::__private::text(&$n), &$v),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] ? { $n:expr } $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::debug_field($crate::__private::text(&$n), &$n),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] % { $n:expr } $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::display_field($crate::__private::text(&$n), &$n),
        ] $($($rest)*)?)
    };
    ([$($done:expr,)*] { $n:expr } $(, $($rest:tt)*)?) => {
        $crate::__ombrel_fields!([
            $($done,)*
            $crate::__private::field($crate::__private::text(&$n), &$n),
        ] $($($rest)*)?)
    };
}

/// The name of a dotted field, raw identifiers without their `r#`.
#[doc(hidden)]
#[macro_export]
macro_rules! __ombrel_name {
    ($($k:ident).+) => {
        $crate::__private::dotted_name(&[$(::core::stringify!($k)),+])
    };
}
