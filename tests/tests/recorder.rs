//! The ombrel library on its own: hand-written `span!`/`event!` calls in every form the
//! instrument attribute emits, read back through the recorder.
#![deny(warnings)]

use ombrel::field::{self, ValueKind};
use ombrel::recorder::{self, Record};
use ombrel::test_support::{block_on, yield_now};
use ombrel::{event, if_log_enabled, level_enabled, span, Id, Instrument, Level, Span};
use std::cell::Cell;
use std::num::{NonZeroI64, NonZeroU8, Wrapping};

const COMPUTED_NAME: &str = "computed";
const TARGET: &str = "custom::target";
const NOISY: Level = Level::TRACE;

#[derive(Debug)]
struct Point {
    x: i32,
}

struct Shown;

impl std::fmt::Display for Shown {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("shown!")
    }
}

#[test]
fn every_field_form_is_recorded_with_how_it_was_passed() {
    let records = recorder::capture(|| {
        let local = 7_u8;
        let p = Point { x: 3 };
        let shown = Shown;
        let x = vec![1, 2];
        let owned = String::from("owned");
        let mut m = String::from("through refs");
        let m_ref = &mut m;
        let m_ref_ref = &m_ref;
        let r#type = 42_i64;
        let _span = span!(target: TARGET, Level::INFO, "forms",
            plain = 1,
            dbg = ?Some(1),
            disp = %Shown,
            local,
            ?p,
            %shown,
            a.b.c = true,
            ?p.x,
            %p.x,
            { COMPUTED_NAME } = 5,
            { COMPUTED_NAME } = ?"d",
            ?{ COMPUTED_NAME },
            empty = ::ombrel::field::Empty,
            return = ?x,
            self = %"me",
            type = "kw",
            fn = 2,
            r#type,
            wrapped = ::ombrel::field::debug(&x),
            shown_display = field::display(&shown),
        );
        let _values = span!(target: module_path!(), Level::INFO, "values",
            t = true, s = "str", i8 = -8_i8, u128 = u128::MAX, isize = -1_isize,
            f32 = 1.5_f32, f64 = 2.0_f64, owned = owned, nz = NonZeroU8::new(3).unwrap(),
            nzi = NonZeroI64::new(-4).unwrap(), w = Wrapping(vec![9]), refs = m_ref_ref,
            opt = Some(1_u8), none = Option::<u8>::None,
        );
    });
    let forms: Vec<String> = records
        .span("forms")
        .fields
        .iter()
        .map(ToString::to_string)
        .collect();
    assert_eq!(
        forms,
        [
            "plain=1",
            "dbg=?Some(1)",
            "disp=%shown!",
            "local=7",
            "p=?Point { x: 3 }",
            "shown=%shown!",
            "a.b.c=true",
            "p.x=?3",
            "p.x=%3",
            "computed=5",
            "computed=?\"d\"",
            "computed=?\"computed\"",
            "empty=<empty>",
            "return=?[1, 2]",
            "self=%me",
            "type=kw",
            "fn=2",
            "type=42",
            "wrapped=?[1, 2]",
            "shown_display=%shown!",
        ]
    );
    let forms = records.span("forms");
    assert_eq!(forms.target, "custom::target");
    assert_eq!(forms.field("empty").unwrap().kind, ValueKind::Empty);
    assert_eq!(forms.field("local").unwrap().kind, ValueKind::ByValue);
    assert_eq!(forms.field("shown").unwrap().kind, ValueKind::Display);
    assert_eq!(forms.field("return").unwrap().kind, ValueKind::Debug);

    let values = records.span("values");
    assert_eq!(values.target, "recorder");
    let (none, by_value) = values.fields.split_last().unwrap();
    assert!(
        by_value.iter().all(|f| f.kind == ValueKind::ByValue),
        "{values:?}"
    );
    assert_eq!(none.kind, ValueKind::Empty);
    let texts: Vec<String> = values.fields.iter().map(ToString::to_string).collect();
    assert_eq!(
        texts.join(" "),
        "t=true s=str i8=-8 u128=340282366920938463463374607431768211455 isize=-1 \
         f32=1.5 f64=2.0 owned=owned nz=3 nzi=-4 w=[9] refs=through refs opt=1 none=<empty>"
    );
}

#[test]
fn spans_enter_exit_parents_links_and_events_in_order() {
    let records = recorder::capture(|| {
        let outer = span!(Level::INFO, "outer");
        let _outer_guard = outer.enter();
        event!(Level::INFO, "hello {}", "world");

        // The synchronous shape: declared first, assigned only when enabled.
        let inner;
        let _inner_guard;
        if level_enabled!(Level::DEBUG) || if_log_enabled!(Level::DEBUG, { true } else { false }) {
            inner = span!(target: module_path!(), Level::DEBUG, "inner", n = 1,);
            #[allow(clippy::single_element_loop)]
            for cause in [&outer] {
                inner.follows_from(cause);
            }
            _inner_guard = inner.enter();
        }
        event!(target: "t", Level::WARN, error = %"boom");

        let root = span!(target: "t", parent: None, Level::INFO, "root",);
        let by_ref = span!(target: "t", parent: &root, Level::INFO, "by_ref",);
        let by_id = span!(target: "t", parent: root.id(), Level::INFO, "by_id",);
        let id: Id = root.id().unwrap();
        let by_plain_id = span!(target: "t", parent: id, Level::INFO, "by_plain_id",);
        let by_value = span!(target: "t", parent: root.clone(), Level::INFO, "by_value",);
        by_value
            .follows_from(&by_ref)
            .follows_from(by_id.clone())
            .follows_from(id);
        by_value.follows_from(None).follows_from(Span::none());
        let causes: Vec<Option<Id>> = Vec::from([by_plain_id.id(), None]);
        for cause in causes {
            by_ref.follows_from(cause);
        }
    });
    records.assert_render(
        r#"
        span #1 "outer" target=recorder level=INFO parent=none {}
        enter #1
        event target=recorder level=INFO in=#1 {message=%hello world}
        span #2 "inner" target=recorder level=DEBUG parent=#1 {n=1}
        follows #2 <- #1
        enter #2
        event target=t level=WARN in=#2 {error=%boom}
        span #3 "root" target=t level=INFO parent=none {}
        span #4 "by_ref" target=t level=INFO parent=#3 {}
        span #5 "by_id" target=t level=INFO parent=#3 {}
        span #6 "by_plain_id" target=t level=INFO parent=#3 {}
        span #7 "by_value" target=t level=INFO parent=#3 {}
        follows #7 <- #4
        follows #7 <- #5
        follows #7 <- #3
        follows #4 <- #6
        exit #2
        exit #1
        "#,
    );
    assert!(matches!(records.all()[0], Record::NewSpan(_)));
    assert_eq!(records.events().count(), 2);
}

#[test]
fn disabled_levels_make_disabled_spans_without_evaluating_fields() {
    let evaluated = Cell::new(0);
    let count = || {
        evaluated.set(evaluated.get() + 1);
        1
    };
    let records = recorder::capture_at(Level::WARN, || {
        assert!(!level_enabled!(Level::INFO));
        assert!(level_enabled!(Level::WARN));
        assert!(level_enabled!(Level::ERROR));
        assert!(!if_log_enabled!(Level::ERROR, { true } else { false }));

        let quiet = span!(target: TARGET, NOISY, COMPUTED_NAME, n = count());
        assert!(quiet.is_disabled());
        assert_eq!(quiet.id(), None);
        let _guard = quiet.enter();
        quiet.follows_from(&quiet);
        event!(Level::INFO, n = count());

        let loud = span!(target: TARGET, Level::ERROR, COMPUTED_NAME, n = count());
        assert!(!loud.is_disabled());
        event!(Level::WARN, n = count());
    });
    assert_eq!(evaluated.get(), 2);
    records.assert_render(
        r#"
        span #1 "computed" target=custom::target level=ERROR parent=none {n=1}
        event target=recorder level=WARN in=none {n=1}
        "#,
    );

    // Nothing installed: everything is disabled.
    assert!(!level_enabled!(Level::ERROR));
    assert!(span!(Level::ERROR, "nobody listens", n = count()).is_disabled());
    assert_eq!(evaluated.get(), 2);
}

fn assert_send<T: Send>(_: &T) {}

#[test]
fn an_instrumented_future_enters_its_span_on_every_poll() {
    let records = recorder::capture(|| {
        let value = block_on(async {
            // The asynchronous shape.
            let span = span!(target: module_path!(), Level::INFO, "task", id = 9,);
            let future = async move {
                event!(Level::INFO, step = 1);
                yield_now().await;
                event!(Level::INFO, step = 2);
                5
            };
            if !span.is_disabled() {
                let instrumented = Instrument::instrument(future, span);
                assert_send(&instrumented);
                instrumented.await
            } else {
                future.await
            }
        });
        assert_eq!(value, 5);
        event!(Level::INFO, after = true);
    });
    records.assert_render(
        r#"
        span #1 "task" target=recorder level=INFO parent=none {id=9}
        enter #1
        event target=recorder level=INFO in=#1 {step=1}
        exit #1
        enter #1
        event target=recorder level=INFO in=#1 {step=2}
        exit #1
        event target=recorder level=INFO in=none {after=true}
        "#,
    );
}

#[test]
fn recorders_nest_and_restore_the_previous_one() {
    let outer = recorder::install(Level::TRACE);
    let inner = recorder::capture(|| event!(Level::INFO, which = "inner"));
    event!(Level::INFO, which = "outer");
    assert_eq!(inner.events().count(), 1);
    assert_eq!(
        outer
            .records()
            .events()
            .next()
            .unwrap()
            .field("which")
            .unwrap()
            .value,
        "outer"
    );
}

#[derive(Clone, Default)]
struct Buffer(std::sync::Arc<std::sync::Mutex<Vec<u8>>>);

impl std::io::Write for Buffer {
    fn write(&mut self, bytes: &[u8]) -> std::io::Result<usize> {
        self.0.lock().unwrap().extend_from_slice(bytes);
        Ok(bytes.len())
    }
    fn flush(&mut self) -> std::io::Result<()> {
        Ok(())
    }
}

#[test]
fn the_printer_draws_an_indented_tree() {
    let buffer = Buffer::default();
    {
        let _printer = ombrel::printer::install_to(Level::INFO, Box::new(buffer.clone()));
        let outer = span!(Level::INFO, "outer", n = 3);
        let _g = outer.enter();
        event!(Level::INFO, step = 1, "starting");
        span!(Level::INFO, "inner").in_scope(|| event!(Level::WARN, error = %"bad"));
        event!(Level::DEBUG, hidden = true);
    }
    let text = String::from_utf8(buffer.0.lock().unwrap().clone()).unwrap();
    assert_eq!(
        text,
        "> outer {n=3}\n  INFO recorder: starting step=1\n  > inner\n    WARN recorder: error=%bad\n  < inner\n< outer\n"
    );
}
