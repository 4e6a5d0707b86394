#![allow(dead_code)]
mod m { use std::{io::{self, Read}, fmt::*}; pub struct S<T>(T); impl<T> S<T> { pub const X: u8 = 1; fn get(&self) -> &T { &self.0 } } trait Tr { type A; fn f(&self) {} } }
