fn f() { let x: <T as Tr>::A = <T>::new(); let y = &raw const z; let [a, b] = arr else { return }; unsafe { *p = 1 }; const { 1 }; x.0.1; }
