async fn f() -> Result<(), E> { let v = fetch().await?; let s = S { a: 1, ..Default::default() }; Ok(()) }
