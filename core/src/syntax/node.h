// The lossless syntax tree: each node has a kind and children (nodes or tokens) in source
// order, so printing a node gives back exactly the tokens it was read from, with their spans
// and spacing. Nodes are plain values: copying a node copies the whole subtree.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "token/token.h"

namespace ombrel::syntax {

using token::Delimiter;
using token::Span;
using token::TokenStream;
using token::TokenTree;

enum class NodeKind : uint16_t {
#define OMBREL_NODE(kind, layout) kind,
#include "syntax/node_kinds.def"
#undef OMBREL_NODE
};

std::string_view kind_name(NodeKind kind);

namespace detail {
// A per-thread cache of freed child-list blocks by size class (32, 64, ... 8192 bytes), so
// that building and dropping the many small lists of a tree costs a list pop and push instead
// of malloc and free. Each block is allocated on its own, so a block may be freed on any
// thread; a thread's cache is released when the thread ends (after that, blocks go straight
// back to free). Larger blocks bypass the cache.
inline constexpr size_t kPoolClasses = 9;
inline constexpr size_t kPoolMinBytes = 32;
// At most this many bytes are kept per thread and class.
inline constexpr size_t kPoolMaxCachedBytes = size_t{1} << 20;
// Every class a list's block can have (capacities below 2^32), cached or not: the classes from
// kPoolClasses on have an always empty list and no room, so they need no check of their own.
inline constexpr size_t kPoolSlots = 32;

struct FreeBlock {
    FreeBlock* next;
};
// Plain data, so that reaching it costs no initialisation check.
struct Pool {
    FreeBlock* heads[kPoolSlots];
    // How many more blocks of the class may be cached: zero before the thread's first
    // allocation and after its end, so that a freed block then goes straight to free.
    uint32_t room[kPoolSlots];
    enum : uint8_t { NotStarted, Live, Gone } state;
};
extern __thread Pool pool;

void* pool_allocate_slow(size_t c);

inline size_t pool_class_bytes(size_t c) { return kPoolMinBytes << c; }

// A cached block of class c, or nullptr when the cache has none.
inline void* pool_take_cached(size_t c) {
    FreeBlock* b = pool.heads[c];
    if (b) {
        pool.heads[c] = b->next;
        ++pool.room[c];
    }
    return b;
}

// A block of pool_class_bytes(c) bytes (c < kPoolSlots).
inline void* pool_allocate(size_t c) {
    if (void* b = pool_take_cached(c)) return b;
    return pool_allocate_slow(c);
}

inline void pool_deallocate(void* p, size_t c) noexcept {
    if (pool.room[c]) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = pool.heads[c];
        pool.heads[c] = b;
        --pool.room[c];
        return;
    }
    std::free(p);
}
}  // namespace detail

struct Node;

// A node's children, in source order: a vector of nodes whose storage comes from the
// per-thread pool. Nodes hold no pointers into themselves, so growing moves them bytewise.
class Nodes {
public:
    using value_type = Node;
    using size_type = size_t;
    using iterator = Node*;
    using const_iterator = const Node*;
    using reverse_iterator = std::reverse_iterator<Node*>;
    using const_reverse_iterator = std::reverse_iterator<const Node*>;

    Nodes() noexcept = default;
    Nodes(std::initializer_list<Node> nodes);
    Nodes(const Nodes& other);
    Nodes& operator=(const Nodes& other);
    Nodes(Nodes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          cap_(std::exchange(other.cap_, 0)) {}
    Nodes& operator=(Nodes&& other) noexcept {
        Node* d = std::exchange(other.data_, nullptr);
        uint32_t n = std::exchange(other.size_, 0);
        uint32_t c = std::exchange(other.cap_, 0);
        // `other` was taken first: it may be the children of a node let go of here.
        if (data_) release(data_, size_, cap_);
        data_ = d;
        size_ = n;
        cap_ = c;
        return *this;
    }
    [[gnu::always_inline]] ~Nodes() {
        if (data_) release(data_, size_, cap_);
    }

    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    Node* data() { return data_; }
    const Node* data() const { return data_; }
    Node* begin() { return data_; }
    const Node* begin() const { return data_; }
    Node* end();
    const Node* end() const;
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    Node& operator[](size_t i);
    const Node& operator[](size_t i) const;
    Node& front() { return *data_; }
    const Node& front() const { return *data_; }
    Node& back();
    const Node& back() const;

    // A new list asking for a few nodes gets its first block inline, as on its first push.
    void reserve(size_t n) {
        if (n > cap_ && !(n <= kFirstCapacity && take_cached_block())) grow_to(n);
    }
    [[gnu::always_inline]] void push_back(Node&& n);
    void push_back(const Node& n);
    template <typename... Args>
    Node& emplace_back(Args&&... args);
    void pop_back();
    void clear() noexcept;
    // Inserts before `pos`; returns the position of the first inserted node.
    Node* insert(const Node* pos, Node&& n);
    template <typename It>
    Node* insert(const Node* pos, It first, It last);
    // Removes [first, last) / the node at `pos`; returns the position after the removed ones.
    Node* erase(const Node* first, const Node* last);
    Node* erase(const Node* pos);

private:
    // The capacity a list without a block gets on its first push. Most lists hold a single
    // node, and most of the others a few: a block for four serves them all without a move.
    static constexpr uint32_t kFirstCapacity = 4;

    // Room for at least `n` nodes; existing nodes are moved bytewise. Capacities are powers
    // of two.
    void grow_to(size_t n);
    // Room for one more node in a full list.
    void grow();
    // The capacity a full list of capacity `cap` grows to.
    static size_t next_capacity(size_t cap);
    // Moves the nodes bytewise to a new block for at least `n` nodes.
    void relocate(size_t n);
    // Moves the nodes bytewise to the block `d` of capacity `cap`, freeing the old block.
    void move_to(Node* d, size_t cap) noexcept;
    // Gives a list without a block its first block from the pool's cache, if it has one:
    // inline, so that a node made for the push is built right in its place.
    [[gnu::always_inline]] bool take_cached_block() noexcept;
    // push_back into a full list.
    [[gnu::noinline]] void push_back_slow(Node&& n);
    // emplace_back from values that cannot refer into the list.
    template <typename... Vs>
    Node& emplace_values(Vs... vs);
    static void* allocate(size_t cap);
    static void deallocate(Node* p, size_t cap) noexcept;
    // Makes room for `k` more nodes at index `at`, shifting the tail; size grows by `k`.
    Node* open_gap(size_t at, size_t k);
    // Destroys the `n` nodes of the block `d` of capacity `cap` and frees it.
    static void release(Node* d, uint32_t n, uint32_t cap) noexcept;

    Node* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t cap_ = 0;
};

struct Node {
    NodeKind kind = NodeKind::Token;

private:
    // Whether `tok_` is the node's own heap copy (deleted with the node).
    bool owned_ = false;
    // Token: the token itself (a group here is kept verbatim, contents included).
    // Group: the group token whose delimiter and spans the node has (its contents are the
    // node's children, not the token's stream). Other kinds: null.
    // A parsed token points into the token trees the parse read, which outlive the tree; a
    // token made by code (or replaced by a visitor) is owned by the node.
    const TokenTree* tok_ = nullptr;

public:
    Nodes children;

    Node() = default;
    // A Token node referring to `t`, which must outlive the node and every copy of it.
    explicit Node(const TokenTree* t) noexcept : tok_(t) {}
    Node(const Node& other);
    Node& operator=(const Node& other);
    Node(Node&& other) noexcept
        : kind(other.kind),
          owned_(std::exchange(other.owned_, false)),
          tok_(std::exchange(other.tok_, nullptr)),
          children(std::move(other.children)) {}
    [[gnu::always_inline]] Node& operator=(Node&& other) noexcept {
        // `other` may be one of the children replaced here (or this node): it is taken whole
        // before what this node had is let go of.
        NodeKind k = other.kind;
        bool o = std::exchange(other.owned_, false);
        const TokenTree* t = std::exchange(other.tok_, nullptr);
        Nodes c(std::move(other.children));
        drop_tok();
        kind = k;
        owned_ = o;
        tok_ = t;
        children = std::move(c);
        return *this;
    }
    [[gnu::always_inline]] ~Node() { drop_tok(); }

    // The node's token (see above); an empty token for the other kinds.
    const TokenTree& tok() const { return tok_ ? *tok_ : empty_token(); }
    // Gives the node its own copy of `t` as its token.
    void set_tok(TokenTree t);
    // Gives the node and all its descendants their own copies of the tokens they refer to, so
    // that the tree no longer depends on the token trees it was parsed from.
    void own_tokens();

    // A Token node owning `t`.
    static Node token(TokenTree t);
    // A Group node with `g`'s delimiter and spans (g's stream is ignored) and the given children;
    // it refers to `g`, which must outlive the node and every copy of it.
    static Node group(const TokenTree& g, Nodes children) { return Node(NodeKind::Group, &g, std::move(children)); }
    // A Token node referring to `t` (see the constructor).
    static Node token_ref(const TokenTree& t) { return Node(&t); }
    static Node make(NodeKind kind, Nodes children) { return Node(kind, nullptr, std::move(children)); }

    bool is(NodeKind k) const { return kind == k; }
    bool is_token() const { return kind == NodeKind::Token; }
    bool is_ident() const { return kind == NodeKind::Token && tok().is_ident(); }
    bool is_ident(std::string_view text) const { return kind == NodeKind::Token && tok().is_ident(text); }
    bool is_punct(char c) const { return kind == NodeKind::Token && tok().is_punct(c); }
    bool is_group(Delimiter d) const { return kind == NodeKind::Group && tok().delimiter == d; }

    // The span of the node: the span of its first token (a group's opening delimiter),
    // Span::call_site() for a node without tokens.
    Span span() const;
    // The first and last token trees of the node as printed (nullptr when it has none).
    const TokenTree* first_token() const;

    // The first direct child of the kind, or nullptr.
    const Node* child(NodeKind k) const;
    Node* child(NodeKind k);
    // The first direct child that is the identifier token `text` (a keyword such as `async`).
    const Node* child_ident(std::string_view text) const;

private:
    friend class Nodes;

    Node(NodeKind k, const TokenTree* t, Nodes&& c) noexcept : kind(k), tok_(t), children(std::move(c)) {}
    void drop_tok() noexcept {
        if (owned_) [[unlikely]] delete_tok();
    }
    [[gnu::noinline]] void delete_tok() noexcept;
    static const TokenTree& empty_token();
};

static_assert(sizeof(Node) <= 32, "Node is copied and moved on every parse step: keep it small");

// Capacities are powers of two; one node fills the smallest pool class.
static_assert(sizeof(Node) == detail::kPoolMinBytes);

namespace detail {
// The pool class of a block for `cap` nodes (a power of two: never zero).
inline size_t pool_class_of(size_t cap) {
    if (cap == 0) __builtin_unreachable();
    return static_cast<size_t>(std::countr_zero(cap));
}
}  // namespace detail

inline void* Nodes::allocate(size_t cap) { return detail::pool_allocate(detail::pool_class_of(cap)); }

inline void Nodes::deallocate(Node* p, size_t cap) noexcept { detail::pool_deallocate(p, detail::pool_class_of(cap)); }

inline Node* Nodes::end() { return data_ + size_; }
inline const Node* Nodes::end() const { return data_ + size_; }
inline Node& Nodes::operator[](size_t i) { return data_[i]; }
inline const Node& Nodes::operator[](size_t i) const { return data_[i]; }
inline Node& Nodes::back() { return data_[size_ - 1]; }
inline const Node& Nodes::back() const { return data_[size_ - 1]; }
inline Node* Nodes::erase(const Node* pos) { return erase(pos, pos + 1); }

inline bool Nodes::take_cached_block() noexcept {
    constexpr auto c = static_cast<size_t>(std::countr_zero(kFirstCapacity));
    if (data_) return false;
    void* b = detail::pool_take_cached(c);
    if (!b) return false;
    data_ = static_cast<Node*>(b);
    cap_ = kFirstCapacity;
    return true;
}

inline void Nodes::push_back(Node&& n) {
    if (size_ == cap_ && !take_cached_block()) [[unlikely]] {
        push_back_slow(std::move(n));
        return;
    }
    new (data_ + size_) Node(std::move(n));
    ++size_;
}

inline void Nodes::push_back(const Node& n) {
    if (size_ == cap_) [[unlikely]] {
        push_back_slow(Node(n));  // `n` may live in this list: copied before the list grows
        return;
    }
    new (data_ + size_) Node(n);
    ++size_;
}

template <typename... Vs>
Node& Nodes::emplace_values(Vs... vs) {
    if (size_ == cap_ && !take_cached_block()) [[unlikely]] grow();
    Node* n = new (data_ + size_) Node(vs...);
    ++size_;
    return *n;
}

template <typename... Args>
Node& Nodes::emplace_back(Args&&... args) {
    // Scalars (a token's address) are taken by value before the list grows; anything else may
    // refer into the list, so the node is made first.
    if constexpr ((std::is_scalar_v<std::remove_cvref_t<Args>> && ...)) {
        return emplace_values<std::remove_cvref_t<Args>...>(args...);
    } else {
        if (size_ == cap_) [[unlikely]] {
            push_back_slow(Node(std::forward<Args>(args)...));
            return back();
        }
        Node* n = new (data_ + size_) Node(std::forward<Args>(args)...);
        ++size_;
        return *n;
    }
}

inline void Nodes::pop_back() {
    --size_;
    data_[size_].~Node();
}

template <typename It>
Node* Nodes::insert(const Node* pos, It first, It last) {
    Nodes made;  // built first: the range may refer into this list
    for (; first != last; ++first) made.emplace_back(*first);
    size_t at = static_cast<size_t>(pos - data_);
    Node* gap = open_gap(at, made.size_);
    if (made.size_) std::memcpy(static_cast<void*>(gap), static_cast<const void*>(made.data_), made.size_ * sizeof(Node));
    made.size_ = 0;  // moved bytewise into the gap
    return gap;
}

// Appends the node's tokens to `out`, each with its own span and spacing.
void print(const Node& node, TokenStream& out);
TokenStream print(const Node& node);
void print(const Nodes& nodes, TokenStream& out);

// Structural equality: kinds and token texts (and punctuation spacing, delimiters) compared
// node by node, spans ignored.
bool structurally_equal(const Node& a, const Node& b);

// A debug dump: one node per line, indented, with kinds and token texts.
std::string dump(const Node& node);

}  // namespace ombrel::syntax
