//! The `#[instrument]` attribute. All of its logic lives in the C++ core; this crate only
//! carries rustc's tokens across the C ABI and back (the byte format is described in
//! core/include/ombrel.h).
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

extern "C" {
    fn ombrel_instrument(
        args: *const u8,
        args_len: usize,
        item: *const u8,
        item_len: usize,
        out: *mut *mut u8,
        out_len: *mut usize,
    ) -> i32;
    fn ombrel_free(p: *mut u8, len: usize);
}

const MAGIC: &[u8; 4] = b"OMB1";
const TAG_IDENT: u8 = 1;
const TAG_PUNCT: u8 = 2;
const TAG_LITERAL: u8 = 3;
const TAG_GROUP: u8 = 4;
const TAG_INPUT_GROUP: u8 = 5;
const TAG_INPUT_CONTENTS: u8 = 6;
const MAX_NESTING: usize = 1024;

/// Both directions share one table of spans (index 0 is the call site) and the input's
/// groups in pre-order, which the answer may name to reuse them as they are.
struct Bridge {
    spans: Vec<Span>,
    groups: Vec<Group>,
}

impl Bridge {
    fn span_index(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        (self.spans.len() - 1) as u32
    }

    fn encode(&mut self, stream: TokenStream) -> Vec<u8> {
        let mut buf = MAGIC.to_vec();
        self.encode_stream(stream, &mut buf);
        buf
    }

    fn encode_stream(&mut self, stream: TokenStream, buf: &mut Vec<u8>) {
        let at = buf.len();
        buf.extend_from_slice(&[0; 4]);
        let mut count: u32 = 0;
        for tree in stream {
            count += 1;
            match tree {
                TokenTree::Ident(i) => {
                    buf.push(TAG_IDENT);
                    let s = self.span_index(i.span());
                    put_u32(buf, s);
                    put_text(buf, &i.to_string());
                }
                TokenTree::Punct(p) => {
                    buf.push(TAG_PUNCT);
                    let s = self.span_index(p.span());
                    put_u32(buf, s);
                    buf.push(p.as_char() as u8);
                    buf.push(if p.spacing() == Spacing::Joint { 1 } else { 0 });
                }
                TokenTree::Literal(l) => {
                    buf.push(TAG_LITERAL);
                    let s = self.span_index(l.span());
                    put_u32(buf, s);
                    put_text(buf, &l.to_string());
                }
                TokenTree::Group(g) => {
                    buf.push(TAG_GROUP);
                    buf.push(match g.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    });
                    let whole = self.span_index(g.span());
                    let open = self.span_index(g.span_open());
                    let close = self.span_index(g.span_close());
                    put_u32(buf, whole);
                    put_u32(buf, open);
                    put_u32(buf, close);
                    let inner = g.stream();
                    self.groups.push(g);
                    self.encode_stream(inner, buf);
                }
            }
        }
        buf[at..at + 4].copy_from_slice(&count.to_le_bytes());
    }

    fn decode(&self, bytes: &[u8]) -> TokenStream {
        let mut r = Reader { bytes, pos: 0 };
        if r.take(4) != MAGIC {
            broken("missing header");
        }
        let s = self.decode_stream(&mut r, 0);
        if r.pos != bytes.len() {
            broken("trailing bytes");
        }
        s
    }

    fn span(&self, r: &mut Reader) -> Span {
        let i = r.u32() as usize;
        match self.spans.get(i) {
            Some(s) => *s,
            None => broken("span index out of range"),
        }
    }

    fn input_group(&self, r: &mut Reader) -> &Group {
        let k = r.u32() as usize;
        match self.groups.get(k) {
            Some(g) => g,
            None => broken("input group index out of range"),
        }
    }

    fn decode_stream(&self, r: &mut Reader, depth: usize) -> TokenStream {
        if depth > MAX_NESTING {
            broken("groups nested too deeply");
        }
        let count = r.u32();
        let mut trees = Vec::with_capacity((count as usize).min(r.remaining()));
        for _ in 0..count {
            let tree = match r.u8() {
                TAG_IDENT => {
                    let span = self.span(r);
                    let text = r.text();
                    match text.strip_prefix("r#") {
                        Some(raw) => TokenTree::Ident(Ident::new_raw(raw, span)),
                        None => TokenTree::Ident(Ident::new(text, span)),
                    }
                }
                TAG_PUNCT => {
                    let span = self.span(r);
                    let ch = r.u8() as char;
                    let spacing = match r.u8() {
                        0 => Spacing::Alone,
                        1 => Spacing::Joint,
                        _ => broken("bad spacing"),
                    };
                    let mut p = Punct::new(ch, spacing);
                    p.set_span(span);
                    TokenTree::Punct(p)
                }
                TAG_LITERAL => {
                    let span = self.span(r);
                    let text = r.text();
                    let mut l: Literal = match text.parse() {
                        Ok(l) => l,
                        Err(_) => broken(&format!("invalid literal `{}`", text)),
                    };
                    l.set_span(span);
                    TokenTree::Literal(l)
                }
                tag @ (TAG_GROUP | TAG_INPUT_CONTENTS) => {
                    let delimiter = match r.u8() {
                        0 => Delimiter::Parenthesis,
                        1 => Delimiter::Brace,
                        2 => Delimiter::Bracket,
                        3 => Delimiter::None,
                        _ => broken("bad delimiter"),
                    };
                    let span = self.span(r);
                    // Stable proc_macro can give a new group only one span for both delimiters.
                    let _open = self.span(r);
                    let _close = self.span(r);
                    let inner = if tag == TAG_GROUP {
                        self.decode_stream(r, depth + 1)
                    } else {
                        // The contents of an input group, in one call rather than token by token.
                        self.input_group(r).stream()
                    };
                    let mut g = Group::new(delimiter, inner);
                    g.set_span(span);
                    TokenTree::Group(g)
                }
                TAG_INPUT_GROUP => TokenTree::Group(self.input_group(r).clone()),
                _ => broken("bad tag"),
            };
            trees.push(tree);
        }
        trees.into_iter().collect()
    }
}

struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

impl<'a> Reader<'a> {
    fn remaining(&self) -> usize {
        self.bytes.len() - self.pos
    }
    fn take(&mut self, n: usize) -> &'a [u8] {
        if self.remaining() < n {
            broken("truncated");
        }
        let s = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        s
    }
    fn u8(&mut self) -> u8 {
        self.take(1)[0]
    }
    fn u32(&mut self) -> u32 {
        let b = self.take(4);
        u32::from_le_bytes([b[0], b[1], b[2], b[3]])
    }
    fn text(&mut self) -> &'a str {
        let n = self.u32() as usize;
        match std::str::from_utf8(self.take(n)) {
            Ok(s) => s,
            Err(_) => broken("text is not UTF-8"),
        }
    }
}

fn put_u32(buf: &mut Vec<u8>, v: u32) {
    buf.extend_from_slice(&v.to_le_bytes());
}

fn put_text(buf: &mut Vec<u8>, s: &str) {
    put_u32(buf, s.len() as u32);
    buf.extend_from_slice(s.as_bytes());
}

fn broken(what: &str) -> ! {
    panic!("ombrel: malformed answer from the core: {}", what)
}

/// Instruments a function with an ombrel span.
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut bridge = Bridge {
        spans: vec![Span::call_site()],
        groups: Vec::new(),
    };
    let args = bridge.encode(args);
    let item = bridge.encode(item);
    let mut out: *mut u8 = std::ptr::null_mut();
    let mut out_len: usize = 0;
    // SAFETY: both buffers are valid for their lengths during the call; the core writes a
    // buffer it allocated (or null with length 0) into `out`/`out_len`.
    let status = unsafe {
        ombrel_instrument(
            args.as_ptr(),
            args.len(),
            item.as_ptr(),
            item.len(),
            &mut out,
            &mut out_len,
        )
    };
    let answer: Vec<u8> = if out.is_null() || out_len == 0 {
        Vec::new()
    } else {
        // SAFETY: the core handed over `out_len` initialised bytes at `out`.
        unsafe { std::slice::from_raw_parts(out, out_len) }.to_vec()
    };
    // SAFETY: `out` came from the core and is released once, by the core.
    unsafe { ombrel_free(out, out_len) };
    if status != 0 {
        panic!("{}", String::from_utf8_lossy(&answer));
    }
    bridge.decode(&answer)
}
