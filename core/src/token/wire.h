// The byte format of token streams between the bridge and the core; described in
// include/ombrel.h. Decoding validates everything and reports malformed input as an Error.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "token/result.h"
#include "token/token.h"

namespace ombrel::token::wire {

inline constexpr size_t kMaxNesting = 1024;

enum Tag : uint8_t { kIdent = 1, kPunct = 2, kLiteral = 3, kGroup = 4, kInputGroup = 5, kInputContents = 6 };

// Decodes one buffer ("OMB1" + stream). Input-group references are refused.
Result<TokenStream> decode(const uint8_t* data, size_t len);

// The groups of a request, numbered in pre-order over the argument stream and then the
// item stream. The streams must outlive this index and stay unchanged.
class InputGroups {
public:
    InputGroups() = default;
    InputGroups(const TokenStream& args, const TokenStream& item);
    // The number of the input group equal to `g` in everything (kind, texts, spacing,
    // delimiters and every span, recursively), if there is one.
    std::optional<uint32_t> find(const TokenTree& g) const;
    // The number of an input group whose contents are exactly `s` (every span included), if
    // there is one; an empty stream has none.
    std::optional<uint32_t> find_contents(const TokenStream& s) const;
    size_t size() const { return count_; }

private:
    void index(const TokenStream& s);
    std::unordered_map<uint32_t, std::pair<uint32_t, const TokenTree*>> by_span_;
    // Keyed by the span of a group's first tree.
    std::unordered_map<uint32_t, std::pair<uint32_t, const TokenTree*>> by_first_span_;
    uint32_t count_ = 0;
};

// Encodes `s` as a buffer. With `reuse`, a group that is exactly an input group is sent as
// a reference to it, and a group whose contents are exactly an input group's as its own
// delimiter and spans around a reference to those contents. A token the bridge could not rebuild (an empty or malformed
// identifier, a punctuation character outside Rust's set, an empty literal) is an Error.
Result<std::vector<uint8_t>> encode(const TokenStream& s, const InputGroups* reuse = nullptr);

// Exact equality: text_equal, and every span equal too.
using token::exactly_equal;

}  // namespace ombrel::token::wire
