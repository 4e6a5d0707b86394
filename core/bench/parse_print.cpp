// Parsing and printing speed on real code, side by side with the floor: walking and copying
// the same tokens without parsing. Inputs are lexed once, before timing.
//
//   bench_parse_print [--benchmark_filter=...]        corpus: $OMBREL_CORPUS or rust-src
//
// Corpus: every function item with a body in the files the item grammar reads (see
// tests/corpus/corpus.h). Scaling: a body of N statements, and N nested groups, blocks or
// prefix operators (refused by the nesting bound: the cost of saying so is measured).
//
// Rates: `tokens/s` counts tokens as a flat token sequence has them, each delimiter of a group
// one token (the usual count for Rust parsers); `trees/s` counts token trees, a group once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../tests/corpus/corpus.h"
#include "syntax/node.h"
#include "syntax/parser.h"
#include "token/lexer.h"

namespace {

using namespace ombrel;
using token::TokenStream;
using token::TokenTree;

const corpus::Functions& functions() {
    static const corpus::Functions f = [] {
        std::string root = corpus::default_root();
        corpus::Functions out;
        if (!root.empty()) out = corpus::load_functions(root);
        std::fprintf(stderr, "corpus: %s: %zu files, %zu functions, %zu tokens (%zu token trees)\n",
                     root.c_str(), out.files, out.fns.size(), out.flat_tokens, out.tokens);
        return out;
    }();
    return f;
}

// Copies `in` into `out` tree by tree, rebuilding each group from its contents, the way the
// printer builds its output.
void copy_tokens(const TokenStream& in, TokenStream& out) {
    for (const TokenTree& t : in) {
        if (t.is_group()) {
            TokenTree g = TokenTree::group(t.delimiter, {}, t.span, t.open, t.close);
            if (!t.stream.empty()) copy_tokens(t.stream, g.stream);
            out.push_back(std::move(g));
        } else {
            out.push_back(t);
        }
    }
}

void set_rate(benchmark::State& state, size_t tokens, size_t trees) {
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["trees/s"] =
        benchmark::Counter(static_cast<double>(trees), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tokens"] = static_cast<double>(tokens);
}

void set_rate(benchmark::State& state, const TokenStream& in) {
    set_rate(state, corpus::count_flat_tokens(in), corpus::count_tokens(in));
}

void BM_CorpusFloorCopy(benchmark::State& state) {
    const auto& f = functions();
    if (f.fns.empty()) return state.SkipWithError("no corpus (install rust-src or set OMBREL_CORPUS)");
    TokenStream out;
    for (auto _ : state) {
        for (const TokenStream& fn : f.fns) {
            out.clear();
            copy_tokens(fn, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    set_rate(state, f.flat_tokens, f.tokens);
}
BENCHMARK(BM_CorpusFloorCopy)->Unit(benchmark::kMillisecond);

void BM_CorpusParsePrint(benchmark::State& state) {
    const auto& f = functions();
    if (f.fns.empty()) return state.SkipWithError("no corpus (install rust-src or set OMBREL_CORPUS)");
    TokenStream out;
    size_t refused = 0;
    for (auto _ : state) {
        refused = 0;
        for (const TokenStream& fn : f.fns) {
            auto r = syntax::parse_item_fn_whole(fn);
            if (!r.ok()) {
                ++refused;
                continue;
            }
            out.clear();
            syntax::print(r.value(), out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    set_rate(state, f.flat_tokens, f.tokens);
    state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_CorpusParsePrint)->Unit(benchmark::kMillisecond);

void BM_CorpusParseOnly(benchmark::State& state) {
    const auto& f = functions();
    if (f.fns.empty()) return state.SkipWithError("no corpus (install rust-src or set OMBREL_CORPUS)");
    for (auto _ : state) {
        for (const TokenStream& fn : f.fns) {
            auto r = syntax::parse_item_fn_whole(fn);
            benchmark::DoNotOptimize(r.ok());
        }
    }
    set_rate(state, f.flat_tokens, f.tokens);
}
BENCHMARK(BM_CorpusParseOnly)->Unit(benchmark::kMillisecond);

TokenStream lexed(const std::string& text) {
    auto r = token::lex_at_call_site(text);
    if (!r.ok()) {
        std::fprintf(stderr, "lexing the generated input failed: %s\n", r.error().message.c_str());
        std::abort();
    }
    return std::move(r.value());
}

// fn f() { let x0 = a + 0 * b; x0.call(1); ... }: 2N statements.
void BM_LongBody(benchmark::State& state) {
    auto n = static_cast<size_t>(state.range(0));
    std::string text = "fn f() {\n";
    for (size_t i = 0; i < n / 2; ++i)
        text += "let x" + std::to_string(i) + " = a + " + std::to_string(i) + " * b;\nx" + std::to_string(i) +
                ".call(1);\n";
    text += "}\n";
    TokenStream in = lexed(text);
    TokenStream out;
    for (auto _ : state) {
        auto r = syntax::parse_item_fn_whole(in);
        if (!r.ok()) return state.SkipWithError(("refused: " + r.error().message).c_str());
        out.clear();
        syntax::print(r.value(), out);
        benchmark::DoNotOptimize(out.data());
    }
    set_rate(state, in);
    state.SetComplexityN(static_cast<int64_t>(corpus::count_flat_tokens(in)));
}
BENCHMARK(BM_LongBody)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// N nested constructs in a body; each must be refused by the nesting bound, cheaply.
enum Nesting { Parens, Blocks, Prefix, Brackets };

void nesting(benchmark::State& state, Nesting kind) {
    auto n = static_cast<size_t>(state.range(0));
    // Built directly: the lexer has a nesting bound of its own.
    TokenStream inner{TokenTree::literal("1")};
    for (size_t i = 0; i < n; ++i) {
        switch (kind) {
            case Parens: inner = {TokenTree::group(token::Delimiter::Parenthesis, std::move(inner))}; break;
            case Blocks: inner = {TokenTree::group(token::Delimiter::Brace, std::move(inner))}; break;
            case Brackets: inner = {TokenTree::group(token::Delimiter::Bracket, std::move(inner))}; break;
            case Prefix: inner.insert(inner.begin(), TokenTree::punct('-', token::Spacing::Alone)); break;
        }
    }
    TokenStream in = lexed("fn f() {}");
    in.back().stream = std::move(inner);
    for (auto _ : state) {
        auto r = syntax::parse_item_fn_whole(in);
        if (r.ok()) return state.SkipWithError("accepted: the nesting bound did not hold");
        if (r.error().message != "nesting too deep")
            return state.SkipWithError(("refused with another error: " + r.error().message).c_str());
        benchmark::DoNotOptimize(r.error().span);
    }
    set_rate(state, in);
    state.SetComplexityN(static_cast<int64_t>(n));
}
void BM_DeepParens(benchmark::State& state) { nesting(state, Parens); }
void BM_DeepBlocks(benchmark::State& state) { nesting(state, Blocks); }
void BM_DeepPrefix(benchmark::State& state) { nesting(state, Prefix); }
void BM_DeepBrackets(benchmark::State& state) { nesting(state, Brackets); }
BENCHMARK(BM_DeepParens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepBlocks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepPrefix)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepBrackets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
