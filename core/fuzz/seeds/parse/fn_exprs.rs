fn f(&self, v: Vec<u8>) -> u8 { let x = v[0] as u32 + 1 * 2 << 3; if x > 3 && !flag { return 1; } else if let Some(y) = g() { y } else { 0 } }
