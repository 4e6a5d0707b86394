// Result::take: the value moved out and ended in place, the result left holding nothing, then
// assigned over or destroyed without ending anything twice.
#include <gtest/gtest.h>

#include <string>

#include "token/result.h"

namespace ombrel {
namespace {

// Counts the objects alive, so that one ended twice or never shows.
struct Tracked {
    static inline int alive = 0;
    std::string text;
    explicit Tracked(std::string t) : text(std::move(t)) { ++alive; }
    Tracked(const Tracked& o) : text(o.text) { ++alive; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --alive; }
};

Result<Tracked> make(bool ok) {
    if (ok) return Tracked("a value long enough to live on the heap");
    return Error{"failed", token::Span::call_site()};
}

Status use(bool ok, std::string& out) {
    OMBREL_TRY(Tracked t, make(ok));
    out = t.text;
    return ok_status();
}

TEST(Result, TakeLeavesNothingToEnd) {
    {
        Result<Tracked> r = make(true);
        Tracked v = std::move(r).take();
        EXPECT_EQ(v.text, "a value long enough to live on the heap");
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(Tracked::alive, 1);
        Result<Tracked> copy = r;  // a taken result copies and moves as one
        Result<Tracked> moved = std::move(copy);
        EXPECT_FALSE(moved.ok());
        r = make(true);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->text, v.text);
        EXPECT_EQ(Tracked::alive, 2);
        moved = make(false);
        EXPECT_EQ(moved.error().message, "failed");
    }
    EXPECT_EQ(Tracked::alive, 0);

    std::string out;
    EXPECT_TRUE(use(true, out).ok());
    EXPECT_EQ(out, "a value long enough to live on the heap");
    Status failed = use(false, out);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "failed");
    EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
}  // namespace ombrel
