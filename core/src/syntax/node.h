// The lossless syntax tree: each node has a kind and children (nodes or tokens) in source
// order, so printing a node gives back exactly the tokens it was read from, with their spans
// and spacing. Nodes are plain values: copying a node copies the whole subtree.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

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
// A per-thread cache of freed blocks by power-of-two size class, so that building and
// dropping many small child lists costs a list push and pop instead of malloc and free.
// Each block is allocated on its own, so a block may be freed on any thread; a thread's
// cache is released when the thread ends (after that, blocks go straight back to free).
void* pool_allocate(size_t bytes);
void pool_deallocate(void* p, size_t bytes) noexcept;
}  // namespace detail

template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(detail::pool_allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { detail::pool_deallocate(p, n * sizeof(T)); }
    template <typename U>
    friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) noexcept { return true; }
};

struct Node;
// A node's children, in source order.
using Nodes = std::vector<Node, PoolAllocator<Node>>;

struct Node {
    NodeKind kind = NodeKind::Token;

private:
    // Token: the token itself (a group here is kept verbatim, contents included).
    // Group: the group token whose delimiter and spans the node has (its contents are the
    // node's children, not the token's stream). Other kinds: null.
    // A parsed token points into the token trees the parse read, which outlive the tree; a
    // token made by code (or replaced by a visitor) is owned by the node.
    const TokenTree* tok_ = nullptr;
    std::unique_ptr<TokenTree> owned_;

public:
    Nodes children;

    Node() = default;
    // A Token node referring to `t`, which must outlive the node and every copy of it.
    explicit Node(const TokenTree* t) noexcept : tok_(t) {}
    Node(const Node& other);
    Node& operator=(const Node& other);
    Node(Node&& other) noexcept
        : kind(other.kind),
          tok_(std::exchange(other.tok_, nullptr)),
          owned_(std::move(other.owned_)),
          children(std::move(other.children)) {}
    Node& operator=(Node&& other) noexcept {
        if (this != &other) {
            kind = other.kind;
            tok_ = std::exchange(other.tok_, nullptr);
            owned_ = std::move(other.owned_);
            // `other` may be one of the children replaced here: nothing of it is read after.
            children = std::move(other.children);
        }
        return *this;
    }
    ~Node() = default;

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
    // A Token node referring to `t` (see the constructor).
    static Node token_ref(const TokenTree& t) { return Node(&t); }
    static Node group(const TokenTree& g, Nodes children);
    static Node make(NodeKind kind, Nodes children);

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
    static const TokenTree& empty_token();
};

static_assert(sizeof(Node) <= 48, "Node is copied and moved on every parse step: keep it small");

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
