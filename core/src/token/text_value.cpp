#include "token/text_value.h"

#include <new>
#include <ostream>

namespace ombrel::token {

void Text::init_heap(const char* s, size_t n) {
    void* raw = ::operator new(sizeof(Block) + n + 1);
    Block* b = new (raw) Block{{1}, n};
    std::memcpy(b->chars(), s, n);
    b->chars()[n] = '\0';
    std::memset(rep_, 0, sizeof rep_);
    std::memcpy(rep_, &b, sizeof b);
    rep_[kTag] = kHeapTag;
}

void Text::free_block(Block* b) noexcept {
    b->~Block();
    ::operator delete(b);
}

std::ostream& operator<<(std::ostream& os, const Text& t) { return os << t.view(); }

}  // namespace ombrel::token
