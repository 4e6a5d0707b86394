fn f() { 'outer: loop { for i in 0..10 { while i < 3 { break 'outer; } continue; } } }
