// Fuzzing the syntax layer on lexed input: every grammar entry point over the same tokens.
// Whatever the input, each reading gives a node or an error; no crash, no leak, no sanitizer
// report, no recursion beyond the nesting bound.
//
//   fuzz_parse -dict=core/fuzz/rust.dict -max_total_time=60 NEW_DIR core/fuzz/seeds/parse
//
// With OMBREL_FUZZ_ROUNDTRIP=1 in the environment it also aborts when a function item that
// was read whole does not print back to the tokens it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "expand/expand.h"
#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "syntax/parser.h"
#include "token/lexer.h"

using namespace ombrel;

namespace {

bool roundtrip_checked() {
    static const bool on = [] {
        const char* v = std::getenv("OMBREL_FUZZ_ROUNDTRIP");
        return v && *v && *v != '0';
    }();
    return on;
}

template <typename F>
void read_whole(const token::TokenStream& tokens, F&& parse) {
    auto r = syntax::parse_whole<syntax::Node>(tokens, parse);
    if (r.ok()) {
        token::TokenStream printed = syntax::print(r.value());
        (void)syntax::dump(r.value());
        (void)syntax::structurally_equal(r.value(), r.value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    token::SourceMap map;
    auto lexed = token::lex(text, map);
    if (!lexed.ok()) return 0;
    const token::TokenStream& tokens = lexed.value();

    auto fn = syntax::parse_item_fn_whole(tokens);
    if (fn.ok()) {
        token::TokenStream printed = syntax::print(fn.value());
        if (roundtrip_checked() && !token::text_equal(printed, tokens)) std::abort();
        auto again = syntax::parse_item_fn_whole(printed);
        if (roundtrip_checked() && (!again.ok() || !syntax::structurally_equal(again.value(), fn.value())))
            std::abort();
        (void)expand::MaybeItemFn::from(fn.value());
    }
    (void)syntax::parse_whole<expand::MaybeItemFn>(tokens, [](syntax::ParseStream& s) { return expand::MaybeItemFn::parse(s); });

    // A file: inner attributes, then items to the end.
    (void)syntax::parse_whole<syntax::Nodes>(tokens, [](syntax::ParseStream& s) -> Result<syntax::Nodes> {
        OMBREL_TRY(syntax::Nodes out, syntax::parse_inner_attributes(s));
        while (!s.is_empty()) {
            OMBREL_TRY(syntax::Node item, syntax::parse_item(s));
            out.push_back(std::move(item));
        }
        return out;
    });
    read_whole(tokens, [](syntax::ParseStream& s) { return syntax::parse_expr(s); });
    read_whole(tokens, [](syntax::ParseStream& s) { return syntax::parse_expr_no_struct(s); });
    read_whole(tokens, [](syntax::ParseStream& s) { return syntax::parse_type(s); });
    read_whole(tokens, [](syntax::ParseStream& s) { return syntax::parse_pat(s); });
    read_whole(tokens, [](syntax::ParseStream& s) { return syntax::parse_block(s); });
    return 0;
}
