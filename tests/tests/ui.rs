//! Compiles every `ui/*.rs` fixture with rustc and compares its diagnostics with the
//! fixture's `.stderr` snapshot. `OMBREL_BLESS=1 cargo test -p ombrel-tests --test ui`
//! rewrites the snapshots.

#[test]
fn ui_fixtures_match_their_snapshots() {
    let ui = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("ui");
    ombrel_tests::ui::run(&ui);
}
