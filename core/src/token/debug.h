// A structural dump of token trees, for tests and debugging: every token with its kind and
// spacing, so that two streams that print alike but differ in tokens dump differently.
//   identifier `foo`        -> foo
//   literal `1u8`           -> lit:1u8
//   punctuation `+` alone   -> +      joint -> +j
//   groups                  -> ( ... )  { ... }  [ ... ]  invisible: « ... »
// Entries are separated by one blank.
#pragma once

#include <string>

#include "token/token.h"

namespace ombrel::token {

std::string describe(const TokenStream& s);

}  // namespace ombrel::token
