// A type error inside an annotated function is reported at the user's own tokens.

#[ombrel::instrument]
fn add(a: u32, b: u32) -> u32 {
    let total: u32 = a + b;
    let text: String = total;
    text.len() as u32
}

#[ombrel::instrument(level = "debug", ret)]
async fn fetch(id: u64) -> Result<String, std::io::Error> {
    Ok(id)
}

fn main() {
    let unused = add(1, 2);
    drop(fetch(3));
}
