//! Every kind of token goes through the attribute and comes back as rustc gave it:
//! raw identifiers, lifetimes and labels, every literal kind, doc comments, nested groups,
//! joint punctuation, and the invisible groups that `macro_rules!` fragments make.
#![deny(warnings)]

use ombrel::recorder;
use ombrel::test_support::block_on;
use std::collections::BTreeMap;

/// Outer doc comment.
/** Block doc comment. */
#[ombrel::instrument]
#[allow(clippy::needless_lifetimes, clippy::manual_range_contains)]
pub fn all_tokens<'a, T: Clone + 'a>(r#type: &'a str, items: &'a [T]) -> (usize, Vec<T>)
where
    T: std::fmt::Debug,
{
    #![allow(clippy::all, unused_mut, unused_parens, unused_braces)]
    /// A doc comment on a statement-level item.
    const LIMIT: u64 = 0x1F + 0o7 + 0b1010 + 1_000 + 7u64;
    let r#match: &'static str = "s\n\t\"q\"";
    let raw = r#"raw "quoted" \n"#;
    let bytes: &[u8] = b"by\x01tes";
    let raw_bytes = br"x\y";
    let c_string = c"cstr";
    let raw_c_string = cr"craw\";
    let chars = ['c', '\u{1F600}', '\'', '\\'];
    let byte = b'a';
    let floats = (1.5e3f64, 2.0_f32, 3e-2);
    let mut counter = 0u32;
    counter <<= 2;
    counter >>= 1;
    counter += 1;
    counter -= 1;
    counter |= 0b1;
    counter &= !0;
    counter ^= 0;
    let range = 1..=10;
    let half_open = ..5;
    let nested = [(1, { 2 }), ({ (3) }, [4][0])];
    let mut map = BTreeMap::<&str, Vec<(u8, char)>>::new();
    map.entry("k").or_default().push((byte, chars[0]));
    let label = 'outer: loop {
        for i in 0.. {
            if i >= 3 && i != 4 || false {
                break 'outer i;
            }
        }
    };
    let matched = match r#type.len() {
        0 => "empty",
        1..=3 => "short",
        n if n < LIMIT as usize => "medium",
        _ => "long",
    };
    let closure = |x: &u32| -> u32 { *x << 1 };
    let shifted = closure(&counter) >> 1;
    let total = r#match.len()
        + raw.len()
        + bytes.len()
        + raw_bytes.len()
        + c_string.to_bytes().len()
        + raw_c_string.to_bytes().len()
        + chars.len()
        + floats.0 as usize
        + range.end()
        + half_open.end
        + nested[1].0
        + map["k"].len()
        + label
        + matched.len()
        + shifted as usize
        + LIMIT as usize;
    (total, items.to_vec())
}

#[test]
fn every_token_kind_survives_the_attribute() {
    let (total, items) = all_tokens("abcd", &[1_u8, 2]);
    // Strings 6 + 15 + 6 + 3 + 4 + 5, chars 4, float 1500, ranges 10 + 5, groups 3, map 1,
    // label 3, match 6, shifts 1, LIMIT 1055.
    let expected = 2627;
    assert_eq!(total, expected);
    assert_eq!(items, [1, 2]);
}

/// Fragments substituted by `macro_rules!` reach the attribute inside invisible groups.
macro_rules! make_instrumented {
    ($name:ident, $arg:ident, $t:ty, $e:expr, $p:pat, $l:lifetime, $lit:literal, $($body:tt)*) => {
        #[ombrel::instrument]
        fn $name<$l>($arg: &$l $t) -> $t {
            let $p = $e;
            let _: &$l str = $lit;
            $($body)*
        }
    };
}

make_instrumented!(from_macro, input, u64, (2 * 3 + 1, ()), (seven, _), 'x, "lit", *input * seven + 1);

#[derive(Debug)]
struct Counter {
    count: u32,
}

impl Counter {
    #[ombrel::instrument(skip(self), fields(count = self.count))]
    fn bump(&mut self, by: u32) -> u32 {
        self.count += by;
        self.count
    }

    #[ombrel::instrument(level = "debug", err)]
    async fn checked(&self, limit: u32) -> Result<u32, String> {
        if self.count <= limit {
            Ok(self.count)
        } else {
            Err(format!("{} > {limit}", self.count))
        }
    }
}

#[test]
fn macro_fragments_methods_and_async_survive_the_attribute() {
    let _records = recorder::capture(|| {
        assert_eq!(from_macro(&7), 50);
        let mut counter = Counter { count: 1 };
        assert_eq!(counter.bump(2), 3);
        assert_eq!(block_on(counter.checked(5)), Ok(3));
        assert_eq!(block_on(counter.checked(1)), Err("3 > 1".to_owned()));
    });
}

#[test]
fn the_round_tripped_functions_record_their_spans() {
    let records = recorder::capture(|| {
        let _ = all_tokens("ab", &[1_u8]);
        assert_eq!(from_macro(&7), 50);
        let mut counter = Counter { count: 1 };
        counter.bump(2);
        let _ = block_on(counter.checked(1));
    });
    // `input` is recorded through `Debug`: its type reached the attribute as an invisible
    // group, not as a plain path.
    records.assert_render(
        r#"
        span #1 "all_tokens" target=round_trip level=INFO parent=none {type=ab, items=?[1]}
        enter #1
        exit #1
        span #2 "from_macro" target=round_trip level=INFO parent=none {input=?7}
        enter #2
        exit #2
        span #3 "bump" target=round_trip level=INFO parent=none {by=2, count=1}
        enter #3
        exit #3
        span #4 "checked" target=round_trip level=DEBUG parent=none {self=?Counter { count: 3 }, limit=1}
        enter #4
        event target=round_trip level=ERROR in=#4 {error=%3 > 1}
        exit #4
        "#,
    );
}
