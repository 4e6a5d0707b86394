// Code point tables outside ASCII, as sorted, disjoint, inclusive ranges (generated into
// unicode_tables.cpp by unicode_tables.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrel::token::text::tables {

struct Range {
    char32_t lo, hi;
};

extern const Range kXidStart[];
extern const size_t kXidStart_size;
extern const Range kXidContinue[];
extern const size_t kXidContinue_size;
// What `char::escape_debug` writes as `\u{...}`: Grapheme_Extend, and the categories Cc, Cf,
// Cs, Co, Cn, Zl, Zp and Zs (the blank excepted, which is ASCII).
extern const Range kDebugEscaped[];
extern const size_t kDebugEscaped_size;

bool contains(const Range* table, size_t size, char32_t c);

}  // namespace ombrel::token::text::tables
