// The text of a token: an immutable string in 16 bytes. Up to 15 bytes are stored inline, so
// copying an identifier or a short literal copies 16 bytes and allocates nothing; a longer
// text lives in one heap block that every copy shares, with an atomic reference count (token
// streams may be copied on one thread and dropped on another).
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ombrel::token {

class Text {
public:
    static constexpr size_t kInlineCapacity = 15;

    Text() noexcept { set_empty(); }
    Text(std::string_view s) { init(s.data(), s.size()); }
    Text(const std::string& s) { init(s.data(), s.size()); }
    Text(const char* s) { init(s, std::strlen(s)); }

    Text(const Text& o) noexcept {
        const bool heap = o.is_heap();
        std::memcpy(rep_, o.rep_, sizeof rep_);
        if (heap) heap_block()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Text(Text&& o) noexcept {
        std::memcpy(rep_, o.rep_, sizeof rep_);
        o.set_empty();
    }
    Text& operator=(const Text& o) noexcept {
        if (o.is_heap()) o.heap_block()->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        std::memcpy(rep_, o.rep_, sizeof rep_);
        return *this;
    }
    Text& operator=(Text&& o) noexcept {
        if (this != &o) {
            release();
            std::memcpy(rep_, o.rep_, sizeof rep_);
            o.set_empty();
        }
        return *this;
    }
    ~Text() { release(); }

    size_t size() const noexcept { return is_heap() ? heap_size() : kInlineCapacity - rep_[kTag]; }
    bool empty() const noexcept { return rep_[kTag] == kInlineCapacity; }
    // Always followed by a NUL.
    const char* data() const noexcept { return is_heap() ? heap_chars() : reinterpret_cast<const char*>(rep_); }
    const char* c_str() const noexcept { return data(); }
    char operator[](size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }

    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }

    bool starts_with(std::string_view p) const noexcept { return view().starts_with(p); }
    bool starts_with(char c) const noexcept { return view().starts_with(c); }
    bool ends_with(std::string_view p) const noexcept { return view().ends_with(p); }
    bool ends_with(char c) const noexcept { return view().ends_with(c); }

    // Whether the two share one heap block (for tests; inline texts never do).
    bool shares_storage_with(const Text& o) const noexcept {
        return is_heap() && o.is_heap() && heap_chars() == o.heap_chars();
    }
    bool is_inline() const noexcept { return !is_heap(); }

    // A text of up to 15 bytes is always inline and a longer one never, so the tag byte alone
    // tells texts of different sizes (or kinds of storage) apart.
    friend bool operator==(const Text& a, const Text& b) noexcept {
        if (a.rep_[kTag] != b.rep_[kTag]) return false;
        // Inline texts keep their unused bytes zero, so their 16 bytes compare as a whole.
        if (!a.is_heap()) return std::memcmp(a.rep_, b.rep_, sizeof a.rep_) == 0;
        return a.heap_view() == b.heap_view();
    }
    friend bool operator==(const Text& a, std::string_view b) noexcept {
        if (b.size() <= kInlineCapacity)
            return a.rep_[kTag] == kInlineCapacity - b.size() && std::memcmp(a.rep_, b.data(), b.size()) == 0;
        return a.is_heap() && a.heap_view() == b;
    }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const Text& a, const char* b) noexcept { return a == std::string_view(b); }
    friend auto operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }
    friend auto operator<=>(const Text& a, std::string_view b) noexcept { return a.view() <=> b; }

private:
    // The header of a heap text; the characters follow it.
    struct Block {
        std::atomic<size_t> refs;
        char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
    };
    // rep_[kTag] is 15 - size for an inline text (so a 15-byte text ends in a NUL too). A heap
    // text has kHeapTag there, the address of its characters in rep_[0..8) and its size in
    // the low 56 bits of rep_[8..16).
    static constexpr size_t kTag = 15;
    static constexpr unsigned char kHeapTag = 0xff;
    static constexpr uint64_t kSizeMask = (uint64_t{1} << 56) - 1;
    static_assert(std::endian::native == std::endian::little, "the tag byte overlaps the size's high byte");

    bool is_heap() const noexcept { return rep_[kTag] == kHeapTag; }
    const char* heap_chars() const noexcept {
        const char* c;
        std::memcpy(&c, rep_, sizeof c);
        return c;
    }
    size_t heap_size() const noexcept {
        uint64_t w;
        std::memcpy(&w, rep_ + 8, sizeof w);
        return static_cast<size_t>(w & kSizeMask);
    }
    std::string_view heap_view() const noexcept { return {heap_chars(), heap_size()}; }
    Block* heap_block() const noexcept {
        return reinterpret_cast<Block*>(const_cast<char*>(heap_chars()) - sizeof(Block));
    }
    void set_empty() noexcept {
        std::memset(rep_, 0, sizeof rep_);
        rep_[kTag] = kInlineCapacity;
    }
    void init(const char* s, size_t n) {
        if (n <= kInlineCapacity) {
            std::memset(rep_, 0, sizeof rep_);
            if (n != 0) std::memcpy(rep_, s, n);
            rep_[kTag] = static_cast<unsigned char>(kInlineCapacity - n);
        } else {
            init_heap(s, n);
        }
    }
    void init_heap(const char* s, size_t n);
    void release() noexcept {
        if (is_heap()) release_heap();
    }
    void release_heap() noexcept;

    alignas(8) unsigned char rep_[16];
};

static_assert(sizeof(Text) == 16);

std::ostream& operator<<(std::ostream& os, const Text& t);

// A hash for containers of std::string looked up by Text or std::string_view too (with
// std::equal_to<>).
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Building messages and names: "`" + t.text + "`".
inline std::string operator+(std::string a, const Text& b) { return std::move(a.append(b.view())); }
inline std::string operator+(const char* a, const Text& b) { return std::string(a).append(b.view()); }
inline std::string operator+(const Text& a, std::string_view b) { return a.str().append(b); }
inline std::string operator+(const Text& a, const char* b) { return a.str().append(b); }

}  // namespace ombrel::token
