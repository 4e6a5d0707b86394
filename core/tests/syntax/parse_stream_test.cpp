/*
 * Checks the token reader beneath the grammar: where its errors point, how their wording changes
 * at the end of input, what happens to group contents left unread, and how forks, invisible
 * groups, punctuation and identifiers are read. Error cases share one helper, which lexes a source
 * holding a `$` marker, runs a small parser through parse_whole and compares both message and
 * position. The tests of invisible groups and punctuation instead step a ParseStream by hand, so
 * each check there depends on the reads before it.
 */
#include "syntax_test_util.h"

namespace ombrel::syntax {
namespace {

using testing::lex_marked;
using testing::Lexed;
using testing::pos;
using token::Delimiter;

// Runs `f` over the whole of `source`, expecting the error `message` where `$` stands.
void expect_stream_error(std::string_view source, const std::function<Status(ParseStream&)>& f,
                         std::string_view message) {
    // An empty source has no `$`, yet marker_pos is compared for it too, so it has to agree with
    // what pos gives for the call-site span.
    Lexed l = lex_marked(source);
    auto r = parse_whole<Unit>(l.tokens, f);
    // This assertion guards r.error() below. On failure it leaves just this helper, so the calling
    // test goes on with its next source.
    ASSERT_FALSE(r.ok()) << source;
    EXPECT_EQ(r.error().message, message) << source;
    EXPECT_EQ(pos(l.map, r.error().span), l.marker_pos) << source;
}

// Turns the Result of expect_ident into the Status that parse_whole<Unit> wants here. It takes the
// one identifier and leaves what follows for the caller to report.
Status expect_kw_x(ParseStream& s) {
    auto r = s.expect_ident("x");
    if (!r.ok()) return r.error();
    return ok_status();
}

TEST(ParseStream, ErrorPositionsAndEndOfInput) {
    // At a token: no prefix. At the end: prefix, at the call site or the closing delimiter.
    expect_stream_error("$y", expect_kw_x, "expected `x`");
    expect_stream_error("", expect_kw_x, "unexpected end of input, expected `x`");
    expect_stream_error("$[a]", expect_kw_x, "expected `x`");  // a group: its opening delimiter
    // The inner stream ends where the group closes, so in `( )` the missing `x` is reported at the
    // `)` and not at the call site.
    auto in_parens = [](ParseStream& s) -> Status {
        auto in = s.parens();
        if (!in.ok()) return in.error();
        return expect_kw_x(*in);
    };
    expect_stream_error("( $)", in_parens, "unexpected end of input, expected `x`");
    expect_stream_error("$x", in_parens, "expected parentheses");
    expect_stream_error("", in_parens, "unexpected end of input, expected parentheses");
    // Missing punctuation never gets the prefix.
    auto eq = [](ParseStream& s) -> Status {
        auto r = s.expect_puncts("=");
        if (!r.ok()) return r.error();
        return ok_status();
    };
    expect_stream_error("", eq, "expected `=`");
    expect_stream_error("$+", eq, "expected `=`");
    // Reading `a` first brings the inner stream to its end. The error then stands at the `)`, but
    // still without the end-of-input prefix that identifiers get.
    expect_stream_error("(a $)", [&](ParseStream& s) -> Status {
        auto in = s.parens();
        if (!in.ok()) return in.error();
        in->next();
        return eq(*in);
    }, "expected `=`");
}

// A Lookahead gathers the descriptions of the peeks that failed, and their number picks the
// wording: none gives a bare message, two are joined by `or`, three become a list.
TEST(ParseStream, LookaheadMessages) {
    struct Case {
        int alternatives;
        const char* source;
        const char* message;
    } cases[] = {
        {0, "$z", "unexpected token"},
        {0, "", "unexpected end of input"},
        {1, "$z", "expected `a`"},
        {2, "$z", "expected `a` or `b`"},
        {3, "$z", "expected one of: `a`, `b`, `,`"},
        {3, "", "unexpected end of input, expected one of: `a`, `b`, `,`"},
    };
    for (const Case& c : cases) {
        expect_stream_error(c.source, [&](ParseStream& s) -> Status {
            Lookahead look(s);
            // The thresholds add up: with 2 alternatives `a` and `b` are tried and `,` is not. No
            // source in the table matches a peek, so each case gets as far as look.error().
            if (c.alternatives >= 1 && look.peek_ident("a", "`a`")) return ok_status();
            if (c.alternatives >= 2 && look.peek_ident("b", "`b`")) return ok_status();
            if (c.alternatives >= 3 && look.peek_punct(',', "`,`")) return ok_status();
            return look.error();
        }, c.message);
    }
}

TEST(ParseStream, UnreadTokensOfGroups) {
    // Contents left unread: reported after an otherwise successful parse, at the first
    // unread token; only the first such group counts.
    auto first_of_each = [](ParseStream& s) -> Status {
        // The loop condition makes sure that peek finds a tree. Whatever is neither a brace nor a
        // bracket group goes to parens(), which reports an error if it is no group either.
        while (!s.is_empty()) {
            const TokenTree* t = s.peek();
            Result<ParseStream> in = t->is_group(Delimiter::Brace)     ? s.braces()
                                     : t->is_group(Delimiter::Bracket) ? s.brackets()
                                                                       : s.parens();
            if (!in.ok()) return in.error();
            // Takes one token and lets `in` go at the end of the pass, so `(a b c)` leaves `b` as
            // its first unread token.
            in->next();
        }
        return ok_status();
    };
    expect_stream_error("(a $b c)", first_of_each, "unexpected token, expected `)`");
    // `(a)` is read in full, `{a b}` is the first group with something left, and the `c` of the
    // later `[a c]` goes unreported.
    expect_stream_error("(a) {a $b} [a c]", first_of_each, "unexpected token, expected `}`");
    expect_stream_error("[a $b]", first_of_each, "unexpected token, expected `]`");
    Lexed ok = lex_marked("(a) [b]");
    EXPECT_TRUE((parse_whole<Unit>(ok.tokens, first_of_each).ok()));
    // A real error wins over unread tokens.
    expect_stream_error("(a b) $y", [&](ParseStream& s) -> Status {
        auto in = s.parens();
        if (!in.ok()) return in.error();
        in->next();
        return expect_kw_x(s);
    }, "expected `x`");
    // Tokens left at the top level.
    expect_stream_error("x $y", expect_kw_x, "unexpected token");
}

TEST(ParseStream, ForksRecordUnreadOnlyWhenAdvancedTo) {
    auto enter_in_fork = [](bool advance) {
        return [advance](ParseStream& s) -> Status {
            ParseStream f = s.fork();
            {
                // The braces end the inner stream, with `b` still unread in it, before the code
                // below decides whether the fork counts.
                auto in = f.parens();
                if (!in.ok()) return in.error();
                in->next();
            }
            // Without advance_to, `s` still stands before the group and must be read to its end,
            // or parse_whole would report the group itself as left over. Taking `(a b)` as one
            // tree with next() leaves nothing unread.
            if (advance) s.advance_to(f);
            else while (s.next()) {}
            return ok_status();
        };
    };
    Lexed l = lex_marked("(a b)");
    EXPECT_TRUE((parse_whole<Unit>(l.tokens, enter_in_fork(false)).ok()));
    expect_stream_error("(a $b)", enter_in_fork(true), "unexpected token, expected `)`");
}

TEST(ParseStream, InvisibleGroupsAreLookedThrough) {
    using token::TokenTree;
    // The first colon is Joint and the second Alone, which together read as one `::`.
    TokenStream inner = {TokenTree::ident("a"), TokenTree::punct(':', token::Spacing::Joint),
                         TokenTree::punct(':', token::Spacing::Alone)};
    // An empty invisible group, then `a::` two invisible groups deep, then a plain `b`.
    TokenStream ts = {TokenTree::group(Delimiter::None, {}),
                      TokenTree::group(Delimiter::None, {TokenTree::group(Delimiter::None, inner)}),
                      TokenTree::ident("b")};
    ParseContext ctx;
    ParseStream s(ts, Span::call_site(), ctx);
    ASSERT_NE(s.peek_raw(), nullptr);
    // The raw calls show the invisible group itself, while peek_ident on the same stream looks
    // past the empty group and down two levels to `a`.
    EXPECT_TRUE(s.peek_raw()->is_group(Delimiter::None));
    EXPECT_TRUE(s.peek_ident("a"));
    // The offset counts visible tokens across group borders: `a` is 0, the two colons are 1 and 2,
    // and `b` is 3.
    EXPECT_TRUE(s.peek(3)->is_ident("b"));
    ParseStream f = s.fork();
    // Moves the fork inside the nested group, so that even its raw peek now meets a colon. The
    // stream `s` stays where it was.
    f.next();
    EXPECT_TRUE(f.peek_puncts("::"));
    EXPECT_TRUE(f.peek_raw()->is_punct(':'));
    // This must take the group holding `a::` as a whole, since `b` comes next; the empty group
    // before it is passed over.
    EXPECT_TRUE(s.next_raw()->is_group(Delimiter::None));
    EXPECT_TRUE(s.next()->is_ident("b"));
    EXPECT_TRUE(s.is_empty());
    // A stream with nothing but an empty invisible group has no visible token and so counts as
    // empty.
    TokenStream empty_only = {TokenTree::group(Delimiter::None, {})};
    ParseStream e(empty_only, Span::call_site(), ctx);
    EXPECT_TRUE(e.is_empty());
}

TEST(ParseStream, JointPunctuationAndKeywords) {
    Lexed l = lex_marked(": : :: ->");
    ParseContext ctx;
    ParseStream s(l.tokens, Span::call_site(), ctx);
    EXPECT_FALSE(s.peek_puncts("::"));  // two lone colons
    // Peeking consumes nothing, so both lone colons have to be stepped over one by one to reach
    // the joint pair.
    s.next();
    s.next();
    EXPECT_TRUE(s.peek_puncts("::"));
    EXPECT_TRUE(s.expect_puncts("::").ok());
    EXPECT_TRUE(s.peek_puncts("->"));
    for (const char* w : {"fn", "_", "Self", "self", "try", "dyn", "async", "unsized"}) EXPECT_TRUE(is_keyword(w)) << w;
    // Words that are special only in some places are not keywords, and neither is a raw
    // identifier, although `type` without its prefix is one.
    for (const char* w : {"r#type", "union", "auto", "default", "safe", "raw", "macro_rules", "Level"})
        EXPECT_FALSE(is_keyword(w)) << w;
}

// parse_ident refuses keywords and names the one it found; parse_any_ident takes them. Their
// messages differ too: `expected identifier` against `expected ident`.
TEST(ParseStream, Identifiers) {
    auto ident = [](ParseStream& s) -> Status {
        auto r = parse_ident(s);
        if (!r.ok()) return r.error();
        return ok_status();
    };
    auto any = [](ParseStream& s) -> Status {
        auto r = parse_any_ident(s);
        if (!r.ok()) return r.error();
        return ok_status();
    };
    expect_stream_error("$fn", ident, "expected identifier, found keyword `fn`");
    expect_stream_error("$\"s\"", ident, "expected identifier");
    expect_stream_error("", ident, "unexpected end of input, expected identifier");
    expect_stream_error("$,", any, "expected ident");
    for (const char* ok : {"r#type", "union", "x"}) {
        Lexed l = lex_marked(ok);
        EXPECT_TRUE((parse_whole<Unit>(l.tokens, ident).ok())) << ok;
    }
    Lexed kw = lex_marked("fn");
    EXPECT_TRUE((parse_whole<Unit>(kw.tokens, any).ok()));
}

}  // namespace
}  // namespace ombrel::syntax
