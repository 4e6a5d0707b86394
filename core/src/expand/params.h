// Which names a parameter binds, and how each recorded value is handed to the span.
#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/node.h"
#include "token/token.h"

namespace ombrel::expand {

// How a recorded parameter's value reaches the span: as it is (`name = name`) or through
// the debug wrapper (`name = ::ombrel::field::debug(&name)`).
struct RecordType {
    enum Kind : uint8_t { ByValue, ByDebug };
    Kind kind = ByDebug;

    constexpr RecordType(Kind k = ByDebug) : kind(k) {}
    friend constexpr bool operator==(RecordType, RecordType) = default;

    // ByValue for a path type whose last segment's identifier is in VALUE_TYPE_NAMES, or a
    // reference (at any depth) to one; ByDebug for everything else.
    static RecordType parse_from_ty(const syntax::Node& ty);
};

// The last path segments (references looked through) of the types recorded by value.
inline constexpr std::array<std::string_view, 30> VALUE_TYPE_NAMES = {
    "bool",       "str",         "u8",          "i8",          "u16",         "i16",
    "u32",        "i32",         "u64",         "i64",         "u128",        "i128",
    "f32",        "f64",         "usize",       "isize",       "String",      "NonZeroU8",
    "NonZeroI8",  "NonZeroU16",  "NonZeroI16",  "NonZeroU32",  "NonZeroI32",  "NonZeroU64",
    "NonZeroI64", "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};

// The identifiers a parameter pattern binds, in written order, depth first: an identifier
// pattern gives its name with `top`; reference patterns pass `top` on; the names inside
// struct, tuple and tuple-struct patterns are ByDebug; every other pattern gives nothing.
std::vector<std::pair<token::TokenTree, RecordType>> param_names(syntax::Node pat, RecordType top);

// One name bound by a parameter: shown as `shown_name` (and matched against `skip` and
// custom field names), read through `bound_name`.
struct ParamEntry {
    token::TokenTree shown_name;
    token::TokenTree bound_name;
    RecordType record_type = RecordType::ByDebug;
};

// The entries of a parameter group (a Group(paren) node of a signature), in order. With a
// receiver type, a parameter bound as `_self` is shown as `self`.
std::vector<ParamEntry> param_entries(const syntax::Node& params, bool has_receiver_type);

}  // namespace ombrel::expand
