//! Functions that are not `async` but return a future they build by hand: the span is
//! entered by that future while it runs, not while it is built.
#![deny(warnings)]

use ombrel::recorder::capture;
use ombrel::test_support::{block_on, yield_now};
use ombrel::{event, Level};
use std::future::Future;
use std::pin::Pin;

// -- recognised shapes ------------------------------------------------------------------------

#[ombrel::instrument]
fn returns_async_move(a: u32) -> impl Future<Output = u32> {
    async move {
        event!(Level::INFO, step = 1);
        yield_now().await;
        a + 1
    }
}

#[test]
fn async_move_block_is_entered_while_it_runs() {
    let records = capture(|| {
        let future = returns_async_move(1);
        event!(Level::INFO, built = true);
        assert_eq!(block_on(future), 2);
    });
    records.assert_render(
        r#"
        event target=returned_futures level=INFO in=none {built=true}
        span #1 "returns_async_move" target=returned_futures level=INFO parent=none {a=1}
        enter #1
        event target=returned_futures level=INFO in=#1 {step=1}
        exit #1
        enter #1
        exit #1
        "#,
    );
}

// Without `move`: the block captures nothing, while the span still records the parameter.
#[ombrel::instrument]
fn returns_async_block(a: u32) -> impl Future<Output = u32> {
    async {
        event!(Level::INFO, step = 1);
        7
    }
}

#[test]
fn async_block_without_move() {
    let records = capture(|| assert_eq!(block_on(returns_async_block(3)), 7));
    records.assert_render(
        r#"
        span #1 "returns_async_block" target=returned_futures level=INFO parent=none {a=3}
        enter #1
        event target=returned_futures level=INFO in=#1 {step=1}
        exit #1
        "#,
    );
}

// Spelled out in full, with `let` statements before the returned block.
#[ombrel::instrument(level = "debug")]
fn boxed_after_lets(name: String, n: u8) -> Pin<Box<dyn Future<Output = String>>> {
    let doubled = n * 2;
    let label = format!("{name}:{doubled}");
    std::boxed::Box::pin(async move {
        yield_now().await;
        event!(Level::INFO, done = true);
        label
    })
}

#[test]
fn boxed_async_block_after_let_statements() {
    let recorder = ombrel::recorder::install(Level::TRACE);
    let future = boxed_after_lets("x".to_string(), 4);
    assert!(
        recorder.records().all().is_empty(),
        "{}",
        recorder.records()
    );
    assert_eq!(block_on(future), "x:8");
    recorder.records().assert_render(
        r#"
        span #1 "boxed_after_lets" target=returned_futures level=DEBUG parent=none {name=x, n=4}
        enter #1
        exit #1
        enter #1
        event target=returned_futures level=INFO in=#1 {done=true}
        exit #1
        "#,
    );
}

// An attribute on the `Box::pin` call stays on it: without it, `unused` would be denied.
#[ombrel::instrument]
fn boxed_short(a: u32) -> Pin<Box<dyn Future<Output = u32>>> {
    #[allow(unused_variables)]
    Box::pin(async move {
        let unused = 1;
        a * 10
    })
}

// The block's own attribute stays on it: without it, `unused` would be denied.
#[ombrel::instrument]
fn block_with_attribute() -> impl Future<Output = u32> {
    #[allow(unused_variables)]
    async move {
        let unused = 1;
        2
    }
}

#[test]
fn boxed_short_form_and_block_attribute() {
    let records = capture(|| {
        assert_eq!(block_on(boxed_short(2)), 20);
        assert_eq!(block_on(block_with_attribute()), 2);
    });
    records.assert_render(
        r#"
        span #1 "boxed_short" target=returned_futures level=INFO parent=none {a=2}
        enter #1
        exit #1
        span #2 "block_with_attribute" target=returned_futures level=INFO parent=none {}
        enter #2
        exit #2
        "#,
    );
}

// A recognised statement that ends in `;` keeps it: the function returns `()` and the
// future is dropped unpolled, as written.
#[ombrel::instrument]
#[allow(unused_must_use)]
fn drops_its_future(a: u32) {
    async move {
        event!(Level::INFO, a);
    };
}

#[test]
fn dropped_future_records_nothing() {
    let records = capture(|| {
        drops_its_future(5);
    });
    records.assert_render("");
}

// -- the shape other attribute macros give trait methods ---------------------------------------

#[derive(Debug)]
struct Counter {
    n: u32,
}

trait Count {
    fn add(&self, x: u32) -> Pin<Box<dyn Future<Output = u32> + '_>>;
}

impl Count for Counter {
    #[ombrel::instrument(fields(total = self.n + x, size = std::mem::size_of::<Self>()))]
    fn add(&self, x: u32) -> Pin<Box<dyn Future<Output = u32> + '_>> {
        async fn inner(_self: &Counter, x: u32) -> u32 {
            yield_now().await;
            event!(Level::INFO, in_inner = true);
            _self.n + x
        }
        Box::pin(inner(self, x))
    }
}

#[test]
fn inner_async_fn_is_instrumented_with_the_outer_name() {
    let counter = Counter { n: 1 };
    let records = capture(|| {
        let future = counter.add(2);
        event!(Level::INFO, built = true);
        assert_eq!(block_on(future), 3);
    });
    records.assert_render(
        r#"
        event target=returned_futures level=INFO in=none {built=true}
        span #1 "add" target=returned_futures level=INFO parent=none {self=?Counter { n: 1 }, x=2, total=3, size=4}
        enter #1
        exit #1
        enter #1
        event target=returned_futures level=INFO in=#1 {in_inner=true}
        exit #1
        "#,
    );
}

// -- err and ret on a returned future ------------------------------------------------------------

#[ombrel::instrument(err, ret)]
fn fallible(ok: bool) -> impl Future<Output = Result<u32, String>> {
    async move {
        yield_now().await;
        if ok {
            Ok(1)
        } else {
            Err("bad".to_string())
        }
    }
}

#[ombrel::instrument(ret)]
fn boxed_ret(a: u32) -> Pin<Box<dyn Future<Output = u32>>> {
    Box::pin(async move { a + 5 })
}

#[test]
fn err_and_ret_record_the_awaited_result() {
    let records = capture(|| {
        assert_eq!(block_on(fallible(true)), Ok(1));
        assert_eq!(block_on(fallible(false)), Err("bad".to_string()));
        assert_eq!(block_on(boxed_ret(1)), 6);
    });
    records.assert_render(
        r#"
        span #1 "fallible" target=returned_futures level=INFO parent=none {ok=true}
        enter #1
        exit #1
        enter #1
        event target=returned_futures level=INFO in=#1 {return=?1}
        exit #1
        span #2 "fallible" target=returned_futures level=INFO parent=none {ok=false}
        enter #2
        exit #2
        enter #2
        event target=returned_futures level=ERROR in=#2 {error=%bad}
        exit #2
        span #3 "boxed_ret" target=returned_futures level=INFO parent=none {a=1}
        enter #3
        event target=returned_futures level=INFO in=#3 {return=?6}
        exit #3
        "#,
    );
}

// -- shapes that are not recognised: instrumented as a whole ------------------------------------

// An `async fn` whose body returns a boxed block: its own future carries the span, the
// returned one runs outside it. (The instrumented body is an async block that yields a
// future, which clippy flags where it would not flag the plain `async fn`.)
#[ombrel::instrument]
#[allow(clippy::async_yields_async)]
async fn async_fn_returning_a_future() -> Pin<Box<dyn Future<Output = u32>>> {
    event!(Level::INFO, outer = true);
    Box::pin(async {
        event!(Level::INFO, returned = true);
        1
    })
}

#[ombrel::instrument]
#[allow(clippy::let_and_return)]
fn returns_a_path() -> impl Future<Output = u32> {
    let fut = async {
        event!(Level::INFO, step = 1);
        2
    };
    fut
}

#[ombrel::instrument]
fn pins_a_path() -> Pin<Box<dyn Future<Output = u32>>> {
    let fut = async {
        event!(Level::INFO, step = 1);
        3
    };
    Box::pin(fut)
}

async fn module_helper() -> u32 {
    event!(Level::INFO, step = 1);
    4
}

#[ombrel::instrument]
fn pins_a_module_path() -> Pin<Box<dyn Future<Output = u32>>> {
    Box::pin(self::module_helper())
}

#[ombrel::instrument]
fn block_in_a_match(flag: bool) -> Pin<Box<dyn Future<Output = u32>>> {
    match flag {
        true => Box::pin(async {
            event!(Level::INFO, step = 1);
            5
        }),
        false => Box::pin(async { 6 }),
    }
}

#[test]
fn unrecognised_shapes_are_instrumented_as_a_whole() {
    let records = capture(|| assert_eq!(block_on(block_on(async_fn_returning_a_future())), 1));
    records.assert_render(
        r#"
        span #1 "async_fn_returning_a_future" target=returned_futures level=INFO parent=none {}
        enter #1
        event target=returned_futures level=INFO in=#1 {outer=true}
        exit #1
        event target=returned_futures level=INFO in=none {returned=true}
        "#,
    );

    // Each synchronous body is entered while it builds the future; the future runs outside.
    type MakeFuture = fn() -> Pin<Box<dyn Future<Output = u32>>>;
    let cases: [(&str, MakeFuture, u32); 4] = [
        ("returns_a_path", || Box::pin(returns_a_path()), 2),
        ("pins_a_path", pins_a_path, 3),
        ("pins_a_module_path", pins_a_module_path, 4),
        ("block_in_a_match", || block_in_a_match(true), 5),
    ];
    for (name, make, expected) in cases {
        let records = capture(|| assert_eq!(block_on(make()), expected));
        records.assert_render(&format!(
            r#"
            span #1 "{name}" target=returned_futures level=INFO parent=none {fields}
            enter #1
            exit #1
            event target=returned_futures level=INFO in=none {{step=1}}
            "#,
            fields = if name == "block_in_a_match" {
                "{flag=true}"
            } else {
                "{}"
            },
        ));
    }
}
