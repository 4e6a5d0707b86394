fn f(x: for<'a> fn(&'a u8) -> u8, y: dyn Tr + Send, z: *const [u8]) { x.m::<u8>()[1..].iter().map(|&(a, _)| a).sum::<u8>(); }
