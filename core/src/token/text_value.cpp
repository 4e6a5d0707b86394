/*
 * Creates and frees the shared heap block of a text longer than 15 bytes, and prints texts.
 */
#include "token/text_value.h"

#include <new>
#include <stdexcept>
#include <ostream>

namespace ombrel::token {

void Text::init_heap(const char* s, size_t n) {
    if (n > kSizeMask) throw std::length_error("token text too long");
    void* raw = ::operator new(sizeof(Block) + n + 1);
    Block* b = new (raw) Block{{1}};
    char* chars = b->chars();
    std::memcpy(chars, s, n);
    chars[n] = '\0';
    // In little-endian order the tag lands in rep_[15]: for n = 20 the word is 0xff00000000000014.
    const uint64_t w = static_cast<uint64_t>(n) | uint64_t{kHeapTag} << 56;
    std::memcpy(rep_, &chars, sizeof chars);
    std::memcpy(rep_ + 8, &w, sizeof w);
}

void Text::release_heap() noexcept {
    Block* b = heap_block();
    // Only the last owner, who sees 1, frees the block.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    b->~Block();
    ::operator delete(b);
}

std::ostream& operator<<(std::ostream& os, const Text& t) { return os << t.view(); }

}  // namespace ombrel::token
