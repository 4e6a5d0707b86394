// Blocks and statements: `let`, items, macro statements, expression statements.
#include "syntax/grammar.h"
#include "syntax/parse_expr.h"

namespace ombrel::syntax {

using namespace detail;

namespace {

bool ident_at(const ParseStream& s, size_t n, std::initializer_list<std::string_view> words) {
    const TokenTree* t = s.peek(n);
    if (!t || !t->is_ident()) return false;
    for (std::string_view w : words)
        if (t->text == w) return true;
    return false;
}

// Whether an item begins `n` trees ahead (after the outer attributes).
bool item_starts_at(const ParseStream& s, size_t n) {
    const TokenTree* t = s.peek(n);
    if (!t || !t->is_ident()) return false;
    std::string_view w = t->text;
    // The words that always begin an item, told apart by their first character; the others
    // tested below begin with `u`, `a`, `c`, `s` or `m`.
    if (w.empty()) return false;
    switch (w[0]) {
        case 'f': return w == "fn";
        case 'e': return w == "enum" || w == "extern";
        case 't': return w == "trait" || w == "type";
        case 'i': return w == "impl";
        case 'p': return w == "pub";
        case 's':
            if (w == "struct") return true;
            break;
        case 'm':
            if (w == "mod") return true;
            break;
        case 'u':
            if (w == "use") return true;
            break;
        case 'a':
        case 'c':
            break;
        default:
            return false;
    }
    const TokenTree* u = s.peek(n + 1);
    if (w == "union") return is_plain_ident(u);  // `union` alone is an identifier
    if (w == "auto") return u && u->is_ident("trait");
    if (w == "unsafe") return u && !u->is_group(Delimiter::Brace);  // not an unsafe block
    if (w == "async") return ident_at(s, n + 1, {"fn", "unsafe", "extern"});
    if (w == "const") {
        // Not a const block (`const {`) nor a closure (`const ||`, `const move |`...).
        if (!u || !u->is_ident() || u->is_ident("move") || u->is_ident("static")) return false;
        if (u->is_ident("async")) return ident_at(s, n + 2, {"fn", "unsafe", "extern"});
        return true;
    }
    if (w == "static") return u && u->is_ident() && !u->is_ident("move") && !u->is_ident("async");
    if (w == "macro_rules") {
        const TokenTree* v = s.peek(n + 2);
        return u && u->is_punct('!') && v && v->is_ident();
    }
    return false;
}

// The number of trees of a macro path (`a::b`) when `path ! group` is next, else 0.
size_t macro_path_len(const ParseStream& s) {
    size_t n = peek_path_sep(s, 0) ? 2 : 0;
    for (;;) {
        const TokenTree* t = s.peek(n);
        if (!t || !t->is_ident() || (is_keyword(t->text) && !is_path_keyword(t->text))) return 0;
        ++n;
        if (!peek_path_sep(s, n)) break;
        n += 2;
    }
    if (!peek_punct_at(s, n, '!')) return 0;
    const TokenTree* g = s.peek(n + 1);
    if (!g || !g->is_group() || g->delimiter == Delimiter::None) return 0;
    return n;
}

// The `let` statement, `ch` holding its outer attributes, added to `out`.
Status parse_local(ParseStream& s, Nodes ch, Nodes& out) {
    ch.reserve(ch.size() + 5);  // let pat = init ;
    take(s, ch);  // let
    OMBREL_TRY(Node pat, parse_pat(s));
    ch.push_back(std::move(pat));
    if (s.peek_punct(':') && !peek_path_sep(s)) {
        take(s, ch);
        OMBREL_TRY(Node ty, parse_type(s));
        ch.push_back(std::move(ty));
    }
    if (s.peek_punct('=') && !s.peek_puncts("==") && !s.peek_puncts("=>")) {
        take(s, ch);
        OMBREL_TRY(Node init, parse_expr(s));
        ch.push_back(std::move(init));
        if (s.peek_ident("else")) {
            take(s, ch);
            OMBREL_TRY(Node els, parse_block(s));
            ch.push_back(std::move(els));
        }
    }
    OMBREL_CHECK(take_puncts(s, ";", ch));
    Node& local = add_node(out, NodeKind::StmtLocal);
    local.children = std::move(ch);
    return ok_status();
}

// `;` after an expression statement: optional after a block-like expression and after the
// last statement, required elsewhere.
// The statement is added to `out`.
Status add_expr_stmt(ParseStream& s, Node expr, bool complete, Nodes& out) {
    bool semi = s.peek_punct(';');
    if (!semi && !complete && !s.is_empty()) return s.error_no_prefix("expected `;`");
    Nodes& ch = add_node(out, NodeKind::StmtExpr).children;
    ch.push_back(std::move(expr));
    if (semi) take(s, ch);
    return ok_status();
}

// `path ! group` at the start of a statement: a macro statement, or the first operand of an
// expression statement when an operator follows (`m!(x).f()`, `m!(x) + 1`).
Status parse_macro_stmt(ParseStream& s, Nodes attrs, Nodes& out) {
    OMBREL_TRY(Nodes path, parse_expr_path(s));
    OMBREL_TRY(Node mac, parse_macro_rest(s, std::move(path[0])));
    bool braces = mac.children.back().tok().is_group(Delimiter::Brace);
    bool postfix = (s.peek_punct('.') && !s.peek_puncts("..")) || s.peek_punct('?');
    if ((braces && !postfix) || s.peek_punct(';') || s.is_empty()) {
        Nodes ch;
        if (attrs.empty()) {
            ch = std::move(mac.children);
        } else {
            ch = std::move(attrs);
            ch.reserve(ch.size() + mac.children.size() + 1);
            for (Node& c : mac.children) ch.push_back(std::move(c));
        }
        if (s.peek_punct(';')) take(s, ch);
        out.push_back(Node::make(NodeKind::StmtMacro, std::move(ch)));
        return ok_status();
    }
    Nodes ech = std::move(attrs);
    ech.push_back(std::move(mac));
    OMBREL_TRY(Node e, parse_expr_continue(s, Node::make(NodeKind::ExprMacro, std::move(ech))));
    return add_expr_stmt(s, std::move(e), false, out);
}

// A statement, added to `out`.
Status parse_stmt(ParseStream& s, Nodes& out) {
    if (s.peek_punct(';')) {
        add_node(out, NodeKind::StmtEmpty).children.emplace_back(s.next());
        return ok_status();
    }
    size_t n = 0;
    while (peek_punct_at(s, n, '#') && peek_group_at(s, n + 1, Delimiter::Bracket)) n += 2;
    if (item_starts_at(s, n)) {
        OMBREL_TRY(Node item, parse_item(s));
        add_node(out, NodeKind::StmtItem).children.push_back(std::move(item));
        return ok_status();
    }
    Nodes attrs;
    if (n > 0) {
        OMBREL_TRY(Nodes a, parse_outer_attributes(s));
        attrs = std::move(a);
    }
    if (s.peek_ident("let")) return parse_local(s, std::move(attrs), out);
    if (macro_path_len(s) > 0) return parse_macro_stmt(s, std::move(attrs), out);
    OMBREL_TRY(StmtLikeExpr e, parse_stmt_like_expr(s, std::move(attrs)));
    return add_expr_stmt(s, std::move(e.expr), e.complete, out);
}

}  // namespace

Result<Node> parse_block(ParseStream& s) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    OMBREL_TRY(Nodes inside, parse_inner_attributes(in));
    OMBREL_TRY(Nodes stmts, parse_stmts(in));
    if (inside.empty()) {
        inside = std::move(stmts);
    } else {
        inside.reserve(inside.size() + stmts.size());
        for (Node& st : stmts) inside.push_back(std::move(st));
    }
    return Node::make(NodeKind::Block, nodes_of(Node::group(*g, std::move(inside))));
}

Result<Nodes> parse_stmts(ParseStream& s) {
    Nodes out;
    while (!s.is_empty()) OMBREL_CHECK(parse_stmt(s, out));
    return out;
}

}  // namespace ombrel::syntax
