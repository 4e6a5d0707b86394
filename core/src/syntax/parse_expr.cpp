// Expressions: one precedence-climbing loop over the binary operator table, prefix and
// postfix operators around it, and the primary expressions.
#include "syntax/parse_expr.h"

#include <iterator>
#include <string>
#include <string_view>

#include "syntax/grammar.h"

namespace ombrel::syntax {

using namespace detail;

namespace {

// Binding strength, weakest first.
enum class Prec : uint8_t {
    // No operator has this strength: passed as a minimum, it lets parse_prec read every operator
    // in the table.
    Min,
    Assign,   // = += -= ... (right-associative)
    Range,    // .. ..= (not associative)
    Or,       // ||
    And,      // &&
    Compare,  // == != < > <= >= (not chaining)
    BitOr,    // |
    BitXor,   // ^
    BitAnd,   // &
    Shift,    // << >>
    Sum,      // + -
    Product,  // * / %
    Cast,     // as
};

// The right operand of a left-associative operator is read with this as its minimum: above(Sum) is
// Product, so in `a - b - c` the operand `b` stops before the second `-`. Cast, the last
// enumerator, has nothing above it; parse_binary_rest handles casts before it gets to this call.
Prec above(Prec p) { return static_cast<Prec>(static_cast<uint8_t>(p) + 1); }

struct BinOp {
    // For punctuation, the length is also the number of tokens the operator takes up, since each
    // character is a token of its own; parse_binary_rest counts on that.
    std::string_view text;
    Prec prec;
};

// Longest spellings first, so that `<<=` is not read as `<<` or `<`.
constexpr BinOp kBinOps[] = {
    {"<<=", Prec::Assign}, {">>=", Prec::Assign}, {"..=", Prec::Range},  {"..", Prec::Range},
    {"||", Prec::Or},      {"&&", Prec::And},     {"==", Prec::Compare}, {"!=", Prec::Compare},
    {"<=", Prec::Compare}, {">=", Prec::Compare}, {"+=", Prec::Assign},  {"-=", Prec::Assign},
    {"*=", Prec::Assign},  {"/=", Prec::Assign},  {"%=", Prec::Assign},  {"^=", Prec::Assign},
    {"&=", Prec::Assign},  {"|=", Prec::Assign},  {"<<", Prec::Shift},   {">>", Prec::Shift},
    {"=", Prec::Assign},   {"<", Prec::Compare},  {">", Prec::Compare},  {"|", Prec::BitOr},
    {"^", Prec::BitXor},   {"&", Prec::BitAnd},   {"+", Prec::Sum},      {"-", Prec::Sum},
    {"*", Prec::Product},  {"/", Prec::Product},  {"%", Prec::Product},
};
constexpr BinOp kCast = {"as", Prec::Cast};

// Punctuation that may follow an expression without being one of its operators.
constexpr std::string_view kNotOps[] = {"=>", "->", "..."};

// Passed by value down through operands, so a restriction set at the head of an `if` still holds
// at the end of `a == b`. Parentheses, brackets and braces lift it, because their contents are
// read with parse_expr, which starts from an empty set: `if x == (S { a: 1 }) {}` is read as
// intended.
struct Restrictions {
    bool no_struct = false;
};

// The punctuation characters next, as peek_puncts reads them: the first, then each one that
// the one before is joint with (at most three; 0 where none follows).
struct PunctRun {
    // The zeros double as a terminator: no spelling contains one, so comparing a spelling longer
    // than the run fails without a length check.
    char c[3] = {0, 0, 0};
    // Whether `text` (one to three characters) is next, as peek_puncts(text) tells.
    bool starts(std::string_view text) const {
        for (size_t i = 0; i < text.size(); ++i)
            if (c[i] != text[i]) return false;
        return true;
    }
};

// `first` must be the punctuation token that s.peek() returns. `<<=` written together gives `<`,
// `<`, `=`; written `< <`, the first character is not joint and the run is just `<`. Reading the
// run once lets peek_binop compare many spellings without going back to the stream.
PunctRun punct_run(const ParseStream& s, const TokenTree* first) {
    PunctRun r;
    r.c[0] = first->ch;
    if (first->spacing != token::Spacing::Joint) return r;
    const TokenTree* t = s.peek(1);
    if (!t || !t->is_punct()) return r;
    r.c[1] = t->ch;
    if (t->spacing != token::Spacing::Joint) return r;
    const TokenTree* u = s.peek(2);
    if (u && u->is_punct()) r.c[2] = u->ch;
    return r;
}

// Whether `t` may begin a binary operator (`as` or one of the punctuation characters that
// begin one): peek_binop gives nullptr otherwise.
bool may_begin_binop(const TokenTree* t) {
    // True means no more than maybe: `!` passes here although `!=` is its one operator, and `=`
    // passes although `=>` may be next. Callers use this as a cheap test before the full look at
    // the table.
    if (!t) return false;
    if (t->kind == token::TokenKind::Ident) return t->text == "as";
    if (t->kind != token::TokenKind::Punct) return false;
    // The first character of each spelling in kBinOps has to be listed here. An operator added to
    // the table with a new first character would not be found until it is added here too.
    switch (t->ch) {
        case '<': case '>': case '.': case '|': case '&': case '=': case '!':
        case '+': case '-': case '*': case '/': case '%': case '^':
            return true;
        default:
            return false;
    }
}

// Looks without consuming. The result points at a constant (a table entry or kCast), so it stays
// valid while the caller goes on to take the operator's tokens.
const BinOp* peek_binop(const ParseStream& s) {
    const TokenTree* t = s.peek();
    if (!may_begin_binop(t)) return nullptr;
    if (t->kind == token::TokenKind::Ident) return &kCast;
    PunctRun run = punct_run(s, t);
    // These have to be ruled out before the table is searched, since each begins with a shorter
    // operator: `=>` would match `=`, `->` would match `-`, and `...` would match `..`.
    for (std::string_view n : kNotOps)
        if (n[0] == t->ch && run.starts(n)) return nullptr;
    // The first match wins, so the table's order matters. Comparing the first character beforehand
    // skips most entries cheaply.
    for (const BinOp& op : kBinOps)
        if (op.text[0] == t->ch && run.starts(op.text)) return &op;
    // Reached, for example, by a `!` without a joint `=` and by a single `.`.
    return nullptr;
}

// Puts the attributes before the children the node already has, keeping source order. Which node
// gets them depends on when this is called: parse_unary calls it after the postfix operators, so
// in `#[a] x.f + y` they belong to `x.f`, not to the sum.
void attach_attrs(Node& n, Nodes attrs) {
    if (attrs.empty()) return;
    n.children.insert(n.children.begin(), std::make_move_iterator(attrs.begin()),
                      std::make_move_iterator(attrs.end()));
}

bool peek_attr(const ParseStream& s) { return s.peek_punct('#') && peek_group_at(s, 1, Delimiter::Bracket); }

bool peek_brace(const ParseStream& s) { return peek_group_at(s, 0, Delimiter::Brace); }

// `..` but not `...`.
bool peek_range_op(const ParseStream& s) { return s.peek_puncts("..") && !s.peek_puncts("..."); }

// An expression may follow (the value of `return`, `break`, the end of a range).
bool can_begin_value(const ParseStream& s, Restrictions r) {
    // Without struct literals, a brace here belongs to the construct around the expression: in
    // `for i in 0.. { }` it opens the loop body, so the range has no end. can_begin_expr alone
    // would accept any group.
    if (r.no_struct && peek_brace(s)) return false;
    return can_begin_expr(s);
}

Result<Node> parse_prec(ParseStream& s, Prec min, Restrictions r);
Result<Node> parse_unary(ParseStream& s, Restrictions r, Nodes attrs);
Result<Node> parse_primary(ParseStream& s, Restrictions r);
Status parse_postfix(ParseStream& s, Node& e);
bool postfix_next(const ParseStream& s);
Result<Node> parse_binary_rest(ParseStream& s, Node lhs, Prec min, Restrictions r);

// -- groups -------------------------------------------------------------------------------------

// `Expr ( , Expr )* ,?` to the end of `in`.
Status parse_expr_list(ParseStream& in, Nodes& out) {
    return parse_comma_list(in, out, [](ParseStream& s) { return parse_expr(s); });
}

// The comma decides the kind: `()` and `(a,)` are tuples, `(a)` is an ExprParen. In each case the
// result has a single child, the group node, which holds the contents and refers to the group
// token for its delimiter and spans.
Result<Node> parse_paren_expr(ParseStream& s) {
    OMBREL_ENTER(in, s, Delimiter::Parenthesis);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    if (in.is_empty()) return Node::make(NodeKind::ExprTuple, nodes_of(Node::group(*g, {})));
    OMBREL_TRY(Node first, parse_expr(in));
    inside.push_back(std::move(first));
    if (!in.peek_punct(','))
        return Node::make(NodeKind::ExprParen, nodes_of(Node::group(*g, std::move(inside))));
    // The comma is kept as a child, as all tokens are. After `(a,)` nothing is left, and the list
    // adds no further element.
    take(in, inside);
    OMBREL_CHECK(parse_expr_list(in, inside));
    return Node::make(NodeKind::ExprTuple, nodes_of(Node::group(*g, std::move(inside))));
}

// The first element is read before the kind is known: a `;` after it makes `[x; n]` an ExprRepeat,
// anything else an ExprArray. `[]` is an ExprArray with an empty group.
Result<Node> parse_array_expr(ParseStream& s) {
    OMBREL_ENTER(in, s, Delimiter::Bracket);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    if (in.is_empty()) return Node::make(NodeKind::ExprArray, nodes_of(Node::group(*g, {})));
    OMBREL_TRY(Node first, parse_expr(in));
    inside.push_back(std::move(first));
    if (in.peek_punct(';')) {
        take(in, inside);
        OMBREL_TRY(Node len, parse_expr(in));
        inside.push_back(std::move(len));
        return Node::make(NodeKind::ExprRepeat, nodes_of(Node::group(*g, std::move(inside))));
    }
    // A lone element needs no comma; if more follows, the comma must come first, and the list then
    // reads the remaining elements and their separators.
    if (!in.is_empty()) {
        OMBREL_CHECK(take_puncts(in, ",", inside));
        OMBREL_CHECK(parse_expr_list(in, inside));
    }
    return Node::make(NodeKind::ExprArray, nodes_of(Node::group(*g, std::move(inside))));
}

// `ch` holds what was read before the block, such as a label, or nothing; the block goes behind it
// as the last child.
Result<Node> parse_block_expr(ParseStream& s, Nodes ch) {
    OMBREL_TRY(Node b, parse_block(s));
    ch.push_back(std::move(b));
    return Node::make(NodeKind::ExprBlock, std::move(ch));
}

// An expression in an invisible group (a macro fragment): ExprGroup, when the group's
// contents are exactly one expression; otherwise nullopt-like false and the caller reads
// through the group.
Result<bool> try_expr_group(ParseStream& s, Node& out) {
    // peek_raw shows the invisible group itself, where peek would read through it to its first
    // token.
    const TokenTree* g = s.peek_raw();
    // The contents are parsed on a stream of their own, so `s` does not move during the attempt.
    // The context is shared, so nesting inside the group counts towards the same bound.
    ParseStream in(g->stream, g->span, s.context());
    OMBREL_TRY(Node e, parse_expr(in));
    // Left-over tokens mean the group is not a single expression. Neither `s` nor `out` has been
    // touched, so the caller can start again at the same place.
    if (!in.is_empty()) return false;
    s.next_raw();
    out = Node::make(NodeKind::ExprGroup, nodes_of(Node::group(*g, nodes_of(std::move(e)))));
    return true;
}

// A brace group right after the next (raw) tree: a path fragment `«S» { a }` is read
// through, so that it can begin a struct literal.
bool brace_after_raw(const ParseStream& s) {
    // Works on a fork, because the fragment has to be skipped whole to see what follows it and `s`
    // must stay where it is.
    ParseStream f = s.fork();
    f.next_raw();
    return peek_brace(f);
}

// -- struct literals ------------------------------------------------------------------------

Result<Node> parse_struct_expr(ParseStream& s, Nodes path) {
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    Nodes inside;
    while (!in.is_empty()) {
        // Tested before the fields because `..` begins no field. It is two tokens, hence two
        // takes. The base may be absent, as in `S { .. }`, and the loop ends after it: no comma or
        // field is read behind a base.
        if (peek_range_op(in)) {
            take(in, inside);
            take(in, inside);
            if (!in.is_empty()) {
                OMBREL_TRY(Node base, parse_expr(in));
                inside.push_back(std::move(base));
            }
            break;
        }
        // The attributes start the child list of this field, so they come to stand first in its
        // FieldValue.
        OMBREL_TRY(Nodes fv, parse_outer_attributes(in));
        const TokenTree* t = in.peek();
        // A literal is accepted as a name for tuple structs, `S { 0: x }`. The colon must not be
        // the first half of `::`, which would make the word the start of a path.
        bool named =
            t && (t->is_ident() || t->is_literal()) && peek_punct_at(in, 1, ':') && !peek_path_sep(in, 1);
        if (named) {
            take(in, fv);
            take(in, fv);
            OMBREL_TRY(Node value, parse_expr(in));
            fv.push_back(std::move(value));
        } else {
            // The shorthand `S { a }`: the FieldValue then has no colon and no value, just the
            // attributes and the identifier.
            OMBREL_TRY(const TokenTree* id, parse_ident_ref(in));
            fv.push_back(Node(id));
        }
        inside.push_back(Node::make(NodeKind::FieldValue, std::move(fv)));
        if (in.is_empty()) break;
        OMBREL_CHECK(take_puncts(in, ",", inside));
    }
    path.push_back(Node::group(*g, std::move(inside)));
    return Node::make(NodeKind::ExprStruct, std::move(path));
}

// A path expression, a macro invocation or a struct literal.
Result<Node> parse_path_start(ParseStream& s, Restrictions r) {
    // The path is read first, and what follows it picks the kind. `!` makes a macro call if a
    // delimited group comes right after it, while the `!` of `a != b` is left for the binary loop.
    // A brace makes a struct literal unless those are restricted: in `if x { }` it is left unread
    // for the body.
    OMBREL_TRY(Nodes path, parse_expr_path(s));
    if (path.size() == 1 && s.peek_punct('!') && !s.peek_puncts("!=")) {
        const TokenTree* g = s.peek(1);
        if (g && g->is_group() && g->delimiter != Delimiter::None) {
            OMBREL_TRY(Node m, parse_macro_rest(s, std::move(path[0])));
            return Node::make(NodeKind::ExprMacro, nodes_of(std::move(m)));
        }
    }
    if (!r.no_struct && peek_brace(s)) return parse_struct_expr(s, std::move(path));
    return Node::make(NodeKind::ExprPath, std::move(path));
}

// -- control flow -----------------------------------------------------------------------------

Result<Node> parse_if(ParseStream& s) {
    // An `else if` recurses directly into this function without passing through parse_unary, so a
    // long chain would go uncounted without a guard of its own.
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    Nodes ch;
    take(s, ch);  // if
    // Read without struct literals, so that the `{` after `if x` opens the block instead of
    // turning `x` into `S { .. }`.
    OMBREL_TRY(Node cond, parse_expr_no_struct(s));
    ch.push_back(std::move(cond));
    OMBREL_TRY(Node then, parse_block(s));
    ch.push_back(std::move(then));
    if (s.peek_ident("else")) {
        take(s, ch);
        if (s.peek_ident("if")) {
            OMBREL_TRY(Node elif, parse_if(s));
            ch.push_back(std::move(elif));
        } else {
            // The final block is wrapped in an ExprBlock, so what stands after `else` is an
            // expression in both cases; the block after the condition is added as parse_block
            // returns it.
            OMBREL_TRY(Node els, parse_block_expr(s, {}));
            ch.push_back(std::move(els));
        }
    }
    return Node::make(NodeKind::ExprIf, std::move(ch));
}

Result<Node> parse_match(ParseStream& s) {
    Nodes ch;
    take(s, ch);  // match
    OMBREL_TRY(Node scrutinee, parse_expr_no_struct(s));
    ch.push_back(std::move(scrutinee));
    OMBREL_ENTER(in, s, Delimiter::Brace);
    const TokenTree* g = s.entered_group();
    // Inner attributes can stand only at the top of the braces, before the first arm, so they
    // become the first children of the group.
    OMBREL_TRY(Nodes inside, parse_inner_attributes(in));
    while (!in.is_empty()) {
        OMBREL_TRY(Nodes arm, parse_outer_attributes(in));
        // Room for the usual pushes: the pattern, the two characters of `=>` and the body. With no
        // attributes this asks for four, which the list can take as its first block from the
        // pool's cache. A guard or a comma may make it grow once more.
        arm.reserve(arm.size() + 4);
        OMBREL_TRY(Node pat, parse_pat(in));
        arm.push_back(std::move(pat));
        if (in.peek_ident("if")) {
            take(in, arm);
            // The guard ends by itself before `=>`, because peek_binop refuses to see an `=`
            // operator there.
            OMBREL_TRY(Node guard_expr, parse_expr(in));
            arm.push_back(std::move(guard_expr));
        }
        OMBREL_CHECK(take_puncts(in, "=>", arm));
        OMBREL_TRY(StmtLikeExpr body, parse_stmt_like_expr(in, {}));
        arm.push_back(std::move(body.expr));
        // The comma is optional after the last arm and after a body that ends by itself: `A => {}
        // B => 1` is accepted, `A => 1 B => 2` is an error.
        if (in.peek_punct(',')) {
            take(in, arm);
        } else if (!body.complete && !in.is_empty()) {
            return in.error_no_prefix("expected `,`");
        }
        inside.push_back(Node::make(NodeKind::MatchArm, std::move(arm)));
    }
    ch.push_back(Node::group(*g, std::move(inside)));
    return Node::make(NodeKind::ExprMatch, std::move(ch));
}

// `loop`, `while`, `for` or a block after an optional label (already in `ch`).
Result<Node> parse_loop_or_block(ParseStream& s, Nodes ch) {
    // Each branch appends to `ch`, so a label read by parse_labeled stays the first child of the
    // loop or block. The heads of `while` and `for` are read without struct literals, since a
    // brace after them opens the body.
    if (s.peek_ident("loop")) {
        take(s, ch);
        OMBREL_TRY(Node body, parse_block(s));
        ch.push_back(std::move(body));
        return Node::make(NodeKind::ExprLoop, std::move(ch));
    }
    if (s.peek_ident("while")) {
        take(s, ch);
        OMBREL_TRY(Node cond, parse_expr_no_struct(s));
        ch.push_back(std::move(cond));
        OMBREL_TRY(Node body, parse_block(s));
        ch.push_back(std::move(body));
        return Node::make(NodeKind::ExprWhile, std::move(ch));
    }
    if (s.peek_ident("for")) {
        take(s, ch);
        OMBREL_TRY(Node pat, parse_pat(s));
        ch.push_back(std::move(pat));
        OMBREL_CHECK(take_keyword(s, "in", ch));
        OMBREL_TRY(Node iter, parse_expr_no_struct(s));
        ch.push_back(std::move(iter));
        OMBREL_TRY(Node body, parse_block(s));
        ch.push_back(std::move(body));
        return Node::make(NodeKind::ExprForLoop, std::move(ch));
    }
    if (peek_brace(s)) return parse_block_expr(s, std::move(ch));
    // None of these can match any more; they are listed to name the alternatives in the error.
    Lookahead la(s);
    la.peek_ident("loop", "`loop`");
    la.peek_ident("while", "`while`");
    la.peek_ident("for", "`for`");
    la.test(false, "curly braces");
    return la.error();
}

// The caller has already seen a lifetime. The lifetime and its `:` go into a Label node of their
// own, which then starts the child list of the loop or block.
Result<Node> parse_labeled(ParseStream& s) {
    Nodes label;
    OMBREL_TRY(Node lt, parse_lifetime(s));
    label.push_back(std::move(lt));
    OMBREL_CHECK(take_puncts(s, ":", label));
    Nodes ch;
    ch.push_back(Node::make(NodeKind::Label, std::move(label)));
    return parse_loop_or_block(s, std::move(ch));
}

// -- closures ----------------------------------------------------------------------------------

bool peek_closure_after_keywords(const ParseStream& s, size_t n) {
    // After `const`, `static`, `async`, `move` (any of them, in order): `|`.
    static constexpr std::string_view kPrefix[] = {"const", "static", "async", "move"};
    // The index moves forward only, so the keywords must keep their order and none can repeat. For
    // `async move |`, `async` is found at 2 and `move` at 3, then `|` gives true; for `move async
    // |`, nothing is left after `move`, which gives false. parse_closure takes the keywords in the
    // same order, and the two lists have to agree.
    size_t k = 0;
    for (;;) {
        const TokenTree* t = s.peek(n);
        if (!t) return false;
        if (t->is_punct('|')) return true;
        while (k < std::size(kPrefix) && !t->is_ident(kPrefix[k])) ++k;
        if (k == std::size(kPrefix)) return false;
        ++k;
        ++n;
    }
}

Result<Node> parse_closure(ParseStream& s, Restrictions r) {
    Nodes ch;
    if (s.peek_ident("for")) {
        OMBREL_TRY(Node binder, parse_bound_lifetimes(s));
        ch.push_back(std::move(binder));
    }
    for (std::string_view kw : {"const", "static", "async", "move"})
        if (s.peek_ident(kw)) take(s, ch);
    OMBREL_CHECK(take_puncts(s, "|", ch));
    // For a closure without parameters, `||`, the first bar has been taken and the second stops
    // the loop before its first pass. It is then taken below as the closing bar.
    while (!s.peek_punct('|')) {
        OMBREL_TRY(Nodes param, parse_outer_attributes(s));
        // A `|` after the pattern closes the parameter list, so an alternative pattern must not be
        // read here.
        OMBREL_TRY(Node pat, parse_pat_single(s));
        param.push_back(std::move(pat));
        if (s.peek_punct(':') && !peek_path_sep(s)) {
            take(s, param);
            OMBREL_TRY(Node ty, parse_type(s));
            param.push_back(std::move(ty));
        }
        ch.push_back(Node::make(NodeKind::ClosureParam, std::move(param)));
        if (s.peek_punct('|')) break;
        OMBREL_CHECK(take_puncts(s, ",", ch));
    }
    take(s, ch);  // |
    // With a return type the body must be a block. Otherwise it is an expression of any strength:
    // `|x| x + 1` takes the whole sum as its body, and `r` is passed on so that a brace after a
    // closure in an `if` head stays unread.
    if (s.peek_puncts("->")) {
        OMBREL_TRY(Node ret, parse_return_type(s));
        ch.push_back(std::move(ret));
        OMBREL_TRY(Node body, parse_block(s));
        ch.push_back(std::move(body));
    } else {
        OMBREL_TRY(Node body, parse_prec(s, Prec::Min, r));
        ch.push_back(std::move(body));
    }
    return Node::make(NodeKind::ExprClosure, std::move(ch));
}

// -- primary expressions ------------------------------------------------------------------------

// Keywords that begin an expression.
bool is_expr_keyword(std::string_view w) {
    // can_begin_expr relies on this list, so it has to agree with the words parse_primary handles.
    // If one were missing here, `return` followed by that word would be read as having no value.
    static constexpr std::string_view kWords[] = {
        "self",   "Self",  "super", "crate",  "true",  "false",    "if",  "match", "loop",   "while", "for",
        "unsafe", "async", "move",  "return", "break", "continue", "let", "const", "static", "_",
    };
    for (std::string_view k : kWords)
        if (k == w) return true;
    return false;
}

// Whether the primary expression takes postfix operators: the jumps and closures have
// already read everything after them.
bool takes_postfix(const Node& e) {
    // A bare `return` is included, so a `?` behind it is left unread rather than applied to the
    // jump. `continue` reads no value and is not listed.
    switch (e.kind) {
        case NodeKind::ExprClosure:
        case NodeKind::ExprReturn:
        case NodeKind::ExprBreak:
        case NodeKind::ExprLet:
        case NodeKind::ExprRange:
            return false;
        default:
            return true;
    }
}

Result<Node> parse_primary(ParseStream& s, Restrictions r) {
    const TokenTree* raw = s.peek_raw();
    // An invisible group is first tried as one whole expression. The exception is a fragment
    // followed by a brace where struct literals are allowed: it is read through so that it can
    // name the struct. If the attempt says false, `s` has not moved and the normal cases below
    // look inside the group.
    if (raw && raw->is_group(Delimiter::None) && !(!r.no_struct && brace_after_raw(s))) {
        Node e;
        OMBREL_TRY(bool grouped, try_expr_group(s, e));
        if (grouped) return e;
    }
    const TokenTree* t = s.peek();
    if (!t) return s.error("expected an expression");
    Nodes ch;
    switch (t->kind) {
        case token::TokenKind::Literal:
            take(s, ch);
            return Node::make(NodeKind::ExprLit, std::move(ch));
        case token::TokenKind::Group:
            if (t->delimiter == Delimiter::Parenthesis) return parse_paren_expr(s);
            if (t->delimiter == Delimiter::Bracket) return parse_array_expr(s);
            if (t->delimiter == Delimiter::Brace) return parse_block_expr(s, {});
            return s.error("expected an expression");
        case token::TokenKind::Punct:
            if (t->is_punct('|')) return parse_closure(s, r);
            // `<` begins a qualified path such as `<T as Trait>::f`, and `::` a global one.
            // Neither can be a binary operator here, because an operand is expected.
            if (t->is_punct('<') || peek_path_sep(s)) return parse_path_start(s, r);
            if (peek_lifetime(s)) return parse_labeled(s);
            return s.error("expected an expression");
        case token::TokenKind::Ident:
            break;
    }
    std::string_view w = t->text;
    // Every word tested below is a keyword: a plain identifier (or `self`, `Self`, `super`,
    // `crate`) starts a path.
    if (!is_keyword(w) || is_path_keyword(w)) {
        // Most often the word stands alone: nothing after it continues the path (`::`),
        // makes a macro call (`!`) or opens a struct literal (`{`).
        const TokenTree* u = s.peek(1);
        // The shortcut builds the path without parse_path_start. Testing for any `:` is wider than
        // `::`, which costs no more than the longer way round; the depth check sends a path that
        // would exceed the bound there as well.
        if ((!u || !(u->is_punct(':') || u->is_punct('!') || u->is_group(Delimiter::Brace))) && path_depth_ok(s)) {
            s.next();
            Node e = Node::make(NodeKind::ExprPath, {});
            // `t` is still usable after next(): it points into the token trees being read, not
            // into the stream.
            add_lone_ident_path(e.children, t);
            return e;
        }
        return parse_path_start(s, r);
    }
    if (w == "true" || w == "false") {
        take(s, ch);
        return Node::make(NodeKind::ExprLit, std::move(ch));
    }
    if (w == "_") {
        take(s, ch);
        return Node::make(NodeKind::ExprInfer, std::move(ch));
    }
    if (w == "if") return parse_if(s);
    if (w == "match") return parse_match(s);
    if (w == "loop" || w == "while") return parse_loop_or_block(s, {});
    if (w == "for") {
        // `for<'a> |x| ..` is a closure with bound lifetimes; any other `for` is a loop.
        if (peek_punct_at(s, 1, '<')) return parse_closure(s, r);
        return parse_loop_or_block(s, {});
    }
    if (w == "unsafe" || w == "const") {
        if (peek_group_at(s, 1, Delimiter::Brace)) {
            take(s, ch);
            OMBREL_TRY(Node b, parse_block(s));
            ch.push_back(std::move(b));
            return Node::make(w == "unsafe" ? NodeKind::ExprUnsafe : NodeKind::ExprConst, std::move(ch));
        }
        if (w == "const" && peek_closure_after_keywords(s, 0)) return parse_closure(s, r);
        if (w == "unsafe") {
            // The word is taken before the error is made, so the stream stands at the place where
            // the brace was expected.
            take(s, ch);
            return s.error("expected curly braces");
        }
        return s.error("expected an expression");
    }
    if (w == "async") {
        // The position where the brace of an async block must be: 1 for `async {`, 2 for `async
        // move {`. If it is not there, the words may still begin a closure.
        size_t n = peek_ident_at(s, 1, "move") ? 2 : 1;
        if (peek_group_at(s, n, Delimiter::Brace)) {
            take(s, ch);
            if (n == 2) take(s, ch);
            OMBREL_TRY(Node b, parse_block(s));
            ch.push_back(std::move(b));
            return Node::make(NodeKind::ExprAsync, std::move(ch));
        }
        if (peek_closure_after_keywords(s, 0)) return parse_closure(s, r);
        return s.error("expected an expression");
    }
    if (w == "move" || w == "static") {
        if (peek_closure_after_keywords(s, 0)) return parse_closure(s, r);
        return s.error("expected an expression");
    }
    if (w == "return") {
        take(s, ch);
        // The value is optional, and read with the weakest minimum: `return a = b` returns the
        // whole assignment.
        if (can_begin_value(s, r)) {
            OMBREL_TRY(Node v, parse_prec(s, Prec::Min, r));
            ch.push_back(std::move(v));
        }
        return Node::make(NodeKind::ExprReturn, std::move(ch));
    }
    if (w == "break" || w == "continue") {
        take(s, ch);
        // `break 'a: loop {}` breaks with a labeled value; `break 'a x` names the loop.
        bool labeled_value = peek_punct_at(s, 2, ':') && !peek_path_sep(s, 2);
        // A lifetime is two trees, the quote and the name, which is why the colon was looked for
        // at index 2. With a colon there, the lifetime is left for the value, whose own parse
        // reads it as a label.
        if (peek_lifetime(s) && !labeled_value) {
            OMBREL_TRY(Node label, parse_lifetime(s));
            ch.push_back(std::move(label));
        }
        if (w == "continue") return Node::make(NodeKind::ExprContinue, std::move(ch));
        if (can_begin_value(s, r)) {
            OMBREL_TRY(Node v, parse_prec(s, Prec::Min, r));
            ch.push_back(std::move(v));
        }
        return Node::make(NodeKind::ExprBreak, std::move(ch));
    }
    if (w == "let") {
        take(s, ch);
        OMBREL_TRY(Node pat, parse_pat(s));
        ch.push_back(std::move(pat));
        OMBREL_CHECK(take_puncts(s, "=", ch));
        // The scrutinee binds tighter than `&&`, so `let p = a && b` chains.
        OMBREL_TRY(Node v, parse_prec(s, Prec::Compare, r));
        ch.push_back(std::move(v));
        return Node::make(NodeKind::ExprLet, std::move(ch));
    }
    if (is_keyword(w) && !is_path_keyword(w)) return s.error("expected an expression");
    return parse_path_start(s, r);
}

// -- postfix operators --------------------------------------------------------------------------

bool all_digits(std::string_view t) {
    // Empty text is refused so that the halves of a split literal must both be present: `0.1`
    // passes as two indices, `1.` does not. Suffixes, exponents and hex digits fail as well.
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// After `.` (next): puts the field, tuple index, method call or `.await` on `e` in its place.
Status parse_dot(ParseStream& s, Node& e) {
    // The dot is taken first but joins the tree only after wrap_node has made the old expression
    // the first child, which gives the order expression, dot, member.
    const TokenTree* dot = s.next();
    const TokenTree* t = s.peek();
    if (t && t->is_literal()) {
        std::string_view text = t->text;
        // `x.0.1`: the tokens read `0.1` as one float literal. It stays one token, so that the
        // tree prints back exactly the tokens it was read from: one ExprField whose member is
        // the literal `0.1` stands for both tuple indices.
        size_t p = text.find('.');
        if (all_digits(text) ||
            (p != std::string_view::npos && all_digits(text.substr(0, p)) && all_digits(text.substr(p + 1)))) {
            Nodes& ch = wrap_node(e, NodeKind::ExprField);
            ch.emplace_back(dot);
            ch.emplace_back(s.next());
            return ok_status();
        }
        return s.error("unexpected token");
    }
    // With parentheses behind it, `await` is treated like any other method name further down.
    if (s.peek_ident("await") && !peek_group_at(s, 1, Delimiter::Parenthesis)) {
        Nodes& ch = wrap_node(e, NodeKind::ExprAwait);
        ch.emplace_back(dot);
        ch.emplace_back(s.next());
        return ok_status();
    }
    OMBREL_TRY(const TokenTree* name, parse_any_ident_ref(s));
    Nodes& ch = wrap_node(e, NodeKind::ExprField);
    ch.emplace_back(dot);
    ch.emplace_back(name);
    // `::` is two trees, so the `<` of `.f::<T>()` is at index 2.
    bool turbofish = peek_path_sep(s) && peek_punct_at(s, 2, '<');
    if (turbofish) {
        OMBREL_TRY(Node tf, parse_turbofish(s));
        ch.push_back(std::move(tf));
    }
    // After a turbofish the parentheses are required, as a field takes no type arguments. The node
    // was made as an ExprField and changes its kind once the call is certain.
    if (turbofish || peek_group_at(s, 0, Delimiter::Parenthesis)) {
        OMBREL_ENTER(in, s, Delimiter::Parenthesis);
        e.kind = NodeKind::ExprMethodCall;
        // The arguments go straight into the children of the new group node. That reference holds
        // because nothing more is added to `ch` while they are parsed.
        OMBREL_CHECK(parse_expr_list(in, add_group(ch, *s.entered_group()).children));
    }
    return ok_status();
}

// Whether a postfix operator may be next: `?`, `.`, a call's or an index's group.
bool postfix_next(const ParseStream& s) {
    const TokenTree* t = s.peek();
    if (!t) return false;
    // A `.` that begins `..` also gives true; parse_postfix then finds nothing to do and returns.
    if (t->is_punct()) return t->ch == '?' || t->ch == '.';
    return t->is_group(Delimiter::Parenthesis) || t->is_group(Delimiter::Bracket);
}

// The postfix operators after `e`, each taking the place of the expression before it.
Status parse_postfix(ParseStream& s, Node& e) {
    // Each postfix operator nests the tree one level deeper: count it against the bound.
    ParseContext& ctx = s.context();
    int entered = ctx.depth;
    // The destructor puts the depth back on every way out, including the early returns on errors.
    // Without it, the levels of one operand would count against its neighbours.
    struct Restore {
        ParseContext& c;
        int d;
        ~Restore() { c.depth = d; }
    } restore{ctx, entered};
    for (;;) {
        const TokenTree* t = s.peek();
        if (!t) return ok_status();
        if (t->is_punct('?')) {
            wrap_node(e, NodeKind::ExprTry).emplace_back(s.next());
        } else if (t->is_punct('.') && !s.peek_puncts("..")) {
            // `a..b` does not get here: its dots are a range operator, left for parse_binary_rest.
            OMBREL_CHECK(parse_dot(s, e));
        } else if (t->is_group(Delimiter::Parenthesis)) {
            OMBREL_ENTER(in, s, Delimiter::Parenthesis);
            Nodes& ch = wrap_node(e, NodeKind::ExprCall);
            OMBREL_CHECK(parse_expr_list(in, add_group(ch, *s.entered_group()).children));
        } else if (t->is_group(Delimiter::Bracket)) {
            OMBREL_ENTER(in, s, Delimiter::Bracket);
            const TokenTree* g = s.entered_group();
            OMBREL_TRY(Node index, parse_expr(in));
            Nodes& ch = wrap_node(e, NodeKind::ExprIndex);
            add_group(ch, *g).children.push_back(std::move(index));
        } else {
            return ok_status();
        }
        if (++ctx.depth > kMaxDepth) return s.error_no_prefix("nesting too deep");
    }
}

// -- prefix operators ---------------------------------------------------------------------------

// Every recursion of the expression grammar passes through here (or through parse_block,
// parse_if and parse_stmt_like_expr), so one guard bounds the nesting.
Result<Node> parse_unary(ParseStream& s, Restrictions r, Nodes attrs) {
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    if (peek_attr(s)) {
        // Attributes handed in by the caller were read earlier, so the new ones go behind them.
        OMBREL_TRY(Nodes more, parse_outer_attributes(s));
        for (Node& a : more) attrs.push_back(std::move(a));
    }
    const TokenTree* t = s.peek();
    bool prefix = t && t->is_punct() &&
                  (t->ch == '&' || t->ch == '*' || t->ch == '!' || t->ch == '-' || (t->ch == '.' && peek_range_op(s)));
    if (!prefix) {
        // A primary expression and its postfix operators.
        Result<Node> p = parse_primary(s, r);
        if (!p.ok()) return p;
        // Postfix operators bind to the primary before any prefix operator does: in `-a.b` the
        // recursive call returns `a.b`, and the minus applies to that.
        if (takes_postfix(*p) && postfix_next(s)) OMBREL_CHECK(parse_postfix(s, *p));
        attach_attrs(*p, std::move(attrs));
        return p;
    }
    Nodes ch;
    Node e;
    if (t->ch == '&') {
        // Takes one `&` even when two are joint, so `&&x` becomes a reference to a reference by
        // way of the recursive call.
        take(s, ch);
        NodeKind kind = NodeKind::ExprReference;
        // `raw` is also an ordinary identifier: without `const` or `mut` behind it, it is left to
        // be read as the operand.
        if (s.peek_ident("raw") && (peek_ident_at(s, 1, "const") || peek_ident_at(s, 1, "mut"))) {
            take(s, ch);
            take(s, ch);
            kind = NodeKind::ExprRawAddr;
        } else if (s.peek_ident("mut")) {
            take(s, ch);
        }
        OMBREL_TRY(Node operand, parse_unary(s, r, {}));
        ch.push_back(std::move(operand));
        e = Node::make(kind, std::move(ch));
    } else if (t->ch != '.') {
        take(s, ch);  // `*`, `!` or `-`
        // The operand is read by parse_unary, not parse_prec, so it ends before any binary
        // operator: `-a * b` is the product of `-a` and `b`.
        OMBREL_TRY(Node operand, parse_unary(s, r, {}));
        ch.push_back(std::move(operand));
        e = Node::make(NodeKind::ExprUnary, std::move(ch));
    } else {
        bool inclusive = s.peek_puncts("..=");
        take(s, ch);
        take(s, ch);
        if (inclusive) take(s, ch);
        // `..=` requires an end, so the operand is parsed even if none can begin and the failure
        // is reported there. A plain `..` may stand alone. The end takes operators from `||`
        // upwards: `..a + b` ends at the sum, and a second `..` is not part of it.
        if (inclusive || can_begin_value(s, r)) {
            OMBREL_TRY(Node end, parse_prec(s, Prec::Or, r));
            ch.push_back(std::move(end));
        }
        e = Node::make(NodeKind::ExprRange, std::move(ch));
    }
    attach_attrs(e, std::move(attrs));
    return e;
}

// -- binary operators ---------------------------------------------------------------------------

Result<Node> parse_binary_rest(ParseStream& s, Node lhs, Prec min, Restrictions r) {
    // Left-associative chains nest the tree without recursion: count each level.
    ParseContext& ctx = s.context();
    struct Restore {
        ParseContext& c;
        int d;
        ~Restore() { c.depth = d; }
    } restore{ctx, ctx.depth};
    // Both flags describe the operator just handled at this level. `a < b < c` fails, because the
    // operand `b` stops before the second `<` and this loop then sees it with the flag set. In `a
    // < b && c < d` the `&&` clears the flag, and `c < d` is read by a call with flags of its own.
    bool after_compare = false;
    bool after_range = false;
    for (;;) {
        const BinOp* op = peek_binop(s);
        // A weaker operator is left for the caller's loop. In `a * b + c` the call reading `b` has
        // Cast as its minimum and returns at `+`; the outer loop then makes `a * b` the left
        // operand of the sum.
        if (!op || op->prec < min) return lhs;
        if (op->prec == Prec::Compare && after_compare)
            return s.error_no_prefix("comparison operators cannot be chained");
        // The second range operator of `a..b..c` is left unread for the caller to deal with.
        if (op->prec == Prec::Range && after_range) return lhs;
        if (++ctx.depth > kMaxDepth) return s.error_no_prefix("nesting too deep");
        // The operation takes the place of its left operand (an error drops it anyway).
        NodeKind kind = op->prec == Prec::Cast    ? NodeKind::ExprCast
                        : op->prec == Prec::Range ? NodeKind::ExprRange
                        : op->text == "="         ? NodeKind::ExprAssign
                                                  : NodeKind::ExprBinary;
        Nodes& ch = wrap_node(lhs, kind);
        size_t tokens = op->prec == Prec::Cast ? 1 : op->text.size();
        for (size_t i = 0; i < tokens; ++i) take(s, ch);
        after_compare = op->prec == Prec::Compare;
        after_range = op->prec == Prec::Range;
        // The type is read without bounds, so in `x as T + y` the `+` stays an addition. The loop
        // then goes on, which makes `x as T as U` nest to the left.
        if (op->prec == Prec::Cast) {
            OMBREL_TRY(Node ty, parse_type_no_bounds(s));
            ch.push_back(std::move(ty));
            continue;
        }
        if (op->prec == Prec::Range) {
            // As with the prefix form, the end may be missing after `..`, as in `v[1..]`, but not
            // after `..=`.
            if (op->text == "..=" || can_begin_value(s, r)) {
                OMBREL_TRY(Node end, parse_prec(s, Prec::Or, r));
                ch.push_back(std::move(end));
            }
            continue;
        }
        // Assignment keeps its own strength as the minimum, so the right operand swallows a
        // further `=`: `a = b = c` becomes `a = (b = c)`. The other operators ask for something
        // stronger, so `a - b - c` comes back to this loop and nests to the left.
        Prec rhs_min = op->prec == Prec::Assign ? Prec::Assign : above(op->prec);
        OMBREL_TRY(Node rhs, parse_prec(s, rhs_min, r));
        ch.push_back(std::move(rhs));
    }
}

// Reads one operand, then hands it to the loop for every operator at least as strong as `min`. The
// loop calls back here for right operands, and that mutual recursion is what builds the precedence
// levels.
Result<Node> parse_prec(ParseStream& s, Prec min, Restrictions r) {
    Result<Node> lhs = parse_unary(s, r, {});
    // An operand without an operator after it is the whole expression.
    if (!lhs.ok() || !may_begin_binop(s.peek())) return lhs;
    return parse_binary_rest(s, std::move(lhs).value(), min, r);
}

}  // namespace

// Judges by the next tokens alone, without parsing: true does not promise that the expression is
// well formed. Any group counts, a brace included, so callers that forbid struct literals must
// check for one first, as can_begin_value does.
bool can_begin_expr(const ParseStream& s) {
    const TokenTree* t = s.peek();
    if (!t) return false;
    switch (t->kind) {
        case token::TokenKind::Literal:
        case token::TokenKind::Group:
            return true;
        case token::TokenKind::Ident:
            return !is_keyword(t->text) || is_expr_keyword(t->text);
        case token::TokenKind::Punct:
            switch (t->ch) {
                case '-':
                case '!':
                case '*':
                case '&':
                case '|':
                case '<':
                case '#':
                case '\'':
                    return true;
                case '.':
                    return s.peek_puncts("..");
                case ':':
                    return peek_path_sep(s);
                default:
                    return false;
            }
    }
    return false;
}

bool is_block_like_expr(const Node& e) {
    switch (e.kind) {
        case NodeKind::ExprBlock:
        case NodeKind::ExprUnsafe:
        case NodeKind::ExprConst:
        case NodeKind::ExprIf:
        case NodeKind::ExprMatch:
        case NodeKind::ExprLoop:
        case NodeKind::ExprWhile:
        case NodeKind::ExprForLoop:
            return true;
        // An expression from a macro fragment is judged by what is inside the invisible group: the
        // last child of the group node is the expression itself.
        case NodeKind::ExprGroup: {
            const Node* g = e.child(NodeKind::Group);
            return g && !g->children.empty() && is_block_like_expr(g->children.back());
        }
        default:
            return false;
    }
}

Result<StmtLikeExpr> parse_stmt_like_expr(ParseStream& s, Nodes attrs) {
    // Block-like starts go directly to parse_primary below and so miss the guard in parse_unary;
    // this one counts them.
    DepthGuard guard(s);
    if (!guard.ok()) return guard.error();
    if (peek_attr(s)) {
        OMBREL_TRY(Nodes more, parse_outer_attributes(s));
        for (Node& a : more) attrs.push_back(std::move(a));
    }
    const TokenTree* t = s.peek();
    bool block_start = false;
    if (t) {
        if (t->is_group(Delimiter::Brace) || peek_lifetime(s)) {
            block_start = true;
        } else if (t->is_ident()) {
            std::string_view w = t->text;
            // `for<` begins a closure, and `unsafe` or `const` without a brace is no block, so
            // these take the ordinary way.
            block_start = w == "if" || w == "match" || w == "loop" || w == "while" ||
                          (w == "for" && !peek_punct_at(s, 1, '<')) ||
                          ((w == "unsafe" || w == "const") && peek_group_at(s, 1, Delimiter::Brace));
        }
    }
    if (block_start) {
        // Calls parse_primary rather than parse_unary so that nothing after the closing brace is
        // consumed: a `(` on the next line starts a new statement instead of calling the block's
        // value.
        OMBREL_TRY(Node e, parse_primary(s, Restrictions{}));
        attach_attrs(e, std::move(attrs));
        // Only `.` and `?` carry a block-like expression on. In `if a {} *p = 1` the expression
        // ends at the brace, and `*p = 1` is left for the next statement instead of becoming a
        // product.
        bool continues = (s.peek_punct('.') && !s.peek_puncts("..")) || s.peek_punct('?');
        if (is_block_like_expr(e) && !continues) return StmtLikeExpr{std::move(e), true};
        OMBREL_TRY(Node full, parse_expr_continue(s, std::move(e)));
        return StmtLikeExpr{std::move(full), false};
    }
    OMBREL_TRY(Node lhs, parse_unary(s, Restrictions{}, std::move(attrs)));
    // A macro invocation in braces ends there too (a match arm's `m! { .. }` needs no `,`).
    const Node* mac = lhs.child(NodeKind::Macro);
    // Postfix operators have been read by now: `m! { .. }.f()` is an ExprMethodCall and does not
    // end here.
    if (lhs.is(NodeKind::ExprMacro) && mac && mac->children.back().tok().is_group(Delimiter::Brace))
        return StmtLikeExpr{std::move(lhs), true};
    if (!may_begin_binop(s.peek())) return StmtLikeExpr{std::move(lhs), false};
    OMBREL_TRY(Node full, parse_binary_rest(s, std::move(lhs), Prec::Min, Restrictions{}));
    return StmtLikeExpr{std::move(full), false};
}

Result<Node> parse_expr_continue(ParseStream& s, Node lhs) {
    // `lhs` is a finished primary expression. Its postfix operators have to be read before the
    // binary loop, as they bind tighter than anything in the table.
    if (takes_postfix(lhs)) OMBREL_CHECK(parse_postfix(s, lhs));
    return parse_binary_rest(s, std::move(lhs), Prec::Min, Restrictions{});
}

Result<Node> parse_expr(ParseStream& s) { return parse_prec(s, Prec::Min, Restrictions{}); }

// For the heads of `if`, `while`, `match` and `for`, where a brace after the expression opens the
// body.
Result<Node> parse_expr_no_struct(ParseStream& s) { return parse_prec(s, Prec::Min, Restrictions{true}); }

}  // namespace ombrel::syntax
