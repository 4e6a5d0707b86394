enum E { A, B(u8), C { x: i32 } = 3 } union U { a: u8 } static mut X: u8 = 0; type T<U> = Vec<U>; extern crate core as c;
