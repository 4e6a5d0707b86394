// Fuzzing the whole expansion: `#[instrument(ARGS)] ITEM` from text. The input is the
// argument text, a NUL byte, then the item text (without a NUL the whole input is the item
// and the arguments are empty). Both are lexed into one source map, so that every token has
// its own span; input the lexer refuses is skipped.
//
//   fuzz_instrument -dict=core/fuzz/instrument.dict -max_total_time=60 NEW_DIR core/fuzz/seeds/instrument
//
// What every expansion must satisfy, whatever the input:
//   - no exception escapes `instrument` (user errors are compile_error! tokens, not throws);
//   - the answer is not empty (at the least a compile_error! or the item itself);
//   - the answer encodes for the bridge (every token is one rustc can rebuild);
//   - the answer carries only spans it received, or the call site;
//   - printed as text, the answer lexes back to the same tokens (invisible groups flattened,
//     spacing ignored): every literal and identifier is one rustc's lexer would produce.
// A broken invariant prints what broke and aborts, so that libFuzzer records the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lib.h"
#include "token/lexer.h"
#include "token/token.h"
#include "token/wire.h"

using namespace ombrel;

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_instrument: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void collect_spans(const token::TokenStream& s, std::unordered_set<uint32_t>& out) {
    for (const auto& t : s) {
        out.insert(t.span.id);
        if (t.is_group()) {
            out.insert(t.open.id);
            out.insert(t.close.id);
            collect_spans(t.stream, out);
        }
    }
}

// The first span in `s` that is neither the call site nor one of `known`.
const token::TokenTree* invented_span(const token::TokenStream& s, const std::unordered_set<uint32_t>& known) {
    auto foreign = [&](token::Span sp) { return !sp.is_call_site() && !known.count(sp.id); };
    for (const auto& t : s) {
        if (foreign(t.span)) return &t;
        if (t.is_group()) {
            if (foreign(t.open) || foreign(t.close)) return &t;
            if (const token::TokenTree* in = invented_span(t.stream, known)) return in;
        }
    }
    return nullptr;
}

// One entry per token as text would show it: groups without delimiters are flattened, and
// punctuation spacing is left out (the printer puts a blank after a lone character, which
// the lexer reads back the same way except at the end of a group).
void leaves(const token::TokenStream& s, std::vector<std::string>& out) {
    for (const auto& t : s) {
        switch (t.kind) {
            case token::TokenKind::Ident: out.push_back("i:" + t.text); break;
            case token::TokenKind::Literal: out.push_back("l:" + t.text); break;
            case token::TokenKind::Punct: out.push_back(std::string("p:") + t.ch); break;
            case token::TokenKind::Group:
                if (t.delimiter == token::Delimiter::None) {
                    leaves(t.stream, out);
                } else {
                    out.push_back("(" + std::to_string(static_cast<int>(t.delimiter)));
                    leaves(t.stream, out);
                    out.push_back(")");
                }
                break;
        }
    }
}

void check_answer(const token::TokenStream& answer, const std::unordered_set<uint32_t>& known) {
    if (answer.empty()) broken("empty answer", "");

    auto bytes = token::wire::encode(answer);
    if (!bytes.ok()) broken("answer does not encode", bytes.error().message + "\n" + token::to_string(answer));

    if (const token::TokenTree* t = invented_span(answer, known))
        broken("answer carries a span it never received", token::to_string(*t));

    std::string text = token::to_string(answer);
    auto again = token::lex_at_call_site(text);
    if (!again.ok()) broken("printed answer does not lex", again.error().message + "\n" + text);
    std::vector<std::string> want, got;
    leaves(answer, want);
    leaves(again.value(), got);
    if (want != got) {
        size_t i = 0;
        while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
        std::string at = "token " + std::to_string(i) + ": answer has `" + (i < want.size() ? want[i] : "<end>") +
                         "`, text reads back `" + (i < got.size() ? got[i] : "<end>") + "`";
        broken("printed answer lexes to other tokens", at + "\n" + text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view args_text, item_text = input;
    if (size_t nul = input.find('\0'); nul != std::string_view::npos) {
        args_text = input.substr(0, nul);
        item_text = input.substr(nul + 1);
    }

    token::SourceMap map;
    auto args = token::lex(args_text, map);
    if (!args.ok()) return 0;
    auto item = token::lex(item_text, map);
    if (!item.ok()) return 0;

    std::unordered_set<uint32_t> known;
    collect_spans(args.value(), known);
    collect_spans(item.value(), known);

    token::TokenStream answer;
    try {
        answer = ombrel::instrument(std::move(args).value(), std::move(item).value());
    } catch (const std::exception& e) {
        broken("exception escaped instrument", e.what());
    } catch (...) {
        broken("non-standard exception escaped instrument", "");
    }
    check_answer(answer, known);
    return 0;
}
