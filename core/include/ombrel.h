/* The C ABI between the proc-macro bridge (macros/, Rust) and the C++ core.
 *
 * One call, no global state: the bridge encodes the attribute's arguments and the item as
 * two buffers, the core answers with one buffer that the bridge frees with ombrel_free.
 *
 * Wire format (all integers little-endian; u32 = 4 bytes):
 *
 *   buffer  := "OMB1" stream              (4 magic bytes, then one stream, nothing after)
 *   stream  := u32 count, tree * count
 *   tree    := u8 tag, then by tag:
 *     1 Ident    u32 span, u32 len, len bytes   UTF-8 text; a raw identifier keeps its "r#"
 *     2 Punct    u32 span, u8 ch, u8 spacing    ch: one ASCII punctuation character;
 *                                               spacing: 0 alone, 1 joint
 *     3 Literal  u32 span, u32 len, len bytes   the literal's source text, suffix included
 *     4 Group    u8 delimiter, u32 span, u32 open, u32 close, stream
 *                                               delimiter: 0 ( ), 1 { }, 2 [ ], 3 none;
 *                                               span: whole group; open/close: delimiters
 *     5 Input    u32 k                          (answers only) input group number k, reused
 *                                               as received, contents and spans unchanged
 *     6 Contents u8 delimiter, u32 span, u32 open, u32 close, u32 k
 *                                               (answers only) a new group, as tag 4, whose
 *                                               contents are those of input group k unchanged
 *
 *   A span is an index into the bridge's span table; 0 is Span::call_site(). The core only
 *   copies span indices it received (or 0). Input groups are numbered 0, 1, ... in pre-order
 *   (a group before its contents) over the arguments buffer and then the item buffer.
 *   Groups nest at most 1024 deep.
 *
 * Status: 0 = *out holds an answer buffer; nonzero = *out holds a UTF-8 message (no NUL)
 * describing an internal failure, which the bridge reports by panicking. In both cases
 * *out (possibly NULL when *out_len is 0) is released with ombrel_free. The core never lets
 * a C++ exception cross this boundary.
 */
#ifndef OMBREL_H
#define OMBREL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OMBREL_OK 0
#define OMBREL_BAD_INPUT 1      /* a request buffer did not decode */
#define OMBREL_INTERNAL_ERROR 2 /* the core failed (exception, broken invariant, bad answer) */

int ombrel_instrument(const uint8_t* args, size_t args_len, const uint8_t* item, size_t item_len, uint8_t** out,
                      size_t* out_len);

void ombrel_free(uint8_t* p, size_t len);

#ifdef __cplusplus
}
#endif

#endif /* OMBREL_H */
