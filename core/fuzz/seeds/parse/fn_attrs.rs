#[inline] #[cfg(test)] /// doc
fn f() { #[allow(x)] let _ = 1; return; }
