// Identifiers, lifetimes, attributes, visibility, paths and generic arguments.
#include "syntax/grammar.h"

namespace ombrel::syntax {

using namespace detail;

Result<const TokenTree*> detail::parse_ident_ref(ParseStream& s) {
    const TokenTree* t = s.peek();
    if (t && t->is_ident()) {
        // Keywords get a message that names the word found. parse_any_ident_ref leaves this test
        // out, which is how attribute paths come to accept keywords as segments.
        if (is_keyword(t->text)) return s.error("expected identifier, found keyword `" + t->text + "`");
        return s.next();
    }
    return s.error("expected identifier");
}

Result<const TokenTree*> detail::parse_any_ident_ref(ParseStream& s) {
    const TokenTree* t = s.peek();
    if (t && t->is_ident()) return s.next();
    return s.error("expected ident");
}

Result<TokenTree> parse_ident(ParseStream& s) {
    OMBREL_TRY(const TokenTree* t, parse_ident_ref(s));
    // The result is a copy of the tree, while the `_ref` form hands back a pointer to the tree the
    // stream stands on.
    return *t;
}

Result<TokenTree> parse_any_ident(ParseStream& s) {
    OMBREL_TRY(const TokenTree* t, parse_any_ident_ref(s));
    return *t;
}

bool peek_lifetime(const ParseStream& s) {
    const TokenTree* a = s.peek();
    // A lifetime is two trees, a `'` and the identifier after it. The Joint test keeps a quote
    // that stands apart from the next word from being read as one.
    if (!a || !a->is_punct('\'') || a->spacing != token::Spacing::Joint) return false;
    const TokenTree* b = s.peek(1);
    return b && b->is_ident();
}

Result<Node> parse_lifetime(ParseStream& s) {
    if (!peek_lifetime(s)) return s.error("expected lifetime");
    Nodes ch;
    // peek_lifetime has already checked both trees, so these two steps take the quote and the name
    // without further tests.
    take(s, ch);
    take(s, ch);
    return Node::make(NodeKind::Lifetime, std::move(ch));
}

// -- attributes ------------------------------------------------------------------------------

namespace detail {

// A path as attributes write it: no generic arguments, keywords allowed as segments.
static Result<Node> parse_meta_path(ParseStream& s) {
    Nodes ch;
    take_path_sep(s, ch);
    for (;;) {
        OMBREL_TRY(const TokenTree* id, parse_any_ident_ref(s));
        Nodes seg;
        seg.push_back(Node(id));
        ch.push_back(Node::make(NodeKind::PathSegment, std::move(seg)));
        // A `::` is two trees, so in `a::b` the name after it stands at offset 2. A separator with
        // no identifier behind it is left unread and ends the path.
        if (!(peek_path_sep(s) && s.peek(2) && s.peek(2)->is_ident())) break;
        take(s, ch);
        take(s, ch);
    }
    return Node::make(NodeKind::Path, std::move(ch));
}

// Whether an attribute's bracket contents are a one-segment path followed by plain trees
// (`doc = "..."`, `inline`, `cfg(test)`): then the path is the first tree and every other
// tree is taken as it stands. Invisible groups, which the stream would look into, and a
// `:` that may continue the path leave the contents to the full grammar.
static bool plain_meta(const TokenStream& body) {
    if (body.empty() || !body[0].is_ident()) return false;
    if (body.size() > 1 && body[1].is_punct(':')) return false;
    for (size_t k = 1; k < body.size(); ++k)
        if (body[k].is_group(Delimiter::None)) return false;
    return true;
}

// The attribute next (`#`, `!` when `inner`, then a bracket group), added to `out` and built
// in place when its bracket contents are plain_meta; returns whether it was.
// Attribute ( # [!] Group ( Path ( PathSegment ( first ) ) trees... ) ).
static bool add_plain_attribute(ParseStream& s, bool inner, Nodes& out) {
    // The group stands at offset 1 in `#[x]` and at offset 2 in `#![x]`. All the tests only peek,
    // so when this returns false the stream has not moved and parse_meta_attribute can start again
    // from the `#`.
    const TokenTree* g = s.peek(inner ? 2 : 1);
    if (!g || !g->is_group(Delimiter::Bracket) || (inner && !peek_punct_at(s, 1, '!')) || !plain_meta(g->stream))
        return false;
    // `ch` and `inside` refer into nodes already stored in `out`. Keep the order of the steps:
    // nothing may be added to a list while a reference into one of its elements is still in use.
    Nodes& ch = add_node(out, NodeKind::Attribute).children;
    ch.emplace_back(s.next());             // #
    if (inner) ch.emplace_back(s.next());  // !
    s.next();                              // the group, g
    const TokenStream& body = g->stream;
    Nodes& inside = add_group(ch, *g).children;
    inside.reserve(body.size());
    add_lone_ident_path(inside, &body[0]);
    for (size_t k = 1; k < body.size(); ++k) inside.emplace_back(&body[k]);
    return true;
}

// An attribute whose contents need the full grammar.
static Result<Node> parse_meta_attribute(ParseStream& s, bool inner) {
    Nodes ch;
    take(s, ch);  // #
    if (inner) { OMBREL_CHECK(take_puncts(s, "!", ch)); }
    OMBREL_ENTER(in, s, Delimiter::Bracket);
    const TokenTree* group = s.entered_group();
    Nodes inside;
    OMBREL_TRY(Node path, parse_meta_path(in));
    // The loop below uses next_raw, not next, so an invisible group after the path is kept as one
    // tree instead of being replaced by its contents.
    inside.push_back(std::move(path));
    while (const TokenTree* t = in.next_raw()) inside.push_back(Node(t));
    ch.push_back(Node::group(*group, std::move(inside)));
    return Node::make(NodeKind::Attribute, std::move(ch));
}

}  // namespace detail

Result<Nodes> parse_outer_attributes(ParseStream& s) {
    Nodes out;
    // Room for the run of attributes ahead (a doc comment of many lines is one attribute a
    // line).
    auto [a, end] = s.ahead();
    size_t k = 0;
    // This scan consumes nothing and serves the reservation alone; the loop after it decides what
    // is an attribute. Each attribute is two trees, so three doc lines move `a` by 6 and give k =
    // 3. The test `end - a > 1` keeps a[1] in range.
    while (end - a > 1 && a[0].is_punct('#') && a[1].is_group(Delimiter::Bracket)) {
        a += 2;
        ++k;
    }
    if (k > 1) out.reserve(k);
    while (s.peek_punct('#') && peek_group_at(s, 1, Delimiter::Bracket)) {
        // On true the node is already in `out` and its trees are consumed; on false neither has
        // changed, so the full grammar reads the same attribute.
        if (detail::add_plain_attribute(s, false, out)) continue;
        OMBREL_TRY(Node a, detail::parse_meta_attribute(s, false));
        out.push_back(std::move(a));
    }
    return out;
}

Result<Nodes> parse_inner_attributes(ParseStream& s) {
    Nodes out;
    while (s.peek_punct('#') && peek_punct_at(s, 1, '!') && peek_group_at(s, 2, Delimiter::Bracket)) {
        if (detail::add_plain_attribute(s, true, out)) continue;
        OMBREL_TRY(Node a, detail::parse_meta_attribute(s, true));
        out.push_back(std::move(a));
    }
    return out;
}

// -- visibility --------------------------------------------------------------------------------

Result<Node> parse_visibility(ParseStream& s) {
    Nodes ch;
    // A missing `pub` is no error: it gives a Visibility node without children, so callers get a
    // node either way.
    if (!s.peek_ident("pub")) return Node::make(NodeKind::Visibility, {});
    take(s, ch);
    const TokenTree* g = s.peek();
    if (g && g->is_group(Delimiter::Parenthesis)) {
        const TokenStream& in = g->stream;
        // A parenthesis after `pub` need not belong to it: in `struct S(pub (A, B));` it is the
        // type of the field. It is entered when it holds one of the three words alone or begins
        // with `in`, and otherwise stays unread for the caller.
        bool restricted = false;
        if (in.size() == 1 && in[0].is_ident() &&
            (in[0].text == "crate" || in[0].text == "self" || in[0].text == "super"))
            restricted = true;
        else if (!in.empty() && in[0].is_ident("in"))
            restricted = true;
        if (restricted) {
            OMBREL_ENTER(inner, s, Delimiter::Parenthesis);
            Nodes inside;
            if (inner.peek_ident("in")) {
                take(inner, inside);
                OMBREL_TRY(Node p, parse_path_styled(inner, false, false));
                inside.push_back(std::move(p));
            } else {
                take(inner, inside);
            }
            // This catches trees left after the path of `pub(in path)`; the one-word form was
            // checked above to hold a single tree.
            if (!inner.is_empty()) return inner.error("unexpected token");
            ch.push_back(Node::group(*g, std::move(inside)));
        }
    }
    return Node::make(NodeKind::Visibility, std::move(ch));
}

// -- paths ---------------------------------------------------------------------------------------

namespace detail {

static bool starts_angle_args(const ParseStream& s, bool expr_style) {
    // In an expression a bare `<` is a comparison, so there arguments need the form `Vec::<T>`. In
    // a type both `Vec<T>` and `Vec::<T>` open them, and `<=` is ruled out because its `<` belongs
    // to another operator.
    if (!expr_style && s.peek_punct('<') && !s.peek_puncts("<=")) return true;
    return peek_path_sep(s) && peek_punct_at(s, 2, '<');
}

static Result<Node> parse_paren_args(ParseStream& s) {
    OMBREL_ENTER(in, s, Delimiter::Parenthesis);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    OMBREL_CHECK(parse_comma_list(in, inside, [](ParseStream& e) { return parse_type_impl(e, true); }));
    Nodes ch;
    ch.push_back(Node::group(*g, std::move(inside)));
    // The return type belongs to the arguments' node: `Fn(A) -> B` gives the group and the return
    // type as children, `Fn(A)` the group alone.
    if (s.peek_puncts("->")) {
        OMBREL_TRY(Node r, parse_return_type_impl(s, false));
        ch.push_back(std::move(r));
    }
    return Node::make(NodeKind::ParenthesizedArgs, std::move(ch));
}

// The segment's arguments after its identifier, appended to `seg`.
static Status parse_segment_args(ParseStream& s, Nodes& seg, bool expr_style, bool paren_args) {
    if (starts_angle_args(s, expr_style)) {
        OMBREL_TRY(Node a, parse_generic_args(s, expr_style));
        seg.push_back(std::move(a));
    } else if (paren_args && s.peek() && s.peek()->is_group(Delimiter::Parenthesis)) {
        OMBREL_TRY(Node a, parse_paren_args(s));
        seg.push_back(std::move(a));
    }
    // Having no arguments is not an error; `seg` then keeps the identifier alone.
    return ok_status();
}

// Whether nothing that could open a segment's arguments follows: no `<`, `:` or `(`.
static bool plainly_no_args(const ParseStream& s) {
    const TokenTree* t = s.peek();
    if (!t) return true;
    // False here means no more than "perhaps": a `:` may open `::<`, or just separate two
    // segments. parse_segment_args then looks further ahead and may still find nothing to read.
    if (t->is_punct()) return t->ch != '<' && t->ch != ':';
    return !t->is_group(Delimiter::Parenthesis);
}

// A path segment, added to `out` and built in place.
static Status add_segment(ParseStream& s, Nodes& out, bool expr_style, bool paren_args, bool first) {
    const TokenTree* t = s.peek();
    // The common case, an identifier alone: no keyword tests and no argument grammar.
    if (t && t->is_ident() && !is_keyword(t->text)) {
        s.next();
        // The segment enters `out` before its arguments are read, so a failure there leaves it
        // behind incomplete. The callers here pass a list of their own and give it up on error.
        Nodes& seg = add_node(out, NodeKind::PathSegment).children;
        seg.emplace_back(t);
        if (plainly_no_args(s)) return ok_status();
        return parse_segment_args(s, seg, expr_style, paren_args);
    }
    if (t && t->is_ident() && (is_path_keyword(t->text) || (!first && t->text == "try"))) {
        // Of the words that get here, `Self` alone may carry arguments. After any other, a
        // following `<` or `(` is left unread.
        bool no_args = t->text != "Self";
        Nodes& seg = add_node(out, NodeKind::PathSegment).children;
        take(s, seg);
        if (!no_args) { OMBREL_CHECK(parse_segment_args(s, seg, expr_style, paren_args)); }
        return ok_status();
    }
    // Reached when no identifier is next, or a keyword that the test above did not accept. The
    // segment is built apart and joins `out` once both steps have succeeded.
    Nodes seg;
    OMBREL_CHECK(take_ident(s, seg));
    OMBREL_CHECK(parse_segment_args(s, seg, expr_style, paren_args));
    out.push_back(Node::make(NodeKind::PathSegment, std::move(seg)));
    return ok_status();
}

static bool peek_segment_after_sep(const ParseStream& s) {
    const TokenTree* t = s.peek(2);
    return t && t->is_ident();
}

static Status parse_path_rest(ParseStream& s, Nodes& ch, bool expr_style, bool paren_args) {
    // The test for an identifier comes before the separator is taken, so `a::{b}` and `a::*` stop
    // after `a` with the `::` still there for the caller.
    while (peek_path_sep(s) && peek_segment_after_sep(s)) {
        take(s, ch);
        take(s, ch);
        OMBREL_CHECK(add_segment(s, ch, expr_style, paren_args, false));
    }
    return ok_status();
}

Result<Node> parse_path_styled(ParseStream& s, bool expr_style, bool paren_args) {
    // Paths, arguments and types call one another, so nested input such as `A<B<C>>` recurses. The
    // guard must live until the call ends for the depth to be counted rightly.
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    Node path = Node::make(NodeKind::Path, {});
    Nodes& ch = path.children;
    take_path_sep(s, ch);
    // `ch` is empty here if no leading `::` was taken. So `try` is accepted as the first name of
    // `::try` but not at the start of a bare path.
    OMBREL_CHECK(add_segment(s, ch, expr_style, paren_args, ch.empty()));
    if (peek_path_sep(s)) ch.reserve(ch.size() + 2);
    OMBREL_CHECK(parse_path_rest(s, ch, expr_style, paren_args));
    return path;
}

// The rest of a type path whose first segment is already parsed.
Result<Node> continue_type_path(ParseStream& s, Node first_segment) {
    Nodes ch;
    ch.push_back(std::move(first_segment));
    OMBREL_CHECK(parse_path_rest(s, ch, false, true));
    return Node::make(NodeKind::Path, std::move(ch));
}

Result<Node> finish_path_type(ParseStream& s, Nodes type_path_children, bool allow_plus);

static bool peek_binding_op(const ParseStream& s, size_t n = 0) {
    const TokenTree* t = s.peek(n);
    if (!t) return false;
    if (t->is_punct('=')) {
        // A joint `=` can still be a binding, as in `Item=&T`. Only a second `=` or a `>` right
        // behind it makes it part of another operator.
        if (t->spacing != token::Spacing::Joint) return true;
        const TokenTree* u = s.peek(n + 1);
        return !(u && (u->is_punct('=') || u->is_punct('>')));
    }
    // A single colon opens bounds, as in `Item: Copy`; a double one continues a path.
    if (t->is_punct(':')) return !peek_path_sep(s, n);
    return false;
}

static Result<Node> parse_binding_rest(ParseStream& s, Nodes ch) {
    // Callers come here after peek_binding_op has said yes, so whatever is not `=` is the `:` of a
    // bound. `ch` already holds the name and any arguments it has.
    if (s.peek_punct('=')) {
        take(s, ch);
        const TokenTree* t = s.peek();
        // The first tree after `=` tells a value from a type: `N = 3` goes to parse_const_arg,
        // `Item = u8` to parse_type_impl.
        if (t && (t->is_literal() || t->is_punct('-') || t->is_group(Delimiter::Brace))) {
            OMBREL_TRY(Node e, parse_const_arg(s));
            ch.push_back(std::move(e));
        } else {
            OMBREL_TRY(Node ty, parse_type_impl(s, true));
            ch.push_back(std::move(ty));
        }
    } else {
        take(s, ch);
        OMBREL_CHECK(parse_bounds(s, ch, true));
    }
    return Node::make(NodeKind::AssocItemBinding, std::move(ch));
}

static Result<Node> parse_generic_arg(ParseStream& s) {
    if (peek_lifetime(s)) return parse_lifetime(s);
    const TokenTree* t = s.peek();
    if (!t) return s.error("expected generic argument");
    if (t->is_literal() || t->is_punct('-') || t->is_group(Delimiter::Brace) || t->is_ident("true") ||
        t->is_ident("false"))
        return parse_const_arg(s);
    if (is_plain_ident(t)) {
        if (peek_binding_op(s, 1)) {
            Nodes ch;
            take(s, ch);
            return parse_binding_rest(s, std::move(ch));
        }
        // The spacing test keeps a name followed by `<=` out of this branch, since that `<` opens
        // no arguments.
        if (peek_punct_at(s, 1, '<') && !(s.peek(1)->spacing == token::Spacing::Joint && peek_punct_at(s, 2, '='))) {
            // `Item<'a> = T` or a type `Vec<T>`: read the identifier and its arguments once.
            Nodes seg;
            take(s, seg);
            OMBREL_TRY(Node args, parse_generic_args(s, false));
            seg.push_back(std::move(args));
            // What follows the arguments settles which of the two it was. Guessing first and
            // reading again after a wrong guess would double the work at each level of
            // `A<B<C<D>>>`.
            if (peek_binding_op(s)) return parse_binding_rest(s, std::move(seg));
            OMBREL_TRY(Node path, continue_type_path(s, Node::make(NodeKind::PathSegment, std::move(seg))));
            Nodes tp;
            tp.push_back(std::move(path));
            return finish_path_type(s, std::move(tp), true);
        }
    }
    return parse_type_impl(s, true);
}

Result<Node> parse_generic_args(ParseStream& s, bool /*expr_style*/) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    Nodes ch;
    take_path_sep(s, ch);
    OMBREL_CHECK(take_puncts(s, "<", ch));
    for (;;) {
        // Testing for `>` both before and after an argument admits the empty list `<>` and a
        // trailing comma: in `<A, B,>` the comma after `B` is taken and this test then ends the
        // loop.
        if (s.peek_punct('>')) break;
        OMBREL_TRY(Node a, parse_generic_arg(s));
        ch.push_back(std::move(a));
        if (s.peek_punct('>')) break;
        OMBREL_CHECK(take_puncts(s, ",", ch));
    }
    // Both ways out of the loop have seen a `>`. One character is taken even if it is joint with
    // the next, so in `A<B<C>>` the inner list closes with the first `>` and the outer with the
    // second.
    take(s, ch);  // >
    return Node::make(NodeKind::GenericArgs, std::move(ch));
}

// `<` Type ( `as` Path )? `>` `::` segments: the children QSelf and Path.
static Result<Nodes> parse_qpath(ParseStream& s, bool expr_style) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    Nodes q;
    take(s, q);  // <
    // The qualified self type is a whole type: `<dyn Error + 'static>::is`.
    OMBREL_TRY(Node self_ty, parse_type_impl(s, true));
    q.push_back(std::move(self_ty));
    if (s.peek_ident("as")) {
        take(s, q);
        OMBREL_TRY(Node p, parse_path_styled(s, false, true));
        q.push_back(std::move(p));
    }
    OMBREL_CHECK(take_puncts(s, ">", q));
    Nodes out;
    // `<T as Iterator>::Item` comes out as two nodes: a QSelf holding everything from `<` to `>`,
    // and a Path holding `::` and `Item`.
    out.push_back(Node::make(NodeKind::QSelf, std::move(q)));
    Nodes p;
    OMBREL_CHECK(take_puncts(s, "::", p));
    // The `::` is already in `p`, so this does not count as a first segment. Parenthesized
    // arguments are allowed in types alone, because in an expression the `(` opens a call.
    OMBREL_CHECK(add_segment(s, p, expr_style, !expr_style, false));
    OMBREL_CHECK(parse_path_rest(s, p, expr_style, !expr_style));
    out.push_back(Node::make(NodeKind::Path, std::move(p)));
    return out;
}

Result<Nodes> parse_any_path(ParseStream& s, bool expr_style) {
    if (s.peek_punct('<')) return parse_qpath(s, expr_style);
    // One node comes back for a plain path and two for a qualified one, so callers must look at
    // the length. In an expression `f(x)` the path ends at `f` and the group stays unread.
    OMBREL_TRY(Node p, parse_path_styled(s, expr_style, !expr_style));
    Nodes out;
    out.push_back(std::move(p));
    return out;
}

}  // namespace detail

// Type style without parenthesized arguments: `A<T>` is read whole, but a `(` after the path is
// left to the caller.
Result<Node> parse_path_in_type(ParseStream& s) { return parse_path_styled(s, false, false); }

Result<Nodes> parse_expr_path(ParseStream& s) { return parse_any_path(s, true); }
Result<Nodes> parse_type_path(ParseStream& s) { return parse_any_path(s, false); }

Result<Node> parse_macro_rest(ParseStream& s, Node path) {
    Nodes ch;
    ch.push_back(std::move(path));
    OMBREL_CHECK(take_puncts(s, "!", ch));
    const TokenTree* g = s.peek();
    if (!g || !g->is_group() || g->delimiter == Delimiter::None) return s.error("expected delimiter");
    // The body is kept as one tree with its contents unparsed, because their grammar is up to the
    // macro.
    take(s, ch);
    return Node::make(NodeKind::Macro, std::move(ch));
}

Result<Node> parse_turbofish(ParseStream& s) {
    OMBREL_TRY(Node args, parse_generic_args(s, true));
    // A turbofish has the same children as other generic arguments, with its leading `::` among
    // them, so changing the kind is enough.
    args.kind = NodeKind::Turbofish;
    return args;
}

}  // namespace ombrel::syntax
