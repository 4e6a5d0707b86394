//! `#[instrument]` on synchronous and `async` functions, methods and generic functions: the
//! span each call records (name, target, level, parent, fields and how each value was
//! passed), its entry around the body, causal links and the `err` / `ret` events.
#![deny(warnings)]

use ombrel::recorder::{capture, capture_at};
use ombrel::test_support::{block_on, yield_now};
use ombrel::{event, instrument, Id, Level};
use std::fmt;

#[derive(Debug, Clone, Copy)]
struct Point {
    x: i32,
    y: i32,
}

#[derive(Debug)]
struct Pair(u8, u8);

#[derive(Debug)]
struct Failure;

impl fmt::Display for Failure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("it failed")
    }
}

// -- synchronous functions ------------------------------------------------------------------

#[instrument]
fn plain(a: u32, s: &str, owned: String, v: Vec<u8>) -> usize {
    event!(Level::INFO, inside = true);
    a as usize + s.len() + owned.len() + v.len()
}

#[test]
fn parameters_are_recorded_by_value_or_through_debug() {
    let records = capture(|| assert_eq!(plain(1, "ab", String::from("c"), vec![9]), 5));
    records.assert_render(
        r#"
        span #1 "plain" target=instrument_fns level=INFO parent=none {a=1, s=ab, owned=c, v=?[9]}
        enter #1
        event target=instrument_fns level=INFO in=#1 {inside=true}
        exit #1
        "#,
    );
}

#[instrument]
fn patterns(
    (a, b): (u8, u8),
    Point { x, y: why }: Point,
    Pair(first, second): Pair,
    &by_ref: &u64,
    _: char,
    [_s0, _s1]: [u8; 2],
) -> i64 {
    i64::from(a)
        + i64::from(b)
        + i64::from(x)
        + i64::from(why)
        + i64::from(first)
        + i64::from(second)
        + by_ref as i64
}

#[test]
fn names_bound_by_patterns() {
    let records = capture(|| {
        assert_eq!(
            patterns((1, 2), Point { x: 3, y: 4 }, Pair(5, 6), &7, 'c', [8, 9]),
            28
        );
    });
    records.assert_render(
        r#"
        span #1 "patterns" target=instrument_fns level=INFO parent=none {a=?1, b=?2, x=?3, why=?4, first=?5, second=?6, by_ref=7}
        enter #1
        exit #1
        "#,
    );
}

#[instrument(
    skip(secret),
    level = "debug",
    name = "renamed",
    target = "custom::target"
)]
fn with_options(visible: u8, secret: String) -> u8 {
    drop(secret);
    visible
}

#[instrument(skip_all, fields(count = items.len(), ?first = items.first(), kind = "list", extra))]
fn with_fields(items: Vec<u32>, extra: bool) -> usize {
    let _ = extra;
    items.len()
}

#[instrument(fields(items = items.len()))]
fn field_in_place_of_parameter(items: Vec<u32>, n: u8) -> u8 {
    n + items.len() as u8
}

#[test]
fn skip_level_name_target_and_fields() {
    let records = capture(|| {
        assert_eq!(with_options(4, String::from("hidden")), 4);
        assert_eq!(with_fields(vec![1, 2], true), 2);
        assert_eq!(field_in_place_of_parameter(vec![1], 2), 3);
    });
    records.assert_render(
        r#"
        span #1 "renamed" target=custom::target level=DEBUG parent=none {visible=4}
        enter #1
        exit #1
        span #2 "with_fields" target=instrument_fns level=INFO parent=none {count=2, first=?Some(1), kind=list, extra=<empty>}
        enter #2
        exit #2
        span #3 "field_in_place_of_parameter" target=instrument_fns level=INFO parent=none {n=2, items=1}
        enter #3
        exit #3
        "#,
    );
}

#[instrument(level = "trace")]
fn noisy(n: u32) -> u32 {
    event!(Level::INFO, step = n);
    n * 2
}

#[test]
fn a_disabled_level_records_nothing_and_still_returns() {
    let records = capture_at(Level::DEBUG, || assert_eq!(noisy(21), 42));
    records.assert_render(
        r#"
        event target=instrument_fns level=INFO in=none {step=21}
        "#,
    );
}

#[instrument]
fn outer_call() -> u8 {
    inner_call(1)
}

#[instrument]
fn inner_call(n: u8) -> u8 {
    n
}

#[instrument(parent = None)]
fn root_anyway() {}

#[instrument(parent = parent, follows_from = causes.iter().copied())]
fn linked(parent: Option<Id>, causes: Vec<Option<Id>>) {
    let _ = (parent, causes);
}

#[test]
fn parents_and_causal_links() {
    let records = capture(|| {
        assert_eq!(outer_call(), 1);
        let cause = ombrel::span!(Level::INFO, "cause");
        let holder = ombrel::span!(Level::INFO, "holder");
        let _entered = holder.enter();
        root_anyway();
        linked(cause.id(), vec![cause.id()]);
    });
    records.assert_render(
        r#"
        span #1 "outer_call" target=instrument_fns level=INFO parent=none {}
        enter #1
        span #2 "inner_call" target=instrument_fns level=INFO parent=#1 {n=1}
        enter #2
        exit #2
        exit #1
        span #3 "cause" target=instrument_fns level=INFO parent=none {}
        span #4 "holder" target=instrument_fns level=INFO parent=none {}
        enter #4
        span #5 "root_anyway" target=instrument_fns level=INFO parent=none {}
        enter #5
        exit #5
        span #6 "linked" target=instrument_fns level=INFO parent=#3 {parent=?Some(#3), causes=?[Some(#3)]}
        follows #6 <- #3
        enter #6
        exit #6
        exit #4
        "#,
    );
}

// -- `err` and `ret` --------------------------------------------------------------------------

#[instrument(err)]
fn fails(fail: bool) -> Result<u8, Failure> {
    if fail {
        return Err(Failure);
    }
    Ok(1)
}

#[instrument(err(Debug, level = "warn"), ret(Display, level = "debug"))]
fn both_events(fail: bool) -> Result<u8, Failure> {
    let value = if fail { Err(Failure)? } else { 2 };
    Ok(value)
}

#[instrument(ret, level = "warn")]
fn returns(n: u8) -> Option<u8> {
    Some(n)
}

#[test]
fn err_and_ret_events() {
    let records = capture(|| {
        assert!(fails(true).is_err());
        assert_eq!(fails(false).unwrap(), 1);
        assert_eq!(both_events(false).unwrap(), 2);
        assert!(both_events(true).is_err());
        assert_eq!(returns(3), Some(3));
    });
    records.assert_render(
        r#"
        span #1 "fails" target=instrument_fns level=INFO parent=none {fail=true}
        enter #1
        event target=instrument_fns level=ERROR in=#1 {error=%it failed}
        exit #1
        span #2 "fails" target=instrument_fns level=INFO parent=none {fail=false}
        enter #2
        exit #2
        span #3 "both_events" target=instrument_fns level=INFO parent=none {fail=false}
        enter #3
        event target=instrument_fns level=DEBUG in=#3 {return=%2}
        exit #3
        span #4 "both_events" target=instrument_fns level=INFO parent=none {fail=true}
        enter #4
        event target=instrument_fns level=WARN in=#4 {error=?Failure}
        exit #4
        span #5 "returns" target=instrument_fns level=WARN parent=none {n=3}
        enter #5
        event target=instrument_fns level=WARN in=#5 {return=?Some(3)}
        exit #5
        "#,
    );
}

// -- methods, generics, `impl Trait` ---------------------------------------------------------

#[derive(Debug)]
struct Counter {
    count: u32,
}

impl Counter {
    #[instrument]
    fn by_ref(&self, step: u32) -> u32 {
        self.count + step
    }

    #[instrument(skip(self))]
    fn by_mut(&mut self) {
        self.count += 1;
    }

    #[instrument(fields(count = self.count))]
    fn by_value(self) -> u32 {
        self.count
    }

    #[instrument(skip(self))]
    fn boxed(self: Box<Self>) -> Box<Self> {
        self
    }

    #[instrument]
    fn associated() -> Self {
        Counter { count: 0 }
    }
}

#[instrument]
fn generic<T, const N: usize>(items: [T; N], label: impl fmt::Display + fmt::Debug) -> Vec<T>
where
    T: fmt::Debug + Clone + PartialEq,
{
    let _ = label.to_string();
    items.to_vec()
}

#[instrument(ret)]
fn evens(limit: u32) -> impl Iterator<Item = u32> + fmt::Debug {
    (0..limit)
        .filter(|n| n % 2 == 0)
        .collect::<Vec<_>>()
        .into_iter()
}

#[test]
fn methods_generics_and_impl_trait() {
    let records = capture(|| {
        let mut c = Counter::associated();
        assert_eq!(c.by_ref(2), 2);
        c.by_mut();
        let c = *Box::new(c).boxed();
        assert_eq!(c.by_value(), 1);
        assert_eq!(generic([1_u8, 2], "l"), vec![1, 2]);
        assert_eq!(evens(5).collect::<Vec<_>>(), [0, 2, 4]);
    });
    records.assert_render(
        r#"
        span #1 "associated" target=instrument_fns level=INFO parent=none {}
        enter #1
        exit #1
        span #2 "by_ref" target=instrument_fns level=INFO parent=none {self=?Counter { count: 0 }, step=2}
        enter #2
        exit #2
        span #3 "by_mut" target=instrument_fns level=INFO parent=none {}
        enter #3
        exit #3
        span #4 "boxed" target=instrument_fns level=INFO parent=none {}
        enter #4
        exit #4
        span #5 "by_value" target=instrument_fns level=INFO parent=none {self=?Counter { count: 1 }, count=1}
        enter #5
        exit #5
        span #6 "generic" target=instrument_fns level=INFO parent=none {items=?[1, 2], label=?"l"}
        enter #6
        exit #6
        span #7 "evens" target=instrument_fns level=INFO parent=none {limit=5}
        enter #7
        event target=instrument_fns level=INFO in=#7 {return=?IntoIter([0, 2, 4])}
        exit #7
        "#,
    );
}

// -- `async fn` -------------------------------------------------------------------------------

#[instrument]
async fn fetch(id: u64, name: &str) -> usize {
    event!(Level::INFO, before = id);
    yield_now().await;
    event!(Level::INFO, after = id);
    name.len()
}

#[instrument(err, ret)]
async fn fetch_checked(fail: bool) -> Result<u8, Failure> {
    yield_now().await;
    if fail {
        Err(Failure)
    } else {
        Ok(5)
    }
}

#[instrument(level = "trace", ret)]
async fn quiet() -> u8 {
    event!(Level::INFO, inside = true);
    3
}

// The body of an `async fn` that returns a future: instrumented, it becomes an async block
// yielding that future, which clippy must not flag since it does not flag the plain function.
#[instrument]
async fn returns_a_future(n: u8) -> impl std::future::Future<Output = u8> {
    async move { n + 1 }
}

struct Service;

impl Service {
    #[instrument(skip(self), fields(service = "svc"))]
    async fn call(&self, n: u8) -> u8 {
        yield_now().await;
        n + 1
    }
}

#[test]
fn async_functions_enter_their_span_on_each_poll() {
    let records = capture(|| {
        assert_eq!(block_on(fetch(7, "abc")), 3);
        assert_eq!(block_on(fetch_checked(false)).unwrap(), 5);
        assert!(block_on(fetch_checked(true)).is_err());
        assert_eq!(block_on(Service.call(1)), 2);
        assert_eq!(block_on(block_on(returns_a_future(1))), 2);
    });
    records.assert_render(
        r#"
        span #1 "fetch" target=instrument_fns level=INFO parent=none {id=7, name=abc}
        enter #1
        event target=instrument_fns level=INFO in=#1 {before=7}
        exit #1
        enter #1
        event target=instrument_fns level=INFO in=#1 {after=7}
        exit #1
        span #2 "fetch_checked" target=instrument_fns level=INFO parent=none {fail=false}
        enter #2
        exit #2
        enter #2
        event target=instrument_fns level=INFO in=#2 {return=?5}
        exit #2
        span #3 "fetch_checked" target=instrument_fns level=INFO parent=none {fail=true}
        enter #3
        exit #3
        enter #3
        event target=instrument_fns level=ERROR in=#3 {error=%it failed}
        exit #3
        span #4 "call" target=instrument_fns level=INFO parent=none {n=1, service=svc}
        enter #4
        exit #4
        enter #4
        exit #4
        span #5 "returns_a_future" target=instrument_fns level=INFO parent=none {n=1}
        enter #5
        exit #5
        "#,
    );
    let quiet_records = capture_at(Level::DEBUG, || assert_eq!(block_on(quiet()), 3));
    quiet_records.assert_render(
        r#"
        event target=instrument_fns level=INFO in=none {inside=true}
        "#,
    );
}
