// Warnings in the user's own code stay where they are, and the attribute adds none.
#[ombrel::instrument]
fn sync_fn(a: u32) -> u32 {
    let unused = 1;
    a
}

#[ombrel::instrument(level = "debug")]
async fn async_fn(name: &str) -> usize {
    let mut len = name.len();
    len
}

fn main() {
    sync_fn(1);
    drop(async_fn("x"));
}
