// Signatures, function items and all other items; whole-input helpers.
#include "syntax/grammar.h"

namespace ombrel::syntax {

using namespace detail;

namespace {

// Where an item stands. It decides three things: whether a function may end in `;` instead of a
// body (not in Module), which node kind a function, constant or type alias gets, and which items
// are accepted at all, since structs, enums, uses, impls and the like are read only in Module.
enum class Place { Module, Trait, Impl, Foreign };

// Declared ahead because the bodies of traits, impls, modules and foreign blocks read their
// members through it, and it calls their parsers in turn.
Result<Node> parse_item_in(ParseStream& s, Place place);

// The caller must have seen `extern` already, since the first token is taken without a test. The
// literal is optional, so a bare `extern` gives a node with one child.
Result<Node> parse_abi_node(ParseStream& s) {
    Nodes ch;
    take(s, ch);  // extern
    if (s.peek() && s.peek()->is_literal()) take(s, ch);
    return Node::make(NodeKind::Abi, std::move(ch));
}

// A clause that was not written arrives as a node without children and is dropped, so the tree has
// no empty generics or where nodes. parse_struct relies on this when it looks at the last child.
void push_if_written(Nodes& ch, Node n) {
    if (!n.children.empty()) ch.push_back(std::move(n));
}

// Looks past the qualifiers `const async unsafe|safe extern "abi"` for `fn`.
bool peek_signature(const ParseStream& s, size_t i = 0) {
    // Each qualifier is optional but the order is fixed. For `unsafe extern "C" fn f()`, i goes
    // from 0 past `unsafe` to 1, past `extern` to 2, past the literal to 3, where `fn` stands. A
    // caller may pass a start index to look past a leading word such as `default`.
    if (peek_ident_at(s, i, "const")) ++i;
    if (peek_ident_at(s, i, "async")) ++i;
    if (peek_ident_at(s, i, "unsafe") || peek_ident_at(s, i, "safe")) ++i;
    if (peek_ident_at(s, i, "extern")) {
        ++i;
        const TokenTree* t = s.peek(i);
        if (t && t->is_literal()) ++i;
    }
    return peek_ident_at(s, i, "fn");
}

// Tells a `self` parameter from an ordinary pattern without consuming anything. In `&'a mut self`
// the index moves past `&` to 1, past the lifetime to 3 and past `mut` to 4, where `self` must
// stand.
bool peek_receiver(const ParseStream& s) {
    size_t i = 0;
    if (peek_punct_at(s, i, '&')) {
        ++i;
        // A lifetime is two tokens here, the quote and its name, so the index moves by two.
        if (peek_punct_at(s, i, '\'')) i += 2;
        if (peek_ident_at(s, i, "mut")) ++i;
    } else if (peek_ident_at(s, i, "mut")) {
        ++i;
    }
    if (!peek_ident_at(s, i, "self")) return false;
    // `self::Name` begins a path, not a receiver, so a following `::` rules it out.
    return !peek_path_sep(s, i + 1);
}

// The three dots are separate punctuation tokens, so each one is tested on its own.
bool peek_variadic_at(const ParseStream& s, size_t i) {
    return peek_punct_at(s, i, '.') && peek_punct_at(s, i + 1, '.') && peek_punct_at(s, i + 2, '.');
}

// Reads one parameter as a Receiver, Variadic or TypedParam node, with its attributes as the first
// children. `variadic` is an output that tells parse_signature to stop the list after this
// parameter.
Result<Node> parse_fn_arg(ParseStream& s, bool& variadic) {
    OMBREL_TRY(Nodes ch, parse_outer_attributes(s));
    variadic = false;
    // The receiver is tried before the pattern because its type is optional: `self` and `&mut
    // self` are complete as they stand, while the pattern branch below insists on a `:`.
    if (peek_receiver(s)) {
        if (s.peek_punct('&')) {
            take(s, ch);
            if (peek_lifetime(s)) {
                OMBREL_TRY(Node l, parse_lifetime(s));
                ch.push_back(std::move(l));
            }
        }
        if (s.peek_ident("mut")) take(s, ch);
        take(s, ch);  // self
        // This is the typed form, such as `self: Box<Self>`; without a colon the receiver ends at
        // `self`.
        if (s.peek_punct(':') && !peek_path_sep(s)) {
            take(s, ch);
            OMBREL_TRY(Node t, parse_type(s));
            ch.push_back(std::move(t));
        }
        return Node::make(NodeKind::Receiver, std::move(ch));
    }
    // This is the unnamed form, a bare `...`. The named form, `args: ...`, can only be recognized
    // after its pattern and colon, so it is tested again further down. Both give a Variadic node,
    // and only the named one holds a pattern.
    if (peek_variadic_at(s, 0)) {
        variadic = true;
        OMBREL_CHECK(take_puncts(s, "...", ch));
        return Node::make(NodeKind::Variadic, std::move(ch));
    }
    ch.reserve(ch.size() + 3);
    OMBREL_TRY(Node pat, parse_pat_single(s));
    ch.push_back(std::move(pat));
    OMBREL_CHECK(take_puncts(s, ":", ch));
    if (peek_variadic_at(s, 0)) {
        variadic = true;
        OMBREL_CHECK(take_puncts(s, "...", ch));
        return Node::make(NodeKind::Variadic, std::move(ch));
    }
    OMBREL_TRY(Node ty, parse_type(s));
    ch.push_back(std::move(ty));
    return Node::make(NodeKind::TypedParam, std::move(ch));
}

}  // namespace

// Builds the signature's children in source order: qualifiers, abi, `fn`, name, generics,
// parameter group, return type, where clause. Parts that were not written leave no child, so code
// that reads the node must look at kinds rather than fixed positions.
Result<Node> parse_signature(ParseStream& s) {
    Nodes ch;
    if (s.peek_ident("const")) take(s, ch);
    if (s.peek_ident("async")) take(s, ch);
    // `safe` is an ordinary identifier elsewhere, so it counts as a qualifier only when `fn` or
    // `extern` follows. This agrees with peek_signature, which after `safe` also has to reach
    // `fn`, directly or past `extern`.
    if (s.peek_ident("unsafe") || (s.peek_ident("safe") && (peek_ident_at(s, 1, "fn") || peek_ident_at(s, 1, "extern"))))
        take(s, ch);
    if (s.peek_ident("extern")) {
        OMBREL_TRY(Node abi, parse_abi_node(s));
        ch.push_back(std::move(abi));
    }
    OMBREL_CHECK(take_keyword(s, "fn", ch));
    OMBREL_CHECK(take_ident(s, ch));
    OMBREL_TRY(Node generics, parse_generics(s));
    push_if_written(ch, std::move(generics));
    OMBREL_ENTER(in, s, Delimiter::Parenthesis);
    // The group token is kept because the group node can only be built once its children have been
    // read from `in`.
    const TokenTree* g = s.entered_group();
    Nodes params;
    // This loop is written out instead of using parse_comma_list because a variadic parameter must
    // end it. Commas are stored beside the parameters, so `(a: A, b: B)` gives three children: a
    // node, a comma and a node.
    while (!in.is_empty()) {
        bool variadic = false;
        OMBREL_TRY(Node arg, parse_fn_arg(in, variadic));
        params.push_back(std::move(arg));
        if (variadic) {
            // A comma after `...` goes into the Variadic node itself, unlike other commas, which
            // become siblings in `params`.
            if (in.peek_punct(',')) take(in, params.back().children);
            break;
        }
        // The last parameter may lack a comma. If anything is left, a comma is required; a
        // trailing one is taken and the loop condition then ends the list.
        if (in.is_empty()) break;
        OMBREL_CHECK(take_puncts(in, ",", params));
    }
    ch.push_back(Node::group(*g, std::move(params)));
    if (s.peek_puncts("->")) {
        OMBREL_TRY(Node r, parse_return_type(s));
        ch.push_back(std::move(r));
    }
    OMBREL_TRY(Node where, parse_where_clause(s));
    push_if_written(ch, std::move(where));
    return Node::make(NodeKind::Signature, std::move(ch));
}

// Reads only a function with a body; a signature followed by `;` fails in parse_block. The
// visibility node is pushed even when empty, as in parse_item_in, so both entry points give an
// ItemFn the same shape.
Result<Node> parse_item_fn(ParseStream& s) {
    OMBREL_TRY(Nodes ch, parse_outer_attributes(s));
    ch.reserve(ch.size() + 3);
    OMBREL_TRY(Node vis, parse_visibility(s));
    ch.push_back(std::move(vis));
    OMBREL_TRY(Node sig, parse_signature(s));
    ch.push_back(std::move(sig));
    OMBREL_TRY(Node block, parse_block(s));
    ch.push_back(std::move(block));
    return Node::make(NodeKind::ItemFn, std::move(ch));
}

namespace {

// A brace group of `Attribute(inner)* item*` where each item is read by `parse_one`.
template <typename F>
Status parse_item_braces(ParseStream& s, Nodes& ch, F&& parse_one) {
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    OMBREL_TRY(Nodes inside, parse_inner_attributes(in));
    // The loop ends only when the group is used up, so `parse_one` must consume at least one token
    // whenever it succeeds; otherwise this would never finish.
    while (!in.is_empty()) {
        OMBREL_TRY(Node it, parse_one(in));
        inside.push_back(std::move(it));
    }
    ch.push_back(Node::group(*g, std::move(inside)));
    return ok_status();
}

// Shared by structs, unions and enum variants. Every field gets a visibility child, even an empty
// one, right after its attributes.
Status parse_named_fields(ParseStream& s, Nodes& ch) {
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    OMBREL_CHECK(parse_comma_list(in, inside, [](ParseStream& e) -> Result<Node> {
        OMBREL_TRY(Nodes f, parse_outer_attributes(e));
        OMBREL_TRY(Node vis, parse_visibility(e));
        f.push_back(std::move(vis));
        // `unsafe` is a reserved word and cannot be a field name, so no further lookahead is
        // needed.
        if (e.peek_ident("unsafe")) take(e, f);
        OMBREL_TRY(const TokenTree* id, parse_ident_ref(e));
        f.push_back(Node(id));
        OMBREL_CHECK(take_puncts(e, ":", f));
        OMBREL_TRY(Node ty, parse_type(e));
        f.push_back(std::move(ty));
        // A default value, as in `size: u32 = 4`, stays inside the FieldDef, after the type.
        if (e.peek_punct('=')) {
            take(e, f);
            OMBREL_TRY(Node value, parse_expr(e));
            f.push_back(std::move(value));
        }
        return Node::make(NodeKind::FieldDef, std::move(f));
    }));
    ch.push_back(Node::group(*g, std::move(inside)));
    return ok_status();
}

// Tuple fields have the same FieldDef kind as named ones but no name or colon, so a reader must
// tell the two apart by their children or by the delimiter of the group.
Status parse_tuple_fields(ParseStream& s, Nodes& ch) {
    OMBREL_ENTER(in, s, Delimiter::Parenthesis);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    OMBREL_CHECK(parse_comma_list(in, inside, [](ParseStream& e) -> Result<Node> {
        OMBREL_TRY(Nodes f, parse_outer_attributes(e));
        OMBREL_TRY(Node vis, parse_visibility(e));
        f.push_back(std::move(vis));
        OMBREL_TRY(Node ty, parse_type(e));
        f.push_back(std::move(ty));
        return Node::make(NodeKind::FieldDef, std::move(f));
    }));
    ch.push_back(Node::group(*g, std::move(inside)));
    return ok_status();
}

Status parse_name_and_generics(ParseStream& s, Nodes& ch) {
    OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
    ch.push_back(Node(id));
    OMBREL_TRY(Node generics, parse_generics(s));
    push_if_written(ch, std::move(generics));
    return ok_status();
}

// Kept as a separate step because some items allow the clause in more than one spot: parse_struct
// and parse_type_alias each call it twice.
Status parse_where_into(ParseStream& s, Nodes& ch) {
    OMBREL_TRY(Node w, parse_where_clause(s));
    push_if_written(ch, std::move(w));
    return ok_status();
}

// Handles three forms: `struct A { .. }`, `struct A(..);` and `struct A;`. Only the brace form
// ends without a semicolon.
Result<Node> parse_struct(ParseStream& s, Nodes ch) {
    take(s, ch);  // struct
    OMBREL_CHECK(parse_name_and_generics(s, ch));
    OMBREL_CHECK(parse_where_into(s, ch));
    const TokenTree* t = s.peek();
    if (t && t->is_group(Delimiter::Brace)) {
        OMBREL_CHECK(parse_named_fields(s, ch));
    } else if (t && t->is_group(Delimiter::Parenthesis) && ch.back().kind != NodeKind::WhereClause) {
        OMBREL_CHECK(parse_tuple_fields(s, ch));
        // This reads the clause in `struct P<T>(T) where T: Copy;`. The earlier call found
        // nothing, because the parenthesis came first.
        OMBREL_CHECK(parse_where_into(s, ch));
        OMBREL_CHECK(take_puncts(s, ";", ch));
    } else {
        OMBREL_CHECK(take_puncts(s, ";", ch));
    }
    return Node::make(NodeKind::ItemStruct, std::move(ch));
}

Result<Node> parse_enum(ParseStream& s, Nodes ch) {
    take(s, ch);  // enum
    OMBREL_CHECK(parse_name_and_generics(s, ch));
    OMBREL_CHECK(parse_where_into(s, ch));
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    OMBREL_CHECK(parse_comma_list(in, inside, [](ParseStream& e) -> Result<Node> {
        OMBREL_TRY(Nodes v, parse_outer_attributes(e));
        OMBREL_TRY(Node vis, parse_visibility(e));
        // Unlike fields, a variant keeps a visibility child only when one was written.
        push_if_written(v, std::move(vis));
        OMBREL_TRY(const TokenTree* id, parse_ident_ref(e));
        v.push_back(Node(id));
        const TokenTree* t = e.peek();
        if (t && t->is_group(Delimiter::Brace)) {
            OMBREL_CHECK(parse_named_fields(e, v));
        } else if (t && t->is_group(Delimiter::Parenthesis)) {
            OMBREL_CHECK(parse_tuple_fields(e, v));
        }
        // The discriminant is tested after the payload, so `A = 1`, `B(u8) = 2` and a variant with
        // braces are all read by the same code.
        if (e.peek_punct('=')) {
            take(e, v);
            OMBREL_TRY(Node value, parse_expr(e));
            v.push_back(std::move(value));
        }
        return Node::make(NodeKind::Variant, std::move(v));
    }));
    ch.push_back(Node::group(*g, std::move(inside)));
    return Node::make(NodeKind::ItemEnum, std::move(ch));
}

// `: bounds` when written.
Status parse_colon_bounds(ParseStream& s, Nodes& ch) {
    // `::` also starts with a colon, so it is ruled out before the colon is taken.
    if (s.peek_punct(':') && !peek_path_sep(s)) {
        take(s, ch);
        // Bounds may be missing after the colon, as in `trait A: {}`, so nothing is read unless a
        // bound can begin here.
        if (can_begin_bound(s)) OMBREL_CHECK(parse_bounds(s, ch, true));
    }
    return ok_status();
}

// `type` ident Generics? (`:` bounds)? WhereClause? (`=` Type)? WhereClause? `;`
Result<Node> parse_type_alias(ParseStream& s, Nodes ch, NodeKind kind) {
    take(s, ch);  // type
    OMBREL_CHECK(parse_name_and_generics(s, ch));
    OMBREL_CHECK(parse_colon_bounds(s, ch));
    // The clause may stand on either side of the `=`. The second spot is read only when a type is
    // given, so `type Item;` goes from here straight to the semicolon.
    OMBREL_CHECK(parse_where_into(s, ch));
    if (s.peek_punct('=')) {
        take(s, ch);
        OMBREL_TRY(Node ty, parse_type(s));
        ch.push_back(std::move(ty));
        OMBREL_CHECK(parse_where_into(s, ch));
    }
    OMBREL_CHECK(take_puncts(s, ";", ch));
    return Node::make(kind, std::move(ch));
}

// `const` ( ident | `_` ) Generics? `:` Type ( `=` Expr )? WhereClause? `;`
Result<Node> parse_const_item(ParseStream& s, Nodes ch, NodeKind kind) {
    take(s, ch);  // const
    // `const _: () = ..;` is an unnamed constant, so the underscore is accepted as a token in
    // place of a name.
    if (s.peek_ident("_")) {
        take(s, ch);
    } else {
        OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
        ch.push_back(Node(id));
    }
    OMBREL_TRY(Node generics, parse_generics(s));
    push_if_written(ch, std::move(generics));
    OMBREL_CHECK(take_puncts(s, ":", ch));
    OMBREL_TRY(Node ty, parse_type(s));
    ch.push_back(std::move(ty));
    // A module constant must have a value, so this branch is entered even without `=`, and
    // take_puncts then reports the missing sign. For an associated constant, `const N: usize;` is
    // complete and skips the branch.
    if (s.peek_punct('=') || kind == NodeKind::ItemConst) {
        OMBREL_CHECK(take_puncts(s, "=", ch));
        OMBREL_TRY(Node e, parse_expr(s));
        ch.push_back(std::move(e));
    }
    OMBREL_CHECK(parse_where_into(s, ch));
    OMBREL_CHECK(take_puncts(s, ";", ch));
    return Node::make(kind, std::move(ch));
}

// Called for both module and foreign statics. The value is optional, which lets `static X: i32;`
// in a foreign block end right after its type.
Result<Node> parse_static(ParseStream& s, Nodes ch) {
    if (s.peek_ident("unsafe") || s.peek_ident("safe")) take(s, ch);
    take(s, ch);  // static
    if (s.peek_ident("mut")) take(s, ch);
    OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
    ch.push_back(Node(id));
    OMBREL_CHECK(take_puncts(s, ":", ch));
    OMBREL_TRY(Node ty, parse_type(s));
    ch.push_back(std::move(ty));
    if (s.peek_punct('=')) {
        take(s, ch);
        OMBREL_TRY(Node e, parse_expr(s));
        ch.push_back(std::move(e));
    }
    OMBREL_CHECK(take_puncts(s, ";", ch));
    return Node::make(NodeKind::ItemStatic, std::move(ch));
}

Result<Node> parse_fn_like(ParseStream& s, Nodes ch, Place place) {
    OMBREL_TRY(Node sig, parse_signature(s));
    ch.push_back(std::move(sig));
    // Outside a module a signature may stand alone, as in a trait or foreign block. In a module
    // the `;` is left for parse_block to reject. Functions in foreign blocks also get the AssocFn
    // kind.
    if (place != Place::Module && s.peek_punct(';')) {
        take(s, ch);
        return Node::make(NodeKind::AssocFn, std::move(ch));
    }
    OMBREL_TRY(Node block, parse_block(s));
    ch.push_back(std::move(block));
    return Node::make(place == Place::Module ? NodeKind::ItemFn : NodeKind::AssocFn, std::move(ch));
}

// Each path segment nests one level: `a::b::c` is a UseTree for `a` holding one for `b`, which
// holds one for `c`. Long paths and nested braces both recurse, so the depth guard bounds them
// together.
Result<Node> parse_use_tree(ParseStream& s) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    Nodes ch;
    take_path_sep(s, ch);
    const TokenTree* t = s.peek();
    if (t && t->is_punct('*')) {
        take(s, ch);
    } else if (t && t->is_group(Delimiter::Brace)) {
        OMBREL_ENTER(in, s, Delimiter::Brace);
        Nodes inside;
        OMBREL_CHECK(parse_comma_list(in, inside, [](ParseStream& e) { return parse_use_tree(e); }));
        // `t` still points at the group that was entered, although the stream has moved past it.
        ch.push_back(Node::group(*t, std::move(inside)));
    } else {
        OMBREL_TRY(const TokenTree* id, parse_any_ident_ref(s));
        ch.push_back(Node(id));
        // A rename is looked for only when no `::` follows, so `as` can apply to the last segment
        // but not to one in the middle of a path.
        if (take_path_sep(s, ch)) {
            OMBREL_TRY(Node sub, parse_use_tree(s));
            ch.push_back(std::move(sub));
        } else if (s.peek_ident("as")) {
            take(s, ch);
            if (s.peek_ident("_")) {
                take(s, ch);
            } else {
                OMBREL_TRY(const TokenTree* alias, parse_ident_ref(s));
                ch.push_back(Node(alias));
            }
        }
    }
    return Node::make(NodeKind::UseTree, std::move(ch));
}

Result<Node> parse_trait(ParseStream& s, Nodes ch) {
    if (s.peek_ident("unsafe")) take(s, ch);
    if (s.peek_ident("auto")) take(s, ch);
    take(s, ch);  // trait
    OMBREL_CHECK(parse_name_and_generics(s, ch));
    // A trait alias such as `trait A = B + C;` shares the ItemTrait kind, but it has no brace
    // group and ends in a semicolon.
    if (s.peek_punct('=')) {
        take(s, ch);
        OMBREL_CHECK(parse_bounds(s, ch, true));
        OMBREL_CHECK(parse_where_into(s, ch));
        OMBREL_CHECK(take_puncts(s, ";", ch));
        return Node::make(NodeKind::ItemTrait, std::move(ch));
    }
    OMBREL_CHECK(parse_colon_bounds(s, ch));
    OMBREL_CHECK(parse_where_into(s, ch));
    OMBREL_CHECK(parse_item_braces(s, ch, [](ParseStream& in) { return parse_item_in(in, Place::Trait); }));
    return Node::make(NodeKind::ItemTrait, std::move(ch));
}

// After `impl`, a `<` may open generics, as in `impl<T> S<T>`, or a qualified type, as in `impl <T
// as Tr>::Out`. The tokens behind it decide: in the second case `as` follows the name, so the
// answer is no.
bool peek_impl_generics(const ParseStream& s) {
    if (!s.peek_punct('<')) return false;
    if (peek_punct_at(s, 1, '>') || peek_punct_at(s, 1, '#') || peek_ident_at(s, 1, "const")) return true;
    // Index of the token after the first parameter's name: 2 for `<T`, and 3 for `<'a`, where the
    // quote and the name take two places.
    size_t after = 2;
    if (peek_punct_at(s, 1, '\'')) after = 3;
    else if (!(s.peek(1) && s.peek(1)->is_ident())) return false;
    return peek_punct_at(s, after, ':') || peek_punct_at(s, after, ',') || peek_punct_at(s, after, '>') ||
           peek_punct_at(s, after, '=');
}

Result<Node> parse_impl(ParseStream& s, Nodes ch) {
    if (s.peek_ident("default")) take(s, ch);
    if (s.peek_ident("unsafe")) take(s, ch);
    take(s, ch);  // impl
    if (peek_impl_generics(s)) {
        OMBREL_TRY(Node generics, parse_generics(s));
        ch.push_back(std::move(generics));
    }
    if (s.peek_ident("const")) take(s, ch);
    bool negative = false;
    // `!` before a brace is the never type as the self type, `impl ! { .. }`, and is left for the
    // type parser. Before anything else it marks a negative impl such as `impl !Send for S {}`.
    if (s.peek_punct('!') && !peek_group_at(s, 1, Delimiter::Brace)) {
        take(s, ch);
        negative = true;
    }
    // Both the trait and the self type are whole types: `impl fmt::Debug for dyn Any + Send`.
    OMBREL_TRY(Node first, parse_type_impl(s, true));
    // Whether the first type was a trait or the self type is known only now. If it was a trait, it
    // must be a path type with a single child, and that child is unwrapped so the tree holds the
    // path itself. `impl &T for S` is refused here.
    if (s.peek_ident("for")) {
        if (!first.is(NodeKind::TypePath) || first.children.size() != 1)
            return Error{"expected a trait path", first.span()};
        ch.push_back(std::move(first.children[0]));
        take(s, ch);  // for
        OMBREL_TRY(Node self_ty, parse_type_impl(s, true));
        ch.push_back(std::move(self_ty));
    } else {
        // A negative impl needs a trait, so `impl !S {}` without `for` is an error.
        if (negative) return s.error("expected `for`");
        ch.push_back(std::move(first));
    }
    OMBREL_CHECK(parse_where_into(s, ch));
    OMBREL_CHECK(parse_item_braces(s, ch, [](ParseStream& in) { return parse_item_in(in, Place::Impl); }));
    return Node::make(NodeKind::ItemImpl, std::move(ch));
}

// `mod a;` and `mod a { .. }` share one kind; they differ in whether the last child is a semicolon
// or a brace group.
Result<Node> parse_mod(ParseStream& s, Nodes ch) {
    if (s.peek_ident("unsafe")) take(s, ch);
    take(s, ch);  // mod
    OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
    ch.push_back(Node(id));
    if (s.peek_punct(';')) {
        take(s, ch);
    } else {
        OMBREL_CHECK(parse_item_braces(s, ch, [](ParseStream& in) { return parse_item_in(in, Place::Module); }));
    }
    return Node::make(NodeKind::ItemMod, std::move(ch));
}

// The members are read with Place::Foreign, which allows bodiless functions, statics and type
// aliases but not structs or nested modules.
Result<Node> parse_foreign_mod(ParseStream& s, Nodes ch) {
    if (s.peek_ident("unsafe")) take(s, ch);
    OMBREL_TRY(Node abi, parse_abi_node(s));
    ch.push_back(std::move(abi));
    OMBREL_CHECK(parse_item_braces(s, ch, [](ParseStream& in) { return parse_item_in(in, Place::Foreign); }));
    return Node::make(NodeKind::ItemForeignMod, std::move(ch));
}

Result<Node> parse_extern_crate(ParseStream& s, Nodes ch) {
    // parse_item_in has already seen both words, so they are taken without a test.
    take(s, ch);  // extern
    take(s, ch);  // crate
    if (s.peek_ident("self")) {
        take(s, ch);
    } else {
        OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
        ch.push_back(Node(id));
    }
    if (s.peek_ident("as")) {
        take(s, ch);
        if (s.peek_ident("_")) {
            take(s, ch);
        } else {
            OMBREL_TRY(const TokenTree* id, parse_ident_ref(s));
            ch.push_back(Node(id));
        }
    }
    OMBREL_CHECK(take_puncts(s, ";", ch));
    return Node::make(NodeKind::ItemExternCrate, std::move(ch));
}

Result<Node> parse_item_macro(ParseStream& s, Nodes ch) {
    OMBREL_TRY(Node path, parse_path_styled(s, true, false));
    ch.push_back(std::move(path));
    OMBREL_CHECK(take_puncts(s, "!", ch));
    // Covers macros that name what they define, as in `macro_rules! name { .. }`.
    if (s.peek() && s.peek()->is_ident()) {
        OMBREL_TRY(const TokenTree* id, parse_any_ident_ref(s));
        ch.push_back(Node(id));
    }
    // The pointer is kept because the stream moves past the group before its delimiter decides
    // about the semicolon.
    const TokenTree* g = s.peek();
    if (!g || !g->is_group() || g->delimiter == Delimiter::None) return s.error("expected delimiter");
    take(s, ch);
    // Parentheses and brackets need a closing `;`. After braces it is optional, but if present it
    // belongs to this item; left in the stream, it would be read as the start of the next one and
    // fail.
    if (!g->is_group(Delimiter::Brace)) {
        OMBREL_CHECK(take_puncts(s, ";", ch));
    } else if (s.peek_punct(';')) {
        take(s, ch);
    }
    return Node::make(NodeKind::ItemMacro, std::move(ch));
}

// Follows a path up to its `!`. For `a::b!`, i starts at 0, the separator fills places 1 and 2, i
// becomes 3, and the `!` is found at 4. Words such as `struct` stop the search, while path
// keywords may be segments.
bool peek_macro_start(const ParseStream& s) {
    size_t i = 0;
    if (peek_path_sep(s, 0)) i = 2;
    for (;;) {
        const TokenTree* t = s.peek(i);
        if (!t || !t->is_ident() || (is_keyword(t->text) && !is_path_keyword(t->text))) return false;
        if (peek_path_sep(s, i + 1)) {
            i += 3;
            continue;
        }
        return peek_punct_at(s, i + 1, '!');
    }
}

// Picks the parser by looking ahead, with the order of the tests doing part of the work.
// Attributes, then visibility, are collected in `ch` and handed to the chosen parser, which takes
// the item's own keywords. Macro, impl and foreign block nodes carry no visibility child.
Result<Node> parse_item_in(ParseStream& s, Place place) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    OMBREL_TRY(Nodes ch, parse_outer_attributes(s));
    if (peek_macro_start(s) && !s.peek_ident("pub")) return parse_item_macro(s, std::move(ch));
    ch.reserve(ch.size() + 4);
    OMBREL_TRY(Node vis, parse_visibility(s));
    // Must be worked out before `vis` is moved into `ch` below.
    bool has_vis = !vis.children.empty();
    const TokenTree* t = s.peek();
    if (!t) return s.error("expected item");
    // Handled before the visibility is pushed, because an impl node has no such child. The word
    // `default` is left in the stream for parse_impl to take.
    if (s.peek_ident("default") && (peek_ident_at(s, 1, "impl") ||
                                    (peek_ident_at(s, 1, "unsafe") && peek_ident_at(s, 2, "impl")))) {
        if (has_vis) return Error{"visibility qualifiers are not permitted here", vis.span()};
        return parse_impl(s, std::move(ch));
    }
    ch.push_back(std::move(vis));
    // `default` is not reserved, so it is taken only when a function, type or constant follows.
    // The signature check starts at index 1 to look past it.
    if (s.peek_ident("default") &&
        (peek_signature(s, 1) || peek_ident_at(s, 1, "type") || peek_ident_at(s, 1, "const")))
        take(s, ch);
    // `ch` now holds the attributes, the visibility and possibly `default`.
    if (place == Place::Foreign && (s.peek_ident("static") || ((s.peek_ident("safe") || s.peek_ident("unsafe")) && peek_ident_at(s, 1, "static"))))
        return parse_static(s, std::move(ch));
    // `const fn` also starts with `const`, so signatures are excluded first. A `const { .. }`
    // block is an expression, not an item.
    if (s.peek_ident("const") && !peek_signature(s)) {
        if (peek_group_at(s, 1, Delimiter::Brace)) return s.error("expected item");
        return parse_const_item(s, std::move(ch), place == Place::Module ? NodeKind::ItemConst : NodeKind::AssocConst);
    }
    if (peek_signature(s) && !(s.peek_ident("extern") && peek_ident_at(s, 1, "crate")))
        return parse_fn_like(s, std::move(ch), place);
    if (s.peek_ident("type"))
        return parse_type_alias(s, std::move(ch), place == Place::Trait || place == Place::Impl ? NodeKind::AssocType : NodeKind::ItemType);
    // Everything below is accepted only in a module. In a trait, impl or foreign block, a `struct`
    // or `use` drops to the error at the end.
    if (place == Place::Module) {
        if (s.peek_ident("struct")) return parse_struct(s, std::move(ch));
        if (s.peek_ident("enum")) return parse_enum(s, std::move(ch));
        // `union` is an ordinary identifier elsewhere, so a name must follow it. Only the form
        // with named fields exists.
        if (s.peek_ident("union") && is_plain_ident(s.peek(1))) {
            take(s, ch);
            OMBREL_CHECK(parse_name_and_generics(s, ch));
            OMBREL_CHECK(parse_where_into(s, ch));
            OMBREL_CHECK(parse_named_fields(s, ch));
            return Node::make(NodeKind::ItemUnion, std::move(ch));
        }
        if (s.peek_ident("trait") || (s.peek_ident("auto") && peek_ident_at(s, 1, "trait")) ||
            (s.peek_ident("unsafe") && (peek_ident_at(s, 1, "trait") || (peek_ident_at(s, 1, "auto") && peek_ident_at(s, 2, "trait")))))
            return parse_trait(s, std::move(ch));
        if (s.peek_ident("impl") || (s.peek_ident("unsafe") && peek_ident_at(s, 1, "impl"))) {
            if (has_vis) return Error{"visibility qualifiers are not permitted here", ch.back().span()};
            // The last child is the visibility, known to be empty here. It is removed so that
            // `impl` and `default impl` give nodes of the same shape.
            ch.pop_back();
            return parse_impl(s, std::move(ch));
        }
        if (s.peek_ident("mod") || (s.peek_ident("unsafe") && peek_ident_at(s, 1, "mod"))) return parse_mod(s, std::move(ch));
        if (s.peek_ident("use")) {
            take(s, ch);
            OMBREL_TRY(Node tree, parse_use_tree(s));
            ch.push_back(std::move(tree));
            OMBREL_CHECK(take_puncts(s, ";", ch));
            return Node::make(NodeKind::ItemUse, std::move(ch));
        }
        if (s.peek_ident("static") || ((s.peek_ident("unsafe") || s.peek_ident("safe")) && peek_ident_at(s, 1, "static")))
            return parse_static(s, std::move(ch));
        if (s.peek_ident("extern") && peek_ident_at(s, 1, "crate")) return parse_extern_crate(s, std::move(ch));
        // Functions like `extern "C" fn f()` were handled above by the signature test, so `unsafe
        // extern` needs no deeper look here. Plain `extern` is checked for a brace group, directly
        // or after one literal, as in `extern "C" { .. }`.
        if ((s.peek_ident("extern") && (peek_group_at(s, 1, Delimiter::Brace) || (s.peek(1) && s.peek(1)->is_literal() && peek_group_at(s, 2, Delimiter::Brace)))) ||
            (s.peek_ident("unsafe") && peek_ident_at(s, 1, "extern"))) {
            if (has_vis) return Error{"visibility qualifiers are not permitted here", ch.back().span()};
            ch.pop_back();
            return parse_foreign_mod(s, std::move(ch));
        }
    }
    return s.error("expected item");
}

}  // namespace

Result<Node> parse_item(ParseStream& s) { return parse_item_in(s, Place::Module); }

Result<Node> parse_item_fn_whole(WholeInput input) {
    return parse_whole<Node>(static_cast<const TokenStream&>(input), [](ParseStream& s) { return parse_item_fn(s); });
}
Result<Node> parse_expr_whole(WholeInput input) {
    return parse_whole<Node>(static_cast<const TokenStream&>(input), [](ParseStream& s) { return parse_expr(s); });
}
Result<Node> parse_type_whole(WholeInput input) {
    return parse_whole<Node>(static_cast<const TokenStream&>(input), [](ParseStream& s) { return parse_type(s); });
}
// Runs the full parse and throws the tree away, so it costs as much as parsing. It answers only
// for a function with a body: a struct gives false even though parse_item accepts one.
bool reads_precisely(const TokenStream& tokens) { return parse_item_fn_whole(tokens).ok(); }

Result<Node> parse_pat_whole(WholeInput input) {
    return parse_whole<Node>(static_cast<const TokenStream&>(input), [](ParseStream& s) { return parse_pat(s); });
}

}  // namespace ombrel::syntax
