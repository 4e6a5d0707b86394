pub(crate) async unsafe extern "C" fn f<T: Clone + ?Sized, const N: usize>(x: &mut T, (a, b): (u8, u8)) -> Option<[T; N]> where T: Send { None }
