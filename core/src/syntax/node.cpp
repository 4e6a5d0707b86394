#include "syntax/node.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace ombrel::syntax {

namespace detail {

__thread Pool pool;

namespace {

// Hands the cached blocks back to malloc when the thread ends; blocks freed after that go
// straight to free.
struct PoolRelease {
    ~PoolRelease() {
        pool.state = Pool::Gone;
        for (size_t c = 0; c < kPoolSlots; ++c) {
            pool.room[c] = 0;
            while (FreeBlock* b = pool.heads[c]) {
                pool.heads[c] = b->next;
                std::free(b);
            }
        }
    }
};

}  // namespace

void* pool_allocate_slow(size_t c) {
    if (pool.state == Pool::NotStarted) {
        static thread_local PoolRelease release;  // registers the release at thread exit
        (void)release;
        pool.state = Pool::Live;
        for (size_t k = 0; k < kPoolClasses; ++k)
            pool.room[k] = static_cast<uint32_t>(kPoolMaxCachedBytes / pool_class_bytes(k));
    }
    void* m = std::malloc(pool_class_bytes(c));
    if (!m) throw std::bad_alloc();
    return m;
}

}  // namespace detail

namespace {

constexpr std::array kKindNames = {
#define OMBREL_NODE(kind, layout) std::string_view(#kind),
#include "syntax/node_kinds.def"
#undef OMBREL_NODE
};

void dump_into(const Node& n, int indent, std::string& out) {
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += kind_name(n.kind);
    if (n.kind == NodeKind::Token) {
        out += ' ';
        out += token::to_string(n.tok());
    } else if (n.kind == NodeKind::Group) {
        switch (n.tok().delimiter) {
            case Delimiter::Parenthesis: out += " ()"; break;
            case Delimiter::Brace: out += " {}"; break;
            case Delimiter::Bracket: out += " []"; break;
            case Delimiter::None: out += " none"; break;
        }
    }
    out += '\n';
    for (const Node& c : n.children) dump_into(c, indent + 1, out);
}

}  // namespace

std::string_view kind_name(NodeKind kind) {
    auto i = static_cast<size_t>(kind);
    return i < kKindNames.size() ? kKindNames[i] : std::string_view("?");
}

Nodes::Nodes(std::initializer_list<Node> nodes) {
    reserve(nodes.size());
    for (const Node& n : nodes) push_back(n);
}

Nodes::Nodes(const Nodes& other) {
    reserve(other.size_);
    for (const Node& n : other) new (data_ + size_++) Node(n);
}

Nodes& Nodes::operator=(const Nodes& other) {
    if (this != &other) {
        Nodes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Nodes::release(Node* d, uint32_t n, uint32_t cap) noexcept {
    // The tree is walked with a stack of its own rather than by recursion, and the nodes'
    // destructors are done here by hand: a node's own token is deleted, its children are
    // released. A block is freed once the last of its nodes to be taken is reached, before
    // going down into that node's children, so that a chain of single children (a path in an
    // expression in a statement ...) keeps nothing to come back to.
    //
    // Blocks of the first capacity, most of a tree's, are chained in front of the pool's
    // cached ones of their class as they are freed, and the chain is handed to the pool at the
    // end with one check of its room.
    constexpr auto first = static_cast<size_t>(std::countr_zero(kFirstCapacity));
    detail::FreeBlock* chain = detail::pool.heads[first];
    uint32_t chained = 0;
    auto free_block = [&](Node* b, uint32_t c) {
        if (c == kFirstCapacity) {
            auto* f = static_cast<detail::FreeBlock*>(static_cast<void*>(b));
            f->next = chain;
            chain = f;
            ++chained;
        } else {
            deallocate(b, c);
        }
    };
    auto hand_over = [&] {
        uint32_t room = detail::pool.room[first];
        if (chained > room) [[unlikely]] {
            // No room for all of them (or no cache on this thread): the last freed go to free.
            for (; chained > room; --chained) {
                detail::FreeBlock* f = chain;
                chain = f->next;
                std::free(f);
            }
        }
        detail::pool.heads[first] = chain;
        detail::pool.room[first] = room - chained;
    };

    // The nodes of a block are taken from the last to the first, so that the tree is walked
    // in the reverse of the order it was built and printed in: what was touched last, and is
    // likeliest to be still in the cache, comes first.
    struct Rest {
        Node* at;  // past the next node to take
        Node* block;
        uint32_t cap;
    };
    constexpr size_t kDepth = 32;
    Rest rest[kDepth];
    Rest* top = rest;  // past the innermost level kept
    Node* block = d;
    Node* at = d + n;
    for (;;) {
        while (at != block) {
            Node& x = *--at;
            if (x.owned_) [[unlikely]] x.delete_tok();
            Node* cd = x.children.data_;
            if (!cd) continue;
            uint32_t cn = x.children.size_;
            uint32_t cc = x.children.cap_;
            if (at == block) {
                free_block(block, cap);  // `x` was the block's first node, and is read
            } else if (top != rest + kDepth) {
                *top++ = Rest{at, block, cap};
            } else {
                // Deeper than the stack: the children are released by a call, which takes
                // the chain over and hands it back.
                hand_over();
                release(cd, cn, cc);
                chain = detail::pool.heads[first];
                chained = 0;
                continue;
            }
            block = cd;
            at = cd + cn;
            cap = cc;
        }
        free_block(block, cap);
        if (top == rest) break;
        --top;
        at = top->at;
        block = top->block;
        cap = top->cap;
    }
    hand_over();
}

void Nodes::clear() noexcept {
    uint32_t n = std::exchange(size_, 0);
    for (uint32_t i = 0; i < n; ++i) data_[i].~Node();
}

namespace {

// The capacity for `n` nodes: the power of two at or above it.
size_t capacity_for(size_t n) {
    size_t cap = std::bit_ceil(n);
    if (cap > UINT32_MAX) throw std::length_error("syntax node list too long");
    return cap;
}

}  // namespace

size_t Nodes::next_capacity(size_t cap) { return cap < kFirstCapacity ? kFirstCapacity : cap * 2; }

void Nodes::grow_to(size_t n) {
    if (!data_) {
        // A new list takes one block, with nothing to move.
        size_t cap = capacity_for(n);
        data_ = static_cast<Node*>(allocate(cap));
        cap_ = static_cast<uint32_t>(cap);
        return;
    }
    relocate(std::max(n, next_capacity(cap_)));
}

void Nodes::grow() {
    if (!data_) {
        data_ = static_cast<Node*>(allocate(kFirstCapacity));
        cap_ = kFirstCapacity;
        return;
    }
    relocate(next_capacity(cap_));
}

void Nodes::relocate(size_t want) {
    size_t cap = capacity_for(want);
    move_to(static_cast<Node*>(allocate(cap)), cap);
}

void Nodes::move_to(Node* d, size_t cap) noexcept {
    if (size_) std::memcpy(static_cast<void*>(d), static_cast<const void*>(data_), size_ * sizeof(Node));
    deallocate(data_, cap_);
    data_ = d;
    cap_ = static_cast<uint32_t>(cap);
}

void Nodes::push_back_slow(Node&& n) {
    // The block is allocated first: if that fails, neither the list nor `n` has changed.
    if (!data_) {
        grow();  // nothing in the list for `n` to live in
        new (data_) Node(std::move(n));
        size_ = 1;
        return;
    }
    size_t cap = capacity_for(next_capacity(cap_));
    auto* d = static_cast<Node*>(allocate(cap));
    Node taken(std::move(n));  // `n` may live in this list: taken before the nodes move
    move_to(d, cap);
    new (data_ + size_) Node(std::move(taken));
    ++size_;
}

Node* Nodes::open_gap(size_t at, size_t k) {
    if (size_ + k > cap_) grow_to(size_ + k);
    Node* gap = data_ + at;
    if (k && at < size_)
        std::memmove(static_cast<void*>(gap + k), static_cast<const void*>(gap), (size_ - at) * sizeof(Node));
    size_ += static_cast<uint32_t>(k);
    return gap;
}

Node* Nodes::insert(const Node* pos, Node&& n) {
    Node taken(std::move(n));  // `n` may live in this list
    Node* gap = open_gap(static_cast<size_t>(pos - data_), 1);
    new (gap) Node(std::move(taken));
    return gap;
}

Node* Nodes::erase(const Node* first, const Node* last) {
    auto at = static_cast<size_t>(first - data_);
    auto k = static_cast<size_t>(last - first);
    Node* p = data_ + at;
    for (size_t i = 0; i < k; ++i) p[i].~Node();
    if (k && at + k < size_)
        std::memmove(static_cast<void*>(p), static_cast<const void*>(p + k), (size_ - at - k) * sizeof(Node));
    size_ -= static_cast<uint32_t>(k);
    return p;
}

Node::Node(const Node& other) : kind(other.kind), tok_(other.tok_), children(other.children) {
    if (other.owned_) {
        tok_ = new TokenTree(*other.tok_);
        owned_ = true;
    }
}

Node& Node::operator=(const Node& other) {
    if (this != &other) {
        Node copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Node::delete_tok() noexcept { delete tok_; }

const TokenTree& Node::empty_token() {
    static const TokenTree empty;
    return empty;
}

void Node::set_tok(TokenTree t) {
    auto* mine = new TokenTree(std::move(t));
    drop_tok();
    tok_ = mine;
    owned_ = true;
}

void Node::own_tokens() {
    if (tok_ && !owned_) {
        if (kind == NodeKind::Group) {
            // Only the delimiter and the spans are the node's: its contents are the children.
            const TokenTree& g = *tok_;
            set_tok(TokenTree::group(g.delimiter, {}, g.span, g.open, g.close));
        } else {
            set_tok(*tok_);
        }
    }
    for (Node& c : children) c.own_tokens();
}

Node Node::token(TokenTree t) {
    Node n;
    n.kind = NodeKind::Token;
    n.set_tok(std::move(t));
    return n;
}

const TokenTree* Node::first_token() const {
    if (kind == NodeKind::Token || kind == NodeKind::Group) return &tok();
    for (const Node& c : children)
        if (const TokenTree* t = c.first_token()) return t;
    return nullptr;
}

Span Node::span() const {
    if (kind == NodeKind::Group) return tok().open;
    const TokenTree* t = first_token();
    if (!t) return Span::call_site();
    return t->kind == token::TokenKind::Group ? t->open : t->span;
}

const Node* Node::child(NodeKind k) const {
    for (const Node& c : children)
        if (c.kind == k) return &c;
    return nullptr;
}

Node* Node::child(NodeKind k) {
    for (Node& c : children)
        if (c.kind == k) return &c;
    return nullptr;
}

const Node* Node::child_ident(std::string_view text) const {
    for (const Node& c : children)
        if (c.is_ident(text)) return &c;
    return nullptr;
}

namespace {

// The number of token trees the nodes print at their own level (a group counts once).
// Token and group children are counted in the loop: only inner nodes recurse.
size_t printed_size(const Nodes& nodes) {
    size_t n = 0;
    for (const Node& c : nodes)
        n += c.kind == NodeKind::Token || c.kind == NodeKind::Group ? 1 : printed_size(c.children);
    return n;
}

size_t printed_size(const Node& node) {
    if (node.kind == NodeKind::Token || node.kind == NodeKind::Group) return 1;
    return printed_size(node.children);
}

// Starts the group printed for `node` at the end of `out` (delimiter and spans; the contents
// are added by the caller) and returns its stream.
TokenStream& open_group(const Node& node, TokenStream& out) {
    const TokenTree& from = node.tok();
    TokenTree& g = out.emplace_back();
    g.kind = token::TokenKind::Group;
    g.delimiter = from.delimiter;
    g.span = from.span;
    g.open = from.open;
    g.close = from.close;
    // A parsed group prints as many trees as the group it was read from holds: room for those
    // is made at once, without counting (a tree changed since just grows the stream).
    if (!node.children.empty()) g.stream.reserve(from.stream.size());
    return g.stream;
}

// Appends the nodes into `out`. The tree is walked with a stack of its own rather than by
// recursion: most inner nodes hold a single child or end in one, and going down into a
// last child keeps nothing to come back to. A group's contents go into its stream, which
// stays in place: nothing more is added to the stream holding the group until its contents
// are done.
void print_nodes(const Nodes& nodes, TokenStream& out) {
    struct Rest {
        const Node* at;
        const Node* end;
        TokenStream* out;
    };
    constexpr size_t kDepth = 64;
    Rest rest[kDepth];
    Rest* top = rest;  // past the innermost level kept
    const Node* at = nodes.begin();
    const Node* end = nodes.end();
    TokenStream* to = &out;
    for (;;) {
        while (at != end) {
            const Node& c = *at++;
            if (c.kind == NodeKind::Token) {
                to->push_back(c.tok());
                continue;
            }
            // An inner node or a group: go down into its children (there may be none).
            TokenStream* inner = c.kind == NodeKind::Group ? &open_group(c, *to) : to;
            if (at != end) {
                if (top == rest + kDepth) {
                    // Deeper than the stack: the rest of this level waits on the call.
                    print_nodes(c.children, *inner);
                    continue;
                }
                *top++ = Rest{at, end, to};
            }
            at = c.children.begin();
            end = c.children.end();
            to = inner;
        }
        if (top == rest) return;
        --top;
        at = top->at;
        end = top->end;
        to = top->out;
    }
}

void print_into(const Node& node, TokenStream& out) {
    switch (node.kind) {
        case NodeKind::Token: out.push_back(node.tok()); return;
        case NodeKind::Group: {
            TokenStream& contents = open_group(node, out);
            print_nodes(node.children, contents);
            return;
        }
        default: print_nodes(node.children, out);
    }
}

// Makes room for `n` more trees, growing geometrically so that repeated appends stay linear.
void make_room(TokenStream& out, size_t n) {
    size_t need = out.size() + n;
    if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
}

}  // namespace

void print(const Node& node, TokenStream& out) {
    make_room(out, printed_size(node));
    print_into(node, out);
}

TokenStream print(const Node& node) {
    TokenStream out;
    print(node, out);
    return out;
}

void print(const Nodes& nodes, TokenStream& out) {
    make_room(out, printed_size(nodes));
    print_nodes(nodes, out);
}

bool structurally_equal(const Node& a, const Node& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == NodeKind::Token) return token::text_equal(a.tok(), b.tok());
    if (a.kind == NodeKind::Group && a.tok().delimiter != b.tok().delimiter) return false;
    if (a.children.size() != b.children.size()) return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!structurally_equal(a.children[i], b.children[i])) return false;
    return true;
}

std::string dump(const Node& node) {
    std::string out;
    dump_into(node, 0, out);
    return out;
}

}  // namespace ombrel::syntax
