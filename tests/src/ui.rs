//! The failing-fixture harness: each `tests/ui/NAME.rs` is compiled by rustc against the
//! `ombrel` library that cargo built for this package, and rustc's diagnostics (errors and
//! warnings, with their lines and columns) are compared with `tests/ui/NAME.stderr`.
//!
//! - A fixture is a whole binary crate (it has a `main`). Its first line may name an edition,
//!   `// edition: 2024`, or several, `// editions: 2021 2024`, each of which must give the same
//!   diagnostics; the default is 2021.
//! - A fixture that compiles cleanly has an empty snapshot; one that compiles with warnings
//!   keeps them in its snapshot.
//! - `OMBREL_BLESS=1` writes the snapshots from rustc's current output (review them with
//!   `git diff`); `OMBREL_UI_FILTER=text` runs only the fixtures whose name contains `text`.
//! - Paths are normalised: the workspace reads `$WORKSPACE`, the standard library `$RUST`,
//!   and line numbers in files other than the fixture itself read `LL`, so that editing the
//!   library does not disturb the snapshots.

use std::fmt::Write as _;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;

/// Where the compiler and the built library are.
struct Toolchain {
    rustc: PathBuf,
    deps: PathBuf,
    ombrel_rlib: PathBuf,
    out_dir: PathBuf,
}

/// The compiler cargo uses: `$RUSTC`, else the `rustc` beside `$CARGO`, else `rustc`.
fn find_rustc() -> PathBuf {
    if let Some(rustc) = std::env::var_os("RUSTC") {
        return PathBuf::from(rustc);
    }
    if let Some(cargo) = std::env::var_os("CARGO") {
        let beside = Path::new(&cargo).with_file_name("rustc");
        if beside.exists() {
            return beside;
        }
    }
    PathBuf::from("rustc")
}

/// The newest `libombrel-*.rlib` in the directory of the running test binary, which is
/// the one cargo has just built for it.
fn find_toolchain() -> Result<Toolchain, String> {
    let exe = std::env::current_exe().map_err(|e| format!("current_exe: {e}"))?;
    let deps = exe
        .parent()
        .ok_or("the test binary has no directory")?
        .to_path_buf();
    let mut newest: Option<(std::time::SystemTime, PathBuf)> = None;
    let entries = std::fs::read_dir(&deps).map_err(|e| format!("{}: {e}", deps.display()))?;
    for entry in entries.flatten() {
        let name = entry.file_name();
        let name = name.to_string_lossy();
        if !(name.starts_with("libombrel-") && name.ends_with(".rlib")) {
            continue;
        }
        let modified = entry
            .metadata()
            .and_then(|m| m.modified())
            .unwrap_or(std::time::UNIX_EPOCH);
        if newest.as_ref().is_none_or(|(t, _)| modified > *t) {
            newest = Some((modified, entry.path()));
        }
    }
    let (_, ombrel_rlib) =
        newest.ok_or_else(|| format!("no libombrel-*.rlib in {}", deps.display()))?;
    let out_dir = deps
        .parent()
        .unwrap_or(&deps)
        .join("ombrel-ui")
        .join(std::process::id().to_string());
    Ok(Toolchain {
        rustc: find_rustc(),
        deps,
        ombrel_rlib,
        out_dir,
    })
}

/// The editions named on the fixture's first line (`edition: E` or `editions: E1 E2`), else
/// 2021.
fn editions_of(source: &str) -> Vec<&str> {
    let first = source.lines().next().unwrap_or("");
    let rest = first.trim_start_matches('/').trim_start_matches('@').trim();
    let named = rest
        .strip_prefix("editions:")
        .or_else(|| rest.strip_prefix("edition:"));
    match named {
        Some(list) if !list.trim().is_empty() => list.split_whitespace().collect(),
        _ => vec!["2021"],
    }
}

struct Normaliser<'a> {
    workspace: &'a str,
    fixture: &'a str,
    out_dir: &'a str,
}

impl Normaliser<'_> {
    /// A path as it appears in a snapshot.
    fn path(&self, path: &str) -> String {
        if let Some(rest) = path.strip_prefix(self.workspace) {
            return format!("$WORKSPACE{rest}");
        }
        for marker in ["/lib/rustlib/src/rust/library/", "/library/"] {
            if let Some(at) = path.find(marker) {
                let is_std = marker != "/library/" || path.starts_with("/rustc/");
                if is_std {
                    return format!("$RUST/{}", &path[at + marker.len()..]);
                }
            }
        }
        path.to_owned()
    }

    fn run(&self, stderr: &str) -> String {
        let mut out = String::new();
        // Whether the snippet lines being read belong to a file other than the fixture.
        let mut foreign = false;
        for line in stderr.lines() {
            let line = line.replace(self.out_dir, "$OUT");
            let line = line.trim_end();
            let trimmed = line.trim_start();
            let header = ["--> ", "::: "]
                .iter()
                .find_map(|arrow| trimmed.strip_prefix(arrow).map(|rest| (*arrow, rest)));
            if let Some((arrow, location)) = header {
                let indent = &line[..line.len() - trimmed.len()];
                let (path, position) = split_location(location);
                foreign = path != self.fixture;
                let position = if foreign && !position.is_empty() {
                    ":LL:CC"
                } else {
                    position
                };
                let _ = writeln!(out, "{indent}{arrow}{}{position}", self.path(path));
                continue;
            }
            // A new diagnostic or sub-diagnostic without a header of its own points into
            // the fixture again.
            if line.starts_with(|c: char| c.is_ascii_alphabetic()) {
                foreign = false;
            }
            if foreign {
                if let Some(rest) = gutter_number(line) {
                    let _ = writeln!(out, "{}", format!("LL{rest}").trim_end());
                    continue;
                }
            }
            let _ = writeln!(out, "{line}");
        }
        out
    }
}

/// `path:line:col` split into the path and `:line:col`.
fn split_location(location: &str) -> (&str, &str) {
    let mut end = location.len();
    for _ in 0..2 {
        match location[..end].rfind(':') {
            Some(colon) if location[colon + 1..end].chars().all(|c| c.is_ascii_digit()) => {
                end = colon;
            }
            _ => return (location, ""),
        }
    }
    (&location[..end], &location[end..])
}

/// For a snippet line `12 | code`, what follows the number.
fn gutter_number(line: &str) -> Option<&str> {
    let digits = line.len() - line.trim_start_matches(|c: char| c.is_ascii_digit()).len();
    if digits == 0 {
        return None;
    }
    let rest = &line[digits..];
    rest.trim_start().starts_with('|').then_some(rest)
}

/// A line diff of `expected` and `actual`: `-` lines only expected, `+` lines only actual.
pub fn diff(expected: &str, actual: &str) -> String {
    let a: Vec<&str> = expected.lines().collect();
    let b: Vec<&str> = actual.lines().collect();
    let mut lcs = vec![vec![0_usize; b.len() + 1]; a.len() + 1];
    for i in (0..a.len()).rev() {
        for j in (0..b.len()).rev() {
            lcs[i][j] = if a[i] == b[j] {
                lcs[i + 1][j + 1] + 1
            } else {
                lcs[i + 1][j].max(lcs[i][j + 1])
            };
        }
    }
    let mut out = String::new();
    let (mut i, mut j) = (0, 0);
    while i < a.len() || j < b.len() {
        if i < a.len() && j < b.len() && a[i] == b[j] {
            let _ = writeln!(out, "  {}", a[i]);
            i += 1;
            j += 1;
        } else if i < a.len() && (j == b.len() || lcs[i + 1][j] >= lcs[i][j + 1]) {
            let _ = writeln!(out, "- {}", a[i]);
            i += 1;
        } else {
            let _ = writeln!(out, "+ {}", b[j]);
            j += 1;
        }
    }
    out
}

enum Outcome {
    Matches,
    Blessed,
    Differs(String),
    Failed(String),
}

fn check_fixture(toolchain: &Toolchain, workspace: &Path, fixture: &Path, bless: bool) -> Outcome {
    let source = match std::fs::read_to_string(fixture) {
        Ok(source) => source,
        Err(e) => return Outcome::Failed(format!("cannot read: {e}")),
    };
    let stem = fixture.file_stem().unwrap_or_default().to_string_lossy();
    let crate_name: String = stem
        .chars()
        .map(|c| if c.is_ascii_alphanumeric() { c } else { '_' })
        .collect();
    let relative = fixture.strip_prefix(workspace).unwrap_or(fixture);
    let mut actual: Option<(&str, String)> = None;
    for edition in editions_of(&source) {
        let this = match compile(toolchain, workspace, relative, &crate_name, edition) {
            Ok(this) => this,
            Err(e) => return Outcome::Failed(e),
        };
        match &actual {
            Some((first, text)) if *text != this => {
                return Outcome::Differs(format!(
                    "edition {edition} differs from edition {first}:\n{}",
                    diff(text, &this)
                ))
            }
            Some(_) => {}
            None => actual = Some((edition, this)),
        }
    }
    let actual = actual.map(|(_, text)| text).unwrap_or_default();
    let snapshot = fixture.with_extension("stderr");
    let expected = std::fs::read_to_string(&snapshot).ok();
    if expected.as_deref() == Some(actual.as_str()) {
        return Outcome::Matches;
    }
    if bless {
        return match std::fs::write(&snapshot, &actual) {
            Ok(()) => Outcome::Blessed,
            Err(e) => Outcome::Failed(format!("cannot write {}: {e}", snapshot.display())),
        };
    }
    match expected {
        Some(expected) => Outcome::Differs(diff(&expected, &actual)),
        None => Outcome::Differs(format!(
            "no snapshot {}; rustc said:\n{actual}",
            snapshot.display()
        )),
    }
}

/// Compiles one fixture in one edition; rustc's diagnostics, normalised.
fn compile(
    toolchain: &Toolchain,
    workspace: &Path,
    relative: &Path,
    crate_name: &str,
    edition: &str,
) -> Result<String, String> {
    let out_dir = toolchain.out_dir.join(format!("{crate_name}-{edition}"));
    if let Err(e) = std::fs::create_dir_all(&out_dir) {
        return Err(format!("cannot make {}: {e}", out_dir.display()));
    }
    let output = Command::new(&toolchain.rustc)
        .current_dir(workspace)
        .arg(relative)
        .args(["--edition", edition])
        .args(["--crate-type", "bin", "--crate-name", crate_name])
        .args(["--emit=metadata", "--color=never", "--diagnostic-width=140"])
        .arg("--out-dir")
        .arg(&out_dir)
        .arg("--extern")
        .arg(format!("ombrel={}", toolchain.ombrel_rlib.display()))
        .arg("-L")
        .arg(format!("dependency={}", toolchain.deps.display()))
        .env_remove("RUST_BACKTRACE")
        .output();
    let output = match output {
        Ok(output) => output,
        Err(e) => return Err(format!("cannot run {}: {e}", toolchain.rustc.display())),
    };
    let workspace_text = format!("{}/", workspace.display());
    let out_text = toolchain.out_dir.display().to_string();
    let fixture_text = relative.display().to_string();
    let normaliser = Normaliser {
        workspace: workspace_text.trim_end_matches('/'),
        fixture: &fixture_text,
        out_dir: &out_text,
    };
    Ok(normaliser.run(&String::from_utf8_lossy(&output.stderr)))
}

/// Removes the snapshots whose fixture is gone.
fn remove_orphan_snapshots(ui_dir: &Path) {
    for entry in std::fs::read_dir(ui_dir).into_iter().flatten().flatten() {
        let path = entry.path();
        if path.extension().is_some_and(|ext| ext == "stderr")
            && !path.with_extension("rs").exists()
        {
            eprintln!("ui {} ... removed (no fixture)", path.display());
            let _ = std::fs::remove_file(&path);
        }
    }
}

/// Checks every fixture of `ui_dir` in parallel; panics with the differences.
pub fn run(ui_dir: &Path) {
    let toolchain = match find_toolchain() {
        Ok(toolchain) => toolchain,
        Err(e) => panic!("cannot find the built ombrel library: {e}"),
    };
    let workspace = ui_dir
        .parent()
        .and_then(Path::parent)
        .unwrap_or(ui_dir)
        .to_path_buf();
    let bless = std::env::var_os("OMBREL_BLESS").is_some_and(|v| !v.is_empty() && v != "0");
    let filter = std::env::var("OMBREL_UI_FILTER").unwrap_or_default();
    let mut fixtures: Vec<PathBuf> = std::fs::read_dir(ui_dir)
        .unwrap_or_else(|e| panic!("{}: {e}", ui_dir.display()))
        .flatten()
        .map(|entry| entry.path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "rs"))
        .filter(|path| {
            path.file_stem()
                .is_some_and(|stem| stem.to_string_lossy().contains(&filter))
        })
        .collect();
    fixtures.sort();
    if bless && filter.is_empty() {
        remove_orphan_snapshots(ui_dir);
    }

    let next = AtomicUsize::new(0);
    let results = Mutex::new(Vec::new());
    let workers = std::thread::available_parallelism().map_or(4, |n| n.get());
    std::thread::scope(|scope| {
        for _ in 0..workers.min(fixtures.len()) {
            scope.spawn(|| loop {
                let index = next.fetch_add(1, Ordering::Relaxed);
                let Some(fixture) = fixtures.get(index) else {
                    break;
                };
                let outcome = check_fixture(&toolchain, &workspace, fixture, bless);
                results
                    .lock()
                    .unwrap_or_else(std::sync::PoisonError::into_inner)
                    .push((index, outcome));
            });
        }
    });
    let _ = std::fs::remove_dir_all(&toolchain.out_dir);

    let mut results = results
        .into_inner()
        .unwrap_or_else(std::sync::PoisonError::into_inner);
    results.sort_by_key(|(index, _)| *index);
    let mut failures = String::new();
    for (index, outcome) in &results {
        let name = fixtures[*index].display();
        match outcome {
            Outcome::Matches => eprintln!("ui {name} ... ok"),
            Outcome::Blessed => eprintln!("ui {name} ... blessed"),
            Outcome::Differs(diff) => {
                eprintln!("ui {name} ... MISMATCH");
                let _ = write!(failures, "\n=== {name} (- snapshot, + rustc)\n{diff}");
            }
            Outcome::Failed(why) => {
                eprintln!("ui {name} ... FAILED");
                let _ = write!(failures, "\n=== {name}\n{why}\n");
            }
        }
    }
    assert!(
        failures.is_empty(),
        "ui fixtures differ from their snapshots (OMBREL_BLESS=1 rewrites them):{failures}"
    );
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn normalises_foreign_paths_and_lines() {
        let normaliser = Normaliser {
            workspace: "/w",
            fixture: "tests/ui/a.rs",
            out_dir: "/w/target/ombrel-ui/1",
        };
        let stderr = "error[E0308]: mismatched types\n --> tests/ui/a.rs:3:5\n  |\n3 |     x\n  |\nnote: here\n   --> /w/ombrel/src/field.rs:120:8\n    |\n120 | pub fn debug<T>(t: T) {   \n    |        ^^^^^\n  ::: /rustc/0123456789abcdef0123456789abcdef01234567/library/core/src/fmt/mod.rs:9:1\nsee /w/target/ombrel-ui/1/x.txt\n";
        let expected = "error[E0308]: mismatched types\n --> tests/ui/a.rs:3:5\n  |\n3 |     x\n  |\nnote: here\n   --> $WORKSPACE/ombrel/src/field.rs:LL:CC\n    |\nLL | pub fn debug<T>(t: T) {\n    |        ^^^^^\n  ::: $RUST/core/src/fmt/mod.rs:LL:CC\nsee $OUT/x.txt\n";
        assert_eq!(normaliser.run(stderr), expected);
    }

    #[test]
    fn reads_editions_and_diffs_lines() {
        assert_eq!(editions_of("// edition: 2024\nfn main() {}"), ["2024"]);
        assert_eq!(editions_of("//@ edition:2018\n"), ["2018"]);
        assert_eq!(editions_of("// editions: 2021 2024\n"), ["2021", "2024"]);
        assert_eq!(editions_of("fn main() {}"), ["2021"]);
        assert_eq!(diff("a\nb\nc\n", "a\nx\nc\n"), "  a\n- b\n+ x\n  c\n");
    }
}
