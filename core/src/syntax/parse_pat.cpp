// Patterns.
#include "syntax/grammar.h"

namespace ombrel::syntax {

using namespace detail;

namespace detail {

// Yields the path as a list of nodes rather than one node. Callers here wrap that list in the
// pattern node they need, and parse_pat_path_based reads element 0 unconditionally, so a
// successful result must not be empty.
Result<Nodes> parse_any_path(ParseStream& s, bool expr_style);

// Declared ahead because parse_pat_ident recurses into it for the part after `@`. The definition
// below omits `static` but keeps the internal linkage given here.
static Result<Node> parse_pat_no_top(ParseStream& s);

static bool peek_range_op(const ParseStream& s) { return s.peek_puncts(".."); }

// Takes `..`, `..=` or `...`.
static void take_range_op(ParseStream& s, Nodes& ch) {
    take(s, ch);
    take(s, ch);
    // The third character belongs to the operator only when the second dot is Joint, so `..=` is
    // taken whole while `.. =` leaves the `=` in the stream.
    if ((s.peek_punct('=') || s.peek_punct('.')) && ch.back().tok().spacing == token::Spacing::Joint) take(s, ch);
}

// Decides whether a range has an upper bound without consuming anything. In `5.. if c` the next
// token is the keyword `if`, so the range stays open; in `5..MAX` the plain identifier starts a
// bound.
static bool can_begin_range_bound(const ParseStream& s) {
    const TokenTree* t = s.peek();
    if (!t) return false;
    if (t->is_literal()) return true;
    if (t->is_punct('-')) {
        const TokenTree* u = s.peek(1);
        // A minus sign counts only with a literal right behind it, the one form parse_pat_lit
        // accepts after `-`.
        return u && u->is_literal();
    }
    if (t->is_punct('<') || peek_path_sep(s)) return true;
    if (t->is_ident("const")) return peek_group_at(s, 1, Delimiter::Brace);
    return t->is_ident() && (!is_keyword(t->text) || is_path_keyword(t->text));
}

static Result<Node> parse_pat_lit(ParseStream& s) {
    Nodes ch;
    if (s.peek_punct('-')) take(s, ch);
    const TokenTree* t = s.peek();
    if (!t || !(t->is_literal() || t->is_ident("true") || t->is_ident("false"))) return s.error("expected literal");
    take(s, ch);
    return Node::make(NodeKind::PatLit, std::move(ch));
}

// The caller chooses the kind because the same syntax is PatConst as a whole pattern but ExprConst
// as a range bound. The current token must already be known to be `const`, since it is taken
// unchecked.
static Result<Node> parse_const_block(ParseStream& s, NodeKind kind) {
    Nodes ch;
    take(s, ch);  // const
    OMBREL_TRY(Node b, parse_block(s));
    ch.push_back(std::move(b));
    return Node::make(kind, std::move(ch));
}

static Result<Node> parse_range_bound(ParseStream& s) {
    const TokenTree* t = s.peek();
    if (t && (t->is_literal() || t->is_punct('-'))) return parse_pat_lit(s);
    if (t && t->is_ident("const")) return parse_const_block(s, NodeKind::ExprConst);
    OMBREL_TRY(Nodes p, parse_any_path(s, true));
    return Node::make(NodeKind::PatPath, std::move(p));
}

// `lower` followed by a range operator: the range pattern.
static Result<Node> parse_range_rest(ParseStream& s, Nodes ch) {
    // `ch` holds the lower bound, or is empty for forms such as `..=5`, so the position of the
    // operator among the children tells whether a lower bound exists.
    take_range_op(s, ch);
    if (can_begin_range_bound(s)) {
        OMBREL_TRY(Node hi, parse_range_bound(s));
        ch.push_back(std::move(hi));
    }
    return Node::make(NodeKind::PatRange, std::move(ch));
}

// `lower` alone, or the lower bound of a range pattern when a range operator follows.
static Result<Node> range_or(ParseStream& s, Node lower) {
    if (!peek_range_op(s)) return lower;
    Nodes ch;
    ch.push_back(std::move(lower));
    return parse_range_rest(s, std::move(ch));
}

static Result<Node> parse_pat_ident(ParseStream& s) {
    Nodes ch;
    if (s.peek_ident("ref")) take(s, ch);
    if (s.peek_ident("mut")) take(s, ch);
    const TokenTree* t = s.peek();
    if (t && t->is_ident("self")) {
        take(s, ch);
    } else {
        OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
        ch.push_back(Node(id));
    }
    if (s.peek_punct('@')) {
        take(s, ch);
        // The subpattern is parsed without top-level `|`, so `x @ A | B` groups as `(x @ A) | B`,
        // with parse_pat collecting the alternatives.
        OMBREL_TRY(Node sub, parse_pat_no_top(s));
        ch.push_back(std::move(sub));
    }
    return Node::make(NodeKind::PatIdent, std::move(ch));
}

// Elements separated by commas up to the end of `in`, each a pattern with `|` allowed.
static Status parse_pat_list(ParseStream& in, Nodes& inside, bool& trailing_comma) {
    trailing_comma = false;
    while (!in.is_empty()) {
        OMBREL_TRY(Node p, parse_pat(in));
        inside.push_back(std::move(p));
        trailing_comma = false;
        if (in.is_empty()) break;
        // The comma goes into `inside` too, so the list mixes patterns and separators: `a, b`
        // gives three entries, and its size is not the element count.
        OMBREL_CHECK(take_puncts(in, ",", inside));
        trailing_comma = true;
    }
    return ok_status();
}

static Result<Node> parse_field_pat(ParseStream& s) {
    OMBREL_TRY(Nodes ch, parse_outer_attributes(s));
    const TokenTree* t = s.peek();
    // The `::` test keeps a path separator from being read as the colon of `name: pattern`.
    // Literals are accepted as names so that tuple fields can be matched by index, as in `0: x`.
    if (t && (t->is_ident() || t->is_literal()) && peek_punct_at(s, 1, ':') && !peek_path_sep(s, 1)) {
        take(s, ch);
        take(s, ch);
        OMBREL_TRY(Node p, parse_pat(s));
        ch.push_back(std::move(p));
        return Node::make(NodeKind::FieldPat, std::move(ch));
    }
    if (s.peek_ident("box")) {
        Nodes b;
        take(s, b);
        OMBREL_TRY(Node id, parse_pat_ident(s));
        b.push_back(std::move(id));
        ch.push_back(Node::make(NodeKind::PatBox, std::move(b)));
    } else {
        OMBREL_TRY(Node id, parse_pat_ident(s));
        ch.push_back(std::move(id));
    }
    return Node::make(NodeKind::FieldPat, std::move(ch));
}

static Result<Node> parse_pat_struct(ParseStream& s, Nodes ch) {
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    while (!in.is_empty()) {
        if (in.peek_puncts("..") || (in.peek_punct('#'))) {
            // Attributes may precede either `..` or an ordinary field, so they are read on a fork
            // first. The real stream advances only if `..` follows; otherwise parse_field_pat
            // reads the same attributes again from the start.
            ParseStream f = in.fork();
            OMBREL_TRY(Nodes attrs, parse_outer_attributes(f));
            if (f.peek_puncts("..")) {
                in.advance_to(f);
                take(in, attrs);
                take(in, attrs);
                inside.push_back(Node::make(NodeKind::PatRest, std::move(attrs)));
                break;
            }
        }
        OMBREL_TRY(Node fp, parse_field_pat(in));
        inside.push_back(std::move(fp));
        if (in.is_empty()) break;
        OMBREL_CHECK(take_puncts(in, ",", inside));
    }
    ch.push_back(Node::group(*g, std::move(inside)));
    return Node::make(NodeKind::PatStruct, std::move(ch));
}

static Result<Node> parse_pat_path_based(ParseStream& s) {
    OMBREL_TRY(Nodes ch, parse_any_path(s, true));
    bool qualified = ch[0].is(NodeKind::QSelf);
    const TokenTree* t = s.peek();
    // A qualified path cannot name a macro, and `!=` is an operator, so neither takes this branch.
    if (!qualified && t && t->is_punct('!') && !s.peek_puncts("!=")) {
        OMBREL_TRY(Node m, parse_macro_rest(s, std::move(ch[0])));
        Nodes out;
        out.push_back(std::move(m));
        return Node::make(NodeKind::PatMacro, std::move(out));
    }
    if (t && t->is_group(Delimiter::Parenthesis)) {
        OMBREL_ENTER(in, s, Delimiter::Parenthesis);
        Nodes inside;
        bool trailing = false;
        OMBREL_CHECK(parse_pat_list(in, inside, trailing));
        ch.push_back(Node::group(*t, std::move(inside)));
        return Node::make(NodeKind::PatTupleStruct, std::move(ch));
    }
    if (t && t->is_group(Delimiter::Brace)) return parse_pat_struct(s, std::move(ch));
    // With no macro, parentheses or braces after it, the path is a complete pattern or the lower
    // bound of a range, as in `A..=B`.
    return range_or(s, Node::make(NodeKind::PatPath, std::move(ch)));
}

Result<Node> parse_pat_no_top(ParseStream& s) {
    // Nested patterns such as `&&&x` re-enter this function once per level, so the guard turns
    // excessive depth into an error instead of exhausting the stack.
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    const TokenTree* raw = s.peek_raw();
    if (raw && raw->is_group(Delimiter::None)) {
        // The group's content goes through parse_pat, so alternatives with `|` are allowed inside
        // it even though this function accepts none at its own level.
        return parse_invisible_group(s, NodeKind::PatGroup, [](ParseStream& in) { return parse_pat(in); });
    }
    const TokenTree* t = s.peek();
    if (!t) return s.error("expected pattern");
    Nodes ch;
    if (t->is_ident()) {
        std::string_view w = t->text;
        if (w == "_") {
            take(s, ch);
            return Node::make(NodeKind::PatWild, std::move(ch));
        }
        if (w == "box") {
            take(s, ch);
            OMBREL_TRY(Node p, parse_pat_no_top(s));
            ch.push_back(std::move(p));
            return Node::make(NodeKind::PatBox, std::move(ch));
        }
        if (w == "ref" || w == "mut") return parse_pat_ident(s);
        if (w == "true" || w == "false") {
            OMBREL_TRY(Node lit, parse_pat_lit(s));
            return range_or(s, std::move(lit));
        }
        if (w == "const" && peek_group_at(s, 1, Delimiter::Brace)) {
            OMBREL_TRY(Node c, parse_const_block(s, NodeKind::PatConst));
            // Whether the block is a bound is known only after parsing it, so the kind is
            // corrected here to match what parse_range_bound gives an upper bound.
            if (peek_range_op(s)) c.kind = NodeKind::ExprConst;
            return range_or(s, std::move(c));
        }
        if (!is_keyword(w)) {
            const TokenTree* u = s.peek(1);
            // A lone identifier is ambiguous, so the next tokens decide: `x` or `x @ p` is a
            // binding, while `a::b`, `m!`, `T(..)`, `T {..}` and `LOW..` need the path parser. A
            // single `:` does not count, which leaves a type annotation after the pattern
            // untouched.
            bool pathy = u && ((u->is_punct(':') && peek_path_sep(s, 1)) || u->is_punct('!') ||
                               u->is_group(Delimiter::Parenthesis) || u->is_group(Delimiter::Brace) ||
                               (u->is_punct('.') && u->spacing == token::Spacing::Joint && peek_punct_at(s, 2, '.')));
            if (!pathy) return parse_pat_ident(s);
            return parse_pat_path_based(s);
        }
        if (w == "self" && !peek_path_sep(s, 1)) return parse_pat_ident(s);
        if (is_path_keyword(w)) return parse_pat_path_based(s);
        return s.error("expected pattern, found keyword `" + std::string(w) + "`");
    }
    if (t->is_punct('<') || peek_path_sep(s)) return parse_pat_path_based(s);
    if (t->is_literal() || (t->is_punct('-') && s.peek(1) && s.peek(1)->is_literal())) {
        OMBREL_TRY(Node lit, parse_pat_lit(s));
        return range_or(s, std::move(lit));
    }
    if (t->is_punct('&')) {
        // Takes one `&` at a time, so `&&x` becomes a PatRef inside a PatRef through the recursion
        // below.
        take(s, ch);
        if (s.peek_ident("mut")) take(s, ch);
        OMBREL_TRY(Node p, parse_pat_no_top(s));
        ch.push_back(std::move(p));
        return Node::make(NodeKind::PatRef, std::move(ch));
    }
    if (s.peek_puncts("..")) {
        // `..`, or a range without a lower bound: `..=5`, `..5`.
        const TokenTree* second = s.peek(1);
        bool closed = second->spacing == token::Spacing::Joint && (peek_punct_at(s, 2, '=') || peek_punct_at(s, 2, '.'));
        if (!closed) {
            // Looks past the two dots on a fork: in `[a, .., b]` a comma follows and this is a
            // rest pattern, in `..5` a literal follows and it is a range.
            ParseStream f = s.fork();
            f.next();
            f.next();
            if (!can_begin_range_bound(f)) {
                take(s, ch);
                take(s, ch);
                return Node::make(NodeKind::PatRest, std::move(ch));
            }
        }
        return parse_range_rest(s, std::move(ch));
    }
    if (t->is_group(Delimiter::Parenthesis)) {
        OMBREL_ENTER(in, s, Delimiter::Parenthesis);
        Nodes inside;
        bool trailing = false;
        OMBREL_CHECK(parse_pat_list(in, inside, trailing));
        // Commas are stored in `inside`, so one entry means no comma: `(a)` is a parenthesised
        // pattern, `(a,)` and `()` are tuples. `(..)` is a tuple as well, despite its single
        // entry.
        bool paren = inside.size() == 1 && !trailing && !inside[0].is(NodeKind::PatRest);
        ch.push_back(Node::group(*t, std::move(inside)));
        return Node::make(paren ? NodeKind::PatParen : NodeKind::PatTuple, std::move(ch));
    }
    if (t->is_group(Delimiter::Bracket)) {
        OMBREL_ENTER(in, s, Delimiter::Bracket);
        Nodes inside;
        bool trailing = false;
        OMBREL_CHECK(parse_pat_list(in, inside, trailing));
        ch.push_back(Node::group(*t, std::move(inside)));
        return Node::make(NodeKind::PatSlice, std::move(ch));
    }
    return s.error("expected pattern");
}

}  // namespace detail

// Stops before a top-level `|`, leaving it for the caller.
Result<Node> parse_pat_single(ParseStream& s) { return parse_pat_no_top(s); }

Result<Node> parse_pat(ParseStream& s) {
    Nodes ch;
    bool leading = false;
    if (s.peek_punct('|') && !s.peek_puncts("||")) {
        take(s, ch);
        leading = true;
    }
    OMBREL_TRY(Node first, parse_pat_no_top(s));
    // A single pattern without a leading `|` is returned as it is, so PatOr appears only where a
    // bar was written; `| A` still yields a PatOr, which keeps the bar in the tree.
    if (!leading && !(s.peek_punct('|') && !s.peek_puncts("||"))) return first;
    ch.push_back(std::move(first));
    // Bars and patterns alternate in `ch`, so `A | B | C` ends with five children. The loop leaves
    // `||` and `|=` unread because they are different operators.
    while (s.peek_punct('|') && !s.peek_puncts("||") && !s.peek_puncts("|=")) {
        take(s, ch);
        OMBREL_TRY(Node p, parse_pat_no_top(s));
        ch.push_back(std::move(p));
    }
    return Node::make(NodeKind::PatOr, std::move(ch));
}

}  // namespace ombrel::syntax
