// Reading a corpus of real Rust source: the files under a root, each file's items, and the
// function items with bodies among them. Shared by the corpus test and the benchmarks.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "syntax/parser.h"
#include "token/lexer.h"
#include "token/token.h"

namespace ombrel::corpus {

using syntax::Node;
using syntax::Nodes;
using syntax::NodeKind;
using token::LineColumn;
using token::SourceMap;
using token::TokenStream;
using token::TokenTree;

// The standard library's sources as Debian's rust-src installs them, or $OMBREL_CORPUS.
inline std::string default_root() {
    if (const char* env = std::getenv("OMBREL_CORPUS"); env && *env) return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator("/usr/src", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("rustc-", 0) == 0 && fs::is_directory(e.path() / "library", ec))
            found.push_back((e.path() / "library").string());
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back();
}

// Every .rs file under `root`, sorted, as paths relative to nothing (absolute if root is).
inline std::vector<std::string> rust_files(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) return {root};
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && it->path().extension() == ".rs") out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A file's inner attributes and items, to the end of the stream (the parse_whole rules:
// unread tokens in a group, then leftovers, are errors).
inline Result<Nodes> parse_file(const TokenStream& tokens) {
    return syntax::parse_whole<Nodes>(tokens, [](syntax::ParseStream& s) -> Result<Nodes> {
        OMBREL_TRY(Nodes out, syntax::parse_inner_attributes(s));
        while (!s.is_empty()) {
            OMBREL_TRY(Node item, syntax::parse_item(s));
            out.push_back(std::move(item));
        }
        return out;
    });
}

inline bool has_body(const Node& fn) {
    return fn.child(NodeKind::Block) != nullptr;
}

// The ItemFn / AssocFn nodes with a body in `n`, at any depth (modules, impls, traits,
// function bodies, blocks inside expressions), outermost first.
inline void collect_fns(const Node& n, std::vector<const Node*>& out) {
    if ((n.is(NodeKind::ItemFn) || n.is(NodeKind::AssocFn)) && has_body(n)) out.push_back(&n);
    if (n.is_token()) return;
    for (const Node& c : n.children) collect_fns(c, out);
}

// One flattened token: groups become an opening and a closing entry, so that a contiguous
// range of source tokens is a contiguous range here.
struct FlatToken {
    const TokenTree* tok;
    int part;  // 0: the token itself or a group's opening, 1: a group's closing
};

inline void flatten(const TokenStream& s, std::vector<FlatToken>& out) {
    for (const TokenTree& t : s) {
        out.push_back({&t, 0});
        if (t.is_group()) {
            flatten(t.stream, out);
            out.push_back({&t, 1});
        }
    }
}

inline bool flat_equal(const FlatToken& a, const FlatToken& b) {
    if (a.part != b.part || a.tok->kind != b.tok->kind) return false;
    const TokenTree& x = *a.tok;
    const TokenTree& y = *b.tok;
    switch (x.kind) {
        case token::TokenKind::Group:
            return x.delimiter == y.delimiter && (a.part == 0 ? x.open == y.open : x.close == y.close);
        case token::TokenKind::Punct:
            return x.ch == y.ch && x.spacing == y.spacing && x.span == y.span;
        default:
            return x.text == y.text && x.span == y.span;
    }
}

// Counts the token trees of a stream, groups' contents included (a group counts once).
inline size_t count_tokens(const TokenStream& s) {
    size_t n = 0;
    for (const TokenTree& t : s) n += 1 + (t.is_group() ? count_tokens(t.stream) : 0);
    return n;
}

// Counts the tokens of a stream as a flat token sequence has them: a group counts as its two
// delimiters, plus its contents.
inline size_t count_flat_tokens(const TokenStream& s) {
    size_t n = 0;
    for (const TokenTree& t : s) n += t.is_group() ? 2 + count_flat_tokens(t.stream) : 1;
    return n;
}

// Candidate function items found at token level, for files the item grammar refused: a
// `fn name` with its outer attributes, visibility and qualifiers before it and its body's
// brace group after it. Macro invocation groups (after `!` or `!` ident) are not entered.
inline void scan_fns(const TokenStream& s, std::vector<TokenStream>& out) {
    for (size_t i = 0; i < s.size(); ++i) {
        const TokenTree& t = s[i];
        if (t.is_group()) {
            bool macro_body = (i >= 1 && s[i - 1].is_punct('!') && !(i >= 2 && s[i - 2].is_punct('#'))) ||
                              (i >= 2 && s[i - 1].is_ident() && s[i - 2].is_punct('!'));
            if (!macro_body) scan_fns(t.stream, out);
            continue;
        }
        if (!t.is_ident("fn") || i + 1 >= s.size() || !s[i + 1].is_ident()) continue;
        size_t j = i + 2;
        while (j < s.size() && !s[j].is_punct(';') && !s[j].is_group(token::Delimiter::Brace)) ++j;
        if (j >= s.size() || s[j].is_punct(';')) continue;
        size_t k = i;
        for (;;) {
            if (k >= 1 && s[k - 1].is_ident() &&
                (s[k - 1].is_ident("pub") || s[k - 1].is_ident("const") || s[k - 1].is_ident("async") ||
                 s[k - 1].is_ident("unsafe") || s[k - 1].is_ident("extern") || s[k - 1].is_ident("default") ||
                 s[k - 1].is_ident("safe"))) {
                --k;
            } else if (k >= 2 && s[k - 1].is_literal() && s[k - 2].is_ident("extern")) {
                --k;
            } else if (k >= 2 && s[k - 1].is_group(token::Delimiter::Parenthesis) && s[k - 2].is_ident("pub")) {
                --k;
            } else if (k >= 2 && s[k - 1].is_group(token::Delimiter::Bracket) && s[k - 2].is_punct('#')) {
                k -= 2;
            } else {
                break;
            }
        }
        out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(k), s.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    }
}

// The corpus's function items with bodies, printed back to tokens: what the benchmarks read.
// Files the lexer or the item grammar refuses are left out.
struct Functions {
    std::vector<TokenStream> fns;
    size_t tokens = 0;       // token trees in all of them, groups' contents included
    size_t flat_tokens = 0;  // the same as a flat token sequence: each delimiter one token
    size_t files = 0;
};

inline Functions load_functions(const std::string& root) {
    Functions f;
    std::string text;
    for (const std::string& path : rust_files(root)) {
        if (!read_file(path, text)) continue;
        SourceMap map;
        auto toks = token::lex(text, map);
        if (!toks.ok()) continue;
        auto items = parse_file(toks.value());
        if (!items.ok()) continue;
        ++f.files;
        std::vector<const Node*> found;
        for (const Node& n : items.value()) collect_fns(n, found);
        for (const Node* n : found) {
            TokenStream printed = syntax::print(*n);
            f.tokens += count_tokens(printed);
            f.flat_tokens += count_flat_tokens(printed);
            f.fns.push_back(std::move(printed));
        }
    }
    return f;
}

}  // namespace ombrel::corpus
