fn f<'a>(x: &'a str) -> impl Fn(u8) -> u8 + 'a { move |y: u8| -> u8 { y + x.len() as u8 } }
