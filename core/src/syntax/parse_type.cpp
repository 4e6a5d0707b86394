// Types, bounds, generic parameters and where clauses.
#include "syntax/grammar.h"

namespace ombrel::syntax {

using namespace detail;

namespace detail {

// The list starts with a QSelf node for a qualified path (`<T as A>::B`); otherwise its first node
// is the path itself, which finish_path_type relies on.
Result<Nodes> parse_any_path(ParseStream& s, bool expr_style);

// A segment with more than one child carries arguments beside its name. So `a::b` passes and
// `Vec<T>` does not, which keeps a `!` after `Vec<T>` from starting a macro.
static bool is_mod_style(const Node& path) {
    for (const Node& seg : path.children)
        if (seg.is(NodeKind::PathSegment) && seg.children.size() > 1) return false;
    return true;
}

// The default of a const parameter, read after the `=` in parse_generics. It takes a literal, a
// negated literal, a block or a path rather than calling parse_expr, since the `>` that follows
// closes the parameter list and must not be read as a comparison.
Result<Node> parse_const_arg(ParseStream& s) {
    const TokenTree* t = s.peek();
    if (!t) return s.error("expected an expression");
    if (t->is_literal() || t->is_ident("true") || t->is_ident("false")) {
        Nodes ch;
        take(s, ch);
        return Node::make(NodeKind::ExprLit, std::move(ch));
    }
    // The minus sign must stand before a literal: `-1` becomes an ExprUnary holding the `-` token
    // and an ExprLit, while `-N` fails with "expected literal".
    if (t->is_punct('-')) {
        Nodes ch;
        take(s, ch);
        const TokenTree* l = s.peek();
        if (!l || !l->is_literal()) return s.error("expected literal");
        Nodes lit;
        take(s, lit);
        ch.push_back(Node::make(NodeKind::ExprLit, std::move(lit)));
        return Node::make(NodeKind::ExprUnary, std::move(ch));
    }
    if (t->is_group(Delimiter::Brace)) {
        OMBREL_TRY(Node b, parse_block(s));
        Nodes ch;
        ch.push_back(std::move(b));
        return Node::make(NodeKind::ExprBlock, std::move(ch));
    }
    OMBREL_TRY(Nodes p, parse_any_path(s, true));
    return Node::make(NodeKind::ExprPath, std::move(p));
}

// Tells whether the next token can start a bound, consuming nothing. Callers ask after a `:` or
// `+` so that an empty list (`T:`) and a trailing `+` are accepted: before `{`, `,`, `=` or `>`
// the answer is false. A `:` counts only as the first half of `::`, and most keywords are refused,
// so `where` ends a list.
bool can_begin_bound(const ParseStream& s) {
    if (peek_lifetime(s)) return true;
    const TokenTree* t = s.peek();
    if (!t) return false;
    if (t->is_punct('?') || t->is_punct('~') || t->is_punct('<') || t->is_group(Delimiter::Parenthesis)) return true;
    if (t->is_punct(':')) return peek_path_sep(s);
    if (!t->is_ident()) return false;
    return !is_keyword(t->text) || is_path_keyword(t->text) || t->text == "for" || t->text == "use" ||
           t->text == "const" || t->text == "async";
}

// Parses one trait bound: either a parenthesized bound or modifiers, then `for<...>`, then a path.
// Parentheses recurse here, so the depth guard turns a long run of `((((` into an error instead of
// a stack overflow. Lifetimes are handled in parse_bound, hence `('a)` is not accepted.
static Result<Node> parse_trait_bound(ParseStream& s) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    Nodes ch;
    if (s.peek() && s.peek()->is_group(Delimiter::Parenthesis)) {
        // The result for `(?Sized)` is a TraitBound whose one child is the group, with the inner
        // TraitBound inside it. Tokens left after the inner bound are not checked here; the group
        // stream records them when it is destroyed.
        OMBREL_ENTER(in, s, Delimiter::Parenthesis);
        const TokenTree* g = s.entered_group();
        OMBREL_TRY(Node inner, parse_trait_bound(in));
        Nodes inside;
        inside.push_back(std::move(inner));
        ch.push_back(Node::group(*g, std::move(inside)));
        return Node::make(NodeKind::TraitBound, std::move(ch));
    }
    // Modifiers are taken in whatever order and number they come, but only before `for`. A `~` is
    // consumed only together with the `const` after it; alone it ends the loop and is left to the
    // path parser.
    for (;;) {
        if (s.peek_punct('?')) {
            take(s, ch);
        } else if (s.peek_punct('~') && peek_ident_at(s, 1, "const")) {
            take(s, ch);
            take(s, ch);
        } else if (s.peek_ident("const") || s.peek_ident("async")) {
            take(s, ch);
        } else {
            break;
        }
    }
    if (s.peek_ident("for") && peek_punct_at(s, 1, '<')) {
        OMBREL_TRY(Node bl, parse_bound_lifetimes(s));
        ch.push_back(std::move(bl));
    }
    OMBREL_TRY(Node p, parse_path_styled(s, false, true));
    ch.push_back(std::move(p));
    return Node::make(NodeKind::TraitBound, std::move(ch));
}

// Parses `use<'a, T>`. The caller has already seen `use` and `<`. Testing for `>` both before an
// argument and after it allows `use<>` as well as a trailing comma.
static Result<Node> parse_precise_capture(ParseStream& s) {
    Nodes ch;
    take(s, ch);  // use
    OMBREL_CHECK(take_puncts(s, "<", ch));
    for (;;) {
        if (s.peek_punct('>')) break;
        if (peek_lifetime(s)) {
            OMBREL_TRY(Node l, parse_lifetime(s));
            ch.push_back(std::move(l));
        } else if (s.peek_ident("Self")) {
            take(s, ch);
        } else {
            OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
            // The node is built from a pointer into the input, one reason the token stream has to
            // outlive the tree.
            ch.push_back(Node(id));
        }
        if (s.peek_punct('>')) break;
        OMBREL_CHECK(take_puncts(s, ",", ch));
    }
    take(s, ch);
    return Node::make(NodeKind::PreciseCapture, std::move(ch));
}

// The order matters: lifetimes and `use<` must be recognised first, since parse_trait_bound ends
// in a path and handles neither.
static Result<Node> parse_bound(ParseStream& s) {
    if (peek_lifetime(s)) return parse_lifetime(s);
    if (s.peek_ident("use") && peek_punct_at(s, 1, '<')) return parse_precise_capture(s);
    return parse_trait_bound(s);
}

// Appends bounds and their `+` tokens flat to `out`: `A + B +` adds four nodes. At least one bound
// is required, so callers that allow none test can_begin_bound first. With `allow_plus` false it
// stops after one bound and leaves the `+` to the caller.
Status parse_bounds(ParseStream& s, Nodes& out, bool allow_plus) {
    for (;;) {
        OMBREL_TRY(Node b, parse_bound(s));
        out.push_back(std::move(b));
        if (!allow_plus || !s.peek_punct('+')) break;
        take(s, out);
        if (!can_begin_bound(s)) break;
    }
    return ok_status();
}

// Unlike parse_bounds, this accepts an empty list. After a `+` that no lifetime follows it just
// stops: `'b + T` consumes `'b +` and leaves `T`.
Status parse_lifetime_bounds(ParseStream& s, Nodes& out) {
    while (peek_lifetime(s)) {
        OMBREL_TRY(Node l, parse_lifetime(s));
        out.push_back(std::move(l));
        if (!s.peek_punct('+')) break;
        take(s, out);
    }
    return ok_status();
}

// A path type, or what a path turns into: a macro type or a bare trait object.
Result<Node> finish_path_type(ParseStream& s, Nodes children, bool allow_plus) {
    // A qualified path is neither a macro name nor a bare trait, so it goes straight to TypePath.
    // For the other paths children[0] is read below, so `children` must not be empty.
    bool qualified = !children.empty() && children[0].is(NodeKind::QSelf);
    // `!=` is excluded so that in `x as T != y` the operator stays with the expression instead of
    // turning `T` into a macro call.
    if (!qualified && s.peek_punct('!') && !s.peek_puncts("!=") && is_mod_style(children[0])) {
        OMBREL_TRY(Node m, parse_macro_rest(s, std::move(children[0])));
        Nodes ch;
        ch.push_back(std::move(m));
        return Node::make(NodeKind::TypeMacro, std::move(ch));
    }
    // The path already read turns out to be the first bound: `A + B` becomes TraitBound(A), `+`,
    // TraitBound(B). When `allow_plus` is false the `+` stays unread, as in `&A + B`.
    if (!qualified && allow_plus && s.peek_punct('+')) {
        Nodes ch;
        Nodes tb;
        tb.push_back(std::move(children[0]));
        ch.push_back(Node::make(NodeKind::TraitBound, std::move(tb)));
        take(s, ch);
        if (can_begin_bound(s)) { OMBREL_CHECK(parse_bounds(s, ch, true)); }
        return Node::make(NodeKind::TypeTraitObject, std::move(ch));
    }
    return Node::make(NodeKind::TypePath, std::move(children));
}

static Result<Node> parse_abi(ParseStream& s) {
    Nodes ch;
    take(s, ch);  // extern
    if (s.peek() && s.peek()->is_literal()) take(s, ch);
    return Node::make(NodeKind::Abi, std::move(ch));
}

// Separates `name: T` from a type that begins with a path: in `a::B` the `:` after `a` is part of
// `::`, so `a` is no argument name.
static bool peek_named_arg(const ParseStream& s) {
    const TokenTree* t = s.peek();
    return t && t->is_ident() && peek_punct_at(s, 1, ':') && !peek_path_sep(s, 1);
}

// `ch` may already hold the `for<...>` lifetimes, which then come first in the node. The
// qualifiers are accepted only in the order `unsafe`, `extern`, `fn`.
static Result<Node> parse_bare_fn(ParseStream& s, Nodes ch) {
    if (s.peek_ident("unsafe")) take(s, ch);
    if (s.peek_ident("extern")) {
        OMBREL_TRY(Node abi, parse_abi(s));
        ch.push_back(std::move(abi));
    }
    OMBREL_CHECK(take_keyword(s, "fn", ch));
    OMBREL_ENTER(in, s, Delimiter::Parenthesis);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    while (!in.is_empty()) {
        OMBREL_TRY(Nodes arg, parse_outer_attributes(in));
        bool named = peek_named_arg(in);
        // Both tests look ahead from the start of the argument, so they must run before the name
        // and colon are taken. In `args: ...` the name is tree 0, the colon 1 and the dots 2 to 4.
        bool variadic = in.peek_puncts("...") || (named && peek_punct_at(in, 2, '.') && peek_punct_at(in, 3, '.') &&
                                                  peek_punct_at(in, 4, '.'));
        if (named) {
            take(in, arg);
            take(in, arg);
        }
        if (variadic) {
            OMBREL_CHECK(take_puncts(in, "...", arg));
            // This comma goes into the variadic node itself, while the comma after an ordinary
            // argument goes between the arguments in `inside`.
            if (in.peek_punct(',')) take(in, arg);
            inside.push_back(Node::make(NodeKind::BareVariadic, std::move(arg)));
            // Nothing may follow the variadic: the loop ends here, and tokens still in the group
            // are reported as unread.
            break;
        }
        OMBREL_TRY(Node ty, parse_type_impl(in, true));
        arg.push_back(std::move(ty));
        inside.push_back(Node::make(NodeKind::BareFnArg, std::move(arg)));
        if (in.is_empty()) break;
        OMBREL_CHECK(take_puncts(in, ",", inside));
    }
    ch.push_back(Node::group(*g, std::move(inside)));
    if (s.peek_puncts("->")) {
        // Bounds are off for the return type, so in `fn() -> A + B` the `+ B` is left for whoever
        // asked for the function type.
        OMBREL_TRY(Node r, parse_return_type_impl(s, false));
        ch.push_back(std::move(r));
    }
    return Node::make(NodeKind::TypeBareFn, std::move(ch));
}

static bool starts_path(const TokenTree* t) {
    return t && t->is_ident() && (!is_keyword(t->text) || is_path_keyword(t->text));
}

// Picks the type's form from its first token and recurses for the parts. `allow_plus` says whether
// a following `+` belongs to this type: it is switched on inside delimiters, where the closing one
// ends the type, and off after `&` and `*`. The order of the tests matters, since several forms
// begin with identifiers that the path branch near the end would otherwise be offered.
Result<Node> parse_type_impl(ParseStream& s, bool allow_plus) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    // The raw tree is needed because peek() looks through invisible groups. Such a group is kept
    // as one TypeGroup with `+` allowed inside, so `&` before a group holding `A + B` refers to
    // the whole of it.
    const TokenTree* raw = s.peek_raw();
    if (raw && raw->is_group(Delimiter::None)) {
        return parse_invisible_group(s, NodeKind::TypeGroup,
                                     [](ParseStream& in) { return parse_type_impl(in, true); });
    }
    const TokenTree* t = s.peek();
    if (!t) return s.error("expected type");
    // A type named by one identifier alone (`u8`, `T`): nothing after it gives the path
    // arguments (`<`, `(`) or more segments (`::`), makes a macro (`!`) or adds bounds (`+`).
    if (t->is_ident() && !is_keyword(t->text)) {
        const TokenTree* u = s.peek(1);
        bool alone = !u || u->is_literal() || u->is_ident() || u->is_group(Delimiter::Brace) ||
                     u->is_group(Delimiter::Bracket) ||
                     (u->is_punct() && u->ch != ':' && u->ch != '<' && u->ch != '!' && u->ch != '+');
        // When path_depth_ok refuses, the shortcut is skipped and the ordinary path parser below
        // deals with the identifier.
        if (alone && path_depth_ok(s)) {
            s.next();
            Node tp = Node::make(NodeKind::TypePath, {});
            add_lone_ident_path(tp.children, t);
            return tp;
        }
    }
    Nodes ch;
    if (t->is_group(Delimiter::Parenthesis)) {
        OMBREL_ENTER(in, s, Delimiter::Parenthesis);
        Nodes inside;
        if (in.is_empty()) {
            ch.push_back(Node::group(*t, std::move(inside)));
            return Node::make(NodeKind::TypeTuple, std::move(ch));
        }
        OMBREL_TRY(Node first, parse_type_impl(in, true));
        inside.push_back(std::move(first));
        // Only a missing comma makes this a parenthesized type: `(T)` is TypeParen, while `(T,)`
        // goes through the loop below, takes its comma and becomes a one-element TypeTuple.
        if (in.is_empty()) {
            ch.push_back(Node::group(*t, std::move(inside)));
            return Node::make(NodeKind::TypeParen, std::move(ch));
        }
        while (!in.is_empty()) {
            OMBREL_CHECK(take_puncts(in, ",", inside));
            if (in.is_empty()) break;
            OMBREL_TRY(Node e, parse_type_impl(in, true));
            inside.push_back(std::move(e));
        }
        ch.push_back(Node::group(*t, std::move(inside)));
        return Node::make(NodeKind::TypeTuple, std::move(ch));
    }
    if (t->is_group(Delimiter::Bracket)) {
        OMBREL_ENTER(in, s, Delimiter::Bracket);
        Nodes inside;
        OMBREL_TRY(Node elem, parse_type_impl(in, true));
        inside.push_back(std::move(elem));
        // A `;` decides the kind: `[T]` stays a slice, `[T; 4]` becomes an array with the length
        // parsed as a full expression, which the closing bracket ends.
        NodeKind k = NodeKind::TypeSlice;
        if (in.peek_punct(';')) {
            take(in, inside);
            OMBREL_TRY(Node len, parse_expr(in));
            inside.push_back(std::move(len));
            k = NodeKind::TypeArray;
        }
        ch.push_back(Node::group(*t, std::move(inside)));
        return Node::make(k, std::move(ch));
    }
    if (t->is_punct('*')) {
        take(s, ch);
        Lookahead look(s);
        // The second test runs only when the first fails, so on error both words are recorded and
        // the message reads "expected `const` or `mut`".
        if (!look.peek_ident("const", "`const`") && !look.peek_ident("mut", "`mut`")) return look.error();
        take(s, ch);
        OMBREL_TRY(Node inner, parse_type_impl(s, false));
        ch.push_back(std::move(inner));
        return Node::make(NodeKind::TypePtr, std::move(ch));
    }
    if (t->is_punct('&')) {
        take(s, ch);
        if (peek_lifetime(s)) {
            OMBREL_TRY(Node l, parse_lifetime(s));
            ch.push_back(std::move(l));
        }
        if (s.peek_ident("mut")) take(s, ch);
        OMBREL_TRY(Node inner, parse_type_impl(s, false));
        ch.push_back(std::move(inner));
        return Node::make(NodeKind::TypeRef, std::move(ch));
    }
    if (t->is_punct('!')) {
        take(s, ch);
        return Node::make(NodeKind::TypeNever, std::move(ch));
    }
    if (t->is_ident("_")) {
        take(s, ch);
        return Node::make(NodeKind::TypeInfer, std::move(ch));
    }
    if (t->is_ident("impl")) {
        take(s, ch);
        OMBREL_CHECK(parse_bounds(s, ch, allow_plus));
        return Node::make(NodeKind::TypeImplTrait, std::move(ch));
    }
    if (t->is_ident("dyn") && !peek_path_sep(s, 1)) {
        take(s, ch);
        OMBREL_CHECK(parse_bounds(s, ch, allow_plus));
        return Node::make(NodeKind::TypeTraitObject, std::move(ch));
    }
    if (t->is_ident("fn") || t->is_ident("unsafe") || t->is_ident("extern")) return parse_bare_fn(s, std::move(ch));
    // The lifetimes are read before it is known what they belong to: a function type takes them as
    // its first child, otherwise they go into the first bound of a trait object.
    if (t->is_ident("for") && peek_punct_at(s, 1, '<')) {
        OMBREL_TRY(Node bl, parse_bound_lifetimes(s));
        if (s.peek_ident("fn") || s.peek_ident("unsafe") || s.peek_ident("extern")) {
            ch.push_back(std::move(bl));
            return parse_bare_fn(s, std::move(ch));
        }
        // `for<'a> Trait<'a>`: a bare trait object whose first bound has the lifetimes.
        OMBREL_TRY(Node p, parse_path_styled(s, false, true));
        Nodes tb;
        tb.push_back(std::move(bl));
        tb.push_back(std::move(p));
        ch.push_back(Node::make(NodeKind::TraitBound, std::move(tb)));
        if (allow_plus && s.peek_punct('+')) {
            take(s, ch);
            if (can_begin_bound(s)) { OMBREL_CHECK(parse_bounds(s, ch, true)); }
        }
        return Node::make(NodeKind::TypeTraitObject, std::move(ch));
    }
    // A type that starts with `?` or a lifetime can only be a bare trait object, such as `'a +
    // Trait`.
    if (t->is_punct('?') || peek_lifetime(s)) {
        OMBREL_CHECK(parse_bounds(s, ch, allow_plus));
        return Node::make(NodeKind::TypeTraitObject, std::move(ch));
    }
    if (t->is_punct('<') || peek_path_sep(s) || starts_path(t)) {
        OMBREL_TRY(Nodes p, parse_any_path(s, false));
        return finish_path_type(s, std::move(p), allow_plus);
    }
    // Reached by keywords that no branch above took: `struct` gives "expected type, found keyword
    // `struct`".
    if (t->is_ident() && is_keyword(t->text)) return s.error("expected type, found keyword `" + t->text + "`");
    return s.error("expected type");
}

// `ch` brings the attributes already read for this parameter. The colon may be followed by no
// bounds at all, so `'a:` is accepted.
static Result<Node> parse_lifetime_param(ParseStream& s, Nodes ch) {
    OMBREL_TRY(Node l, parse_lifetime(s));
    ch.push_back(std::move(l));
    if (s.peek_punct(':') && !peek_path_sep(s)) {
        take(s, ch);
        OMBREL_CHECK(parse_lifetime_bounds(s, ch));
    }
    return Node::make(NodeKind::LifetimeParam, std::move(ch));
}

// The arrow is required here, so callers for which a return type is optional have to look for `->`
// first, as parse_bare_fn does.
Result<Node> parse_return_type_impl(ParseStream& s, bool allow_plus) {
    Nodes ch;
    OMBREL_CHECK(take_puncts(s, "->", ch));
    OMBREL_TRY(Node t, parse_type_impl(s, allow_plus));
    ch.push_back(std::move(t));
    return Node::make(NodeKind::ReturnType, std::move(ch));
}

}  // namespace detail

Result<Node> parse_type(ParseStream& s) { return parse_type_impl(s, true); }
// For places where a `+` after the type belongs to the surrounding syntax.
Result<Node> parse_type_no_bounds(ParseStream& s) { return parse_type_impl(s, false); }

Result<Node> parse_return_type(ParseStream& s) { return parse_return_type_impl(s, true); }

// Only lifetime parameters are accepted, each with optional attributes and bounds. `for<>` and a
// trailing comma are both fine.
Result<Node> parse_bound_lifetimes(ParseStream& s) {
    Nodes ch;
    OMBREL_CHECK(take_keyword(s, "for", ch));
    OMBREL_CHECK(take_puncts(s, "<", ch));
    for (;;) {
        if (s.peek_punct('>')) break;
        OMBREL_TRY(Nodes attrs, parse_outer_attributes(s));
        OMBREL_TRY(Node p, parse_lifetime_param(s, std::move(attrs)));
        ch.push_back(std::move(p));
        if (s.peek_punct('>')) break;
        OMBREL_CHECK(take_puncts(s, ",", ch));
    }
    // The loop is left normally only with `>` next, so this takes the closing bracket without a
    // check.
    take(s, ch);
    return Node::make(NodeKind::BoundLifetimes, std::move(ch));
}

Result<Node> parse_generics(ParseStream& s) {
    Nodes ch;
    // Absent generics are no error: the result is a node without children and nothing is consumed.
    // `<>` differs by holding its two tokens.
    if (!s.peek_punct('<')) return Node::make(NodeKind::Generics, {});
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    take(s, ch);
    for (;;) {
        if (s.peek_punct('>')) break;
        // Attributes come before the kind of parameter is known, so they are collected in `p`,
        // which then becomes the start of whichever node is built.
        OMBREL_TRY(Nodes p, parse_outer_attributes(s));
        if (peek_lifetime(s)) {
            OMBREL_TRY(Node lp, parse_lifetime_param(s, std::move(p)));
            ch.push_back(std::move(lp));
        } else if (s.peek_ident("const")) {
            take(s, p);
            OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
            p.push_back(Node(id));
            OMBREL_CHECK(take_puncts(s, ":", p));
            OMBREL_TRY(Node ty, parse_type_impl(s, true));
            p.push_back(std::move(ty));
            if (s.peek_punct('=')) {
                take(s, p);
                OMBREL_TRY(Node e, parse_const_arg(s));
                p.push_back(std::move(e));
            }
            ch.push_back(Node::make(NodeKind::ConstParam, std::move(p)));
        } else {
            OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
            p.push_back(Node(id));
            if (s.peek_punct(':') && !peek_path_sep(s)) {
                take(s, p);
                // `T:` without bounds is valid, also before a default as in `T: = u8`, so
                // parse_bounds is called only when one can start.
                if (can_begin_bound(s)) { OMBREL_CHECK(parse_bounds(s, p, true)); }
            }
            if (s.peek_punct('=') && !s.peek_puncts("==")) {
                take(s, p);
                OMBREL_TRY(Node ty, parse_type_impl(s, true));
                p.push_back(std::move(ty));
            }
            ch.push_back(Node::make(NodeKind::TypeParam, std::move(p)));
        }
        if (s.peek_punct('>')) break;
        OMBREL_CHECK(take_puncts(s, ",", ch));
    }
    take(s, ch);
    return Node::make(NodeKind::Generics, std::move(ch));
}

// As with generics, a missing clause gives an empty node. `where` with no predicates is accepted
// too.
Result<Node> parse_where_clause(ParseStream& s) {
    Nodes ch;
    if (!s.peek_ident("where")) return Node::make(NodeKind::WhereClause, {});
    take(s, ch);
    for (;;) {
        const TokenTree* t = s.peek();
        // These tokens end the clause. Testing them before each predicate is what permits a
        // trailing comma, as in `where T: A, {`. A `:` ends it unless it opens a path such as
        // `::a::B`.
        if (!t || t->is_group(Delimiter::Brace) || t->is_punct(',') || t->is_punct(';') || t->is_punct('=') ||
            (t->is_punct(':') && !peek_path_sep(s)))
            break;
        Nodes p;
        if (peek_lifetime(s)) {
            OMBREL_TRY(Node l, parse_lifetime(s));
            p.push_back(std::move(l));
            OMBREL_CHECK(take_puncts(s, ":", p));
            OMBREL_CHECK(parse_lifetime_bounds(s, p));
        } else {
            // Taken here so that the lifetimes belong to the whole predicate; parse_type_impl
            // would make them part of the type before the colon.
            if (s.peek_ident("for") && peek_punct_at(s, 1, '<')) {
                OMBREL_TRY(Node bl, parse_bound_lifetimes(s));
                p.push_back(std::move(bl));
            }
            OMBREL_TRY(Node ty, parse_type_impl(s, false));
            p.push_back(std::move(ty));
            OMBREL_CHECK(take_puncts(s, ":", p));
            if (can_begin_bound(s)) { OMBREL_CHECK(parse_bounds(s, p, true)); }
        }
        ch.push_back(Node::make(NodeKind::WherePredicate, std::move(p)));
        if (!s.peek_punct(',')) break;
        take(s, ch);
    }
    return Node::make(NodeKind::WhereClause, std::move(ch));
}

}  // namespace ombrel::syntax
