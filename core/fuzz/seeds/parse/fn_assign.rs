fn f() { x = y += 1; a..b; ..; a..=b; r = if c { 1 } else { 2 }; v = [0; 3]; t = (1,); }
