//! Compiles the C++ core (every `.cpp` under core/src) with the system C++ compiler, in
//! parallel, into a static library that the proc-macro links. Uses nothing but std.

use std::env;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = match std::fs::read_dir(dir) {
        Ok(e) => e,
        Err(e) => panic!("cannot read {}: {}", dir.display(), e),
    };
    for entry in entries {
        let path = entry.expect("directory entry").path();
        if path.is_dir() {
            collect_sources(&path, out);
        } else if path.extension().is_some_and(|x| x == "cpp") {
            out.push(path);
        }
    }
}

fn split_flags(v: &str) -> Vec<String> {
    v.split_whitespace().map(str::to_owned).collect()
}

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let core = manifest.join("..").join("core");
    let src = core.join("src");
    let include = core.join("include");
    let out_dir = PathBuf::from(env::var("OUT_DIR").expect("OUT_DIR"));

    println!("cargo:rerun-if-changed={}", src.display());
    println!("cargo:rerun-if-changed={}", include.display());
    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "CXXFLAGS", "CXXSTDLIB", "AR"] {
        println!("cargo:rerun-if-env-changed={}", var);
    }

    let mut sources = Vec::new();
    collect_sources(&src, &mut sources);
    sources.sort();

    let cxx = env::var("CXX")
        .ok()
        .filter(|s| !s.is_empty())
        .unwrap_or_else(|| "c++".to_owned());
    let extra = env::var("CXXFLAGS")
        .map(|v| split_flags(&v))
        .unwrap_or_default();
    let obj_dir = out_dir.join("obj");
    std::fs::create_dir_all(&obj_dir).expect("create object directory");
    // Objects of files that no longer exist must not end up in the archive.
    if let Ok(entries) = std::fs::read_dir(&obj_dir) {
        for e in entries.flatten() {
            let _ = std::fs::remove_file(e.path());
        }
    }

    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|s| {
            let rel = s.strip_prefix(&src).unwrap_or(s);
            let name = rel.to_string_lossy().replace(['/', '\\'], "__");
            obj_dir.join(format!("{}.o", name))
        })
        .collect();

    let jobs = thread::available_parallelism()
        .map(|n| n.get())
        .unwrap_or(4)
        .min(sources.len().max(1));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::SeqCst);
                if i >= sources.len() {
                    break;
                }
                let mut cmd = Command::new(&cxx);
                cmd.arg("-std=c++20")
                    .arg("-O2")
                    .arg("-fPIC")
                    // Nothing interposes the core's functions: let calls between them inline.
                    .arg("-fno-semantic-interposition")
                    .arg("-DNDEBUG")
                    .arg("-I")
                    .arg(&src)
                    .arg("-I")
                    .arg(&include)
                    .args(&extra)
                    .arg("-c")
                    .arg(&sources[i])
                    .arg("-o")
                    .arg(&objects[i]);
                match cmd.output() {
                    Ok(o) if o.status.success() => {}
                    Ok(o) => failures.lock().unwrap().push(format!(
                        "{} failed on {}:\n{}{}",
                        cxx,
                        sources[i].display(),
                        String::from_utf8_lossy(&o.stdout),
                        String::from_utf8_lossy(&o.stderr)
                    )),
                    Err(e) => failures
                        .lock()
                        .unwrap()
                        .push(format!("cannot run the C++ compiler `{}`: {}", cxx, e)),
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        panic!("compiling the C++ core failed:\n{}", failures.join("\n"));
    }

    let ar = env::var("AR")
        .ok()
        .filter(|s| !s.is_empty())
        .unwrap_or_else(|| "ar".to_owned());
    let lib = out_dir.join("libombrel_core.a");
    let _ = std::fs::remove_file(&lib);
    let status = Command::new(&ar)
        .arg("crs")
        .arg(&lib)
        .args(&objects)
        .status()
        .unwrap_or_else(|e| panic!("cannot run `{}`: {}", ar, e));
    if !status.success() {
        panic!("`{} crs` failed", ar);
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=ombrel_core");
    // A symbol the core lacks would otherwise surface only when rustc loads the macro, as
    // an unhelpful "can't find crate"; make it a link error here instead.
    if env::var("CARGO_CFG_TARGET_OS").is_ok_and(|os| os == "linux") {
        println!("cargo:rustc-link-arg=-Wl,--no-undefined");
    }
    let stdlib = env::var("CXXSTDLIB").unwrap_or_else(|_| "stdc++".to_owned());
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={}", stdlib);
    }
}
