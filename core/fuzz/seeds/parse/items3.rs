extern "C" { fn abort() -> !; static errno: i32; } macro_rules! m { ($x:expr) => { $x }; } m!(1);
