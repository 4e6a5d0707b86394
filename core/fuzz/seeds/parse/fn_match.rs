fn f() { match x { Some(ref a @ 1..=5) | Some(a) if a > 0 => {} S { a, b: _, .. } => (), [first, .., last] => g(), _ => unreachable!() } }
