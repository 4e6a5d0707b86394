#include "syntax/node.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <new>

namespace ombrel::syntax {

namespace detail {

namespace {

// Size classes 64, 128, ... 8192 bytes; larger blocks bypass the cache.
constexpr size_t kMinShift = 6;
constexpr size_t kClasses = 8;
// At most this many bytes are kept per thread and class.
constexpr size_t kMaxCachedBytes = size_t{1} << 20;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially constructible and destructible, so reaching it costs no initialisation check.
struct Pool {
    FreeBlock* heads[kClasses];
    size_t cached[kClasses];
    enum : uint8_t { NotStarted, Live, Gone } state;
};
thread_local Pool pool;

// Hands the cached blocks back to malloc when the thread ends; blocks freed after that go
// straight to free.
struct PoolRelease {
    ~PoolRelease() {
        pool.state = Pool::Gone;
        for (size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* b = pool.heads[c]) {
                pool.heads[c] = b->next;
                std::free(b);
            }
            pool.cached[c] = 0;
        }
    }
};

// The class of a block of `bytes`, or kClasses when it is too large.
inline size_t class_of(size_t bytes) {
    if (bytes <= (size_t{1} << kMinShift)) return 0;
    size_t c = static_cast<size_t>(std::bit_width(bytes - 1)) - kMinShift;
    return c < kClasses ? c : kClasses;
}

[[gnu::noinline]] Pool* start_pool() {
    if (pool.state == Pool::NotStarted) {
        static thread_local PoolRelease release;  // registers the release at thread exit
        (void)release;
        pool.state = Pool::Live;
    }
    return pool.state == Pool::Live ? &pool : nullptr;
}

inline Pool* live_pool() { return pool.state == Pool::Live ? &pool : start_pool(); }

}  // namespace

void* pool_allocate(size_t bytes) {
    size_t c = class_of(bytes);
    if (c < kClasses) {
        if (Pool* p = live_pool()) {
            if (FreeBlock* b = p->heads[c]) {
                p->heads[c] = b->next;
                p->cached[c] -= size_t{1} << (c + kMinShift);
                return b;
            }
        }
        bytes = size_t{1} << (c + kMinShift);
    }
    void* m = std::malloc(bytes);
    if (!m) throw std::bad_alloc();
    return m;
}

void pool_deallocate(void* m, size_t bytes) noexcept {
    if (!m) return;
    size_t c = class_of(bytes);
    if (c < kClasses) {
        size_t size = size_t{1} << (c + kMinShift);
        Pool* p = live_pool();
        if (p && p->cached[c] + size <= kMaxCachedBytes) {
            auto* b = static_cast<FreeBlock*>(m);
            b->next = p->heads[c];
            p->heads[c] = b;
            p->cached[c] += size;
            return;
        }
    }
    std::free(m);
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

Node::Node(const Node& other) : kind(other.kind), tok_(other.tok_), children(other.children) {
    if (other.owned_) {
        owned_ = std::make_unique<TokenTree>(*other.owned_);
        tok_ = owned_.get();
    }
}

Node& Node::operator=(const Node& other) {
    if (this != &other) {
        Node copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const TokenTree& Node::empty_token() {
    static const TokenTree empty;
    return empty;
}

void Node::set_tok(TokenTree t) {
    owned_ = std::make_unique<TokenTree>(std::move(t));
    tok_ = owned_.get();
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

Node Node::group(const TokenTree& g, Nodes children) {
    Node n;
    n.kind = NodeKind::Group;
    n.tok_ = &g;
    n.children = std::move(children);
    return n;
}

Node Node::make(NodeKind kind, Nodes children) {
    Node n;
    n.kind = kind;
    n.children = std::move(children);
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

// The number of token trees the node prints at its own level (a group counts once).
size_t printed_size(const Node& node) {
    if (node.kind == NodeKind::Token || node.kind == NodeKind::Group) return 1;
    size_t n = 0;
    for (const Node& c : node.children) n += printed_size(c);
    return n;
}

size_t printed_size(const Nodes& nodes) {
    size_t n = 0;
    for (const Node& c : nodes) n += printed_size(c);
    return n;
}

// Appends into `out`, which has room for everything the node prints at this level.
void print_into(const Node& node, TokenStream& out) {
    switch (node.kind) {
        case NodeKind::Token:
            out.push_back(node.tok());
            return;
        case NodeKind::Group: {
            const TokenTree& from = node.tok();
            TokenTree& g = out.emplace_back();
            g.kind = token::TokenKind::Group;
            g.delimiter = from.delimiter;
            g.span = from.span;
            g.open = from.open;
            g.close = from.close;
            // `g` stays in place: nothing more is added to `out` while its contents are printed.
            if (size_t n = printed_size(node.children)) {
                TokenStream& inner = g.stream.vec();
                inner.reserve(n);
                for (const Node& c : node.children) print_into(c, inner);
            }
            return;
        }
        default:
            for (const Node& c : node.children) print_into(c, out);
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
    for (const Node& n : nodes) print_into(n, out);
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
