// The options of `err(...)` and `ret(...)`.
#include <gtest/gtest.h>

#include "attr/event.h"
#include "attr_test_util.h"

namespace ombrel::attr::testing {
namespace {

// Checks the options of `err` and `ret` through the whole argument parse, so leftovers in the
// parentheses and tokens after the word are covered too. A summary shows each event as level, then
// mode, with `-` for one not given, whatever their order in the source. The last tests look at
// `EventArgs` directly: the fallback level its caller supplies and its initial state.
TEST(EventArgsParse, Options) {
    // The first option may be missing before a comma, as in `err(, Debug)`, and a comma may trail
    // a level. `err = Debug` leaves two unrecognised tokens, `=` and `Debug`.
    const ModelCase cases[] = {
        {"err", "err (- -)"},
        {"err()", "err (- -)"},
        {"err(,)", "err (- -)"},
        {"err(Debug)", "err (- Debug)"},
        {"ret(Display)", "ret (- Display)"},
        {"err(level = \"warn\")", "err (:: ombrel :: Level :: WARN -)"},
        {"err(level = \"warn\", Display)", "err (:: ombrel :: Level :: WARN Display)"},
        {"err(Display, level = \"warn\")", "err (:: ombrel :: Level :: WARN Display)"},
        {"err(, Debug)", "err (- Debug)"},
        {"err(level = \"warn\",)", "err (:: ombrel :: Level :: WARN -)"},
        {"ret(level = my::LEVEL)", "ret (my :: LEVEL -)"},
        {"err, ret", "err (- -); ret (- -)"},
        // No parenthesis group: the defaults, the rest is left to the argument loop.
        {"err[Debug]", "err (- -); unrecognized 1"},
        {"err = Debug", "err (- -); unrecognized 2"},
        {"ret {Debug}", "ret (- -); unrecognized 1"},
    };
    for (const ModelCase& c : cases) expect_model(c);
}

TEST(EventArgsParse, Errors) {
    // After a mode and a comma only `level` may follow, so a string there is an immediate format
    // error. After a level the same string is merely left unread and reported last. Input ending
    // inside the parentheses is reported at the `)`, not at the call site: `err(Debug,)` fails at
    // 1:11.
    const ErrorCase cases[] = {
        {"err($debug)", "unknown event formatting mode, expected either `Debug` or `Display`"},
        {"err($DEBUG)", "unknown event formatting mode, expected either `Debug` or `Display`"},
        {"ret($pretty)", "unknown event formatting mode, expected either `Debug` or `Display`"},
        {"err(level = 1, $Pretty)",
         "unknown event formatting mode, expected either `Debug` or `Display`"},
        {"err(Debug, $Display)", "expected only a single format argument"},
        {"err(Debug, $\"x\")", "expected only a single format argument"},
        {"err(Debug, $(x))", "expected only a single format argument"},
        {"err(Debug,$)", "unexpected end of input, expected only a single format argument"},
        {"err(level = 1, $level = 2)", "expected only a single `level` argument"},
        {"err(Debug $Display)", "expected `,` or `)`"},
        {"err($\"x\")", "expected `,` or `)`"},
        {"err($self)", "expected `,` or `)`"},
        {"err(level = 1 $Debug)", "expected `,` or `)`"},
        {"ret(level = 2 $; x)", "expected `,` or `)`"},
        {"err(level$)", "expected `=`"},
        {"err(level = $)", kExpectedLevelValueAtEnd},
        {"err(level = 9$)", kUnknownLevelAtEnd},
        // The error of a later argument wins over an earlier option's leftovers.
        {"err(Debug, level = 2, extra), level = \"warning\"", kUnknownLevelAtEnd},
        {"err(Debug, level = 2$, extra)", "unexpected token, expected `)`"},
        {"err(level = 2, $\"x\")", "unexpected token, expected `)`"},
        {"err(level = 2,$,)", "unexpected token, expected `)`"},
        {"err(,$,)", "unexpected token, expected `)`"},
    };
    for (const ErrorCase& c : cases) expect_error(c);
}

// The fallback is passed in by the caller, so the same empty options answer Error or Debug. A
// given path wins over it and keeps its source span.
TEST(EventArgsLevel, DefaultUnlessGiven) {
    EventArgs none;
    EXPECT_TRUE(none.level(Level::error()).is(Level::Kind::Error));
    EXPECT_TRUE(none.level(Level::debug()).is(Level::Kind::Debug));

    auto p = parse_args("ret(level = a::B)");
    ASSERT_TRUE(p->result.ok());
    const EventArgs& ret = *p->result->ret_arg;
    Level got = ret.level(Level::info());
    EXPECT_EQ(level_text(got), "a :: B");
    EXPECT_TRUE(ret.level_arg.has_value());  // unchanged
    EXPECT_EQ(level_text(*ret.level_arg), "a :: B");
    EXPECT_EQ(pos(p->map, got.path.span()), "1:13");
}

// A separate unspecified value keeps a bare `err` distinguishable from `err(Display)` and
// `err(Debug)`.
TEST(FormatModeDefault, IsUnspecified) {
    EXPECT_EQ(EventArgs{}.format_mode, FormatMode::Unspecified);
    EXPECT_FALSE(EventArgs{}.level_arg.has_value());
}

}  // namespace
}  // namespace ombrel::attr::testing
