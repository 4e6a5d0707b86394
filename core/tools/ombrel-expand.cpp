// ombrel-expand: prints the expansion of `#[instrument(ARGS)]` on a function read from stdin.
//
//   ombrel-expand [--args 'level = "info", skip(x)'] [--spans] < item.rs
//   ombrel-expand --reading < item.rs
//
// --spans marks every token with the position of the span it carries (`@line:column`, or
// `@call-site`); the positions of the attribute arguments are those of the --args text.
// --reading prints which reading of the item succeeds: `precise` (the complete function-item
// grammar), `speculative` (signature and an unparsed body only), or the precise reading's error.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "expand/expand.h"
#include "lib.h"
#include "syntax/parser.h"
#include "token/lexer.h"

namespace {

using namespace ombrel::token;

// Arguments and item are lexed into one map, so that every span id stays meaningful.
struct Origin {
    SourceMap map;
    Span first_item_span{UINT32_MAX};
};

std::string position(const Origin& o, Span s) {
    if (s.is_call_site()) return "call-site";
    LineColumn lc = o.map.position(s);
    std::string where = s.id >= o.first_item_span.id ? "" : "args:";
    return where + std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

void print_with_spans(const Origin& o, const TokenStream& s, std::string& out) {
    for (const auto& t : s) {
        if (!out.empty() && out.back() != '\n' && out.back() != ' ') out += ' ';
        switch (t.kind) {
            case TokenKind::Ident:
            case TokenKind::Literal:
                out += t.text;
                break;
            case TokenKind::Punct:
                out += t.ch;
                if (t.spacing == Spacing::Joint) out += "(joint)";
                break;
            case TokenKind::Group: {
                static const char* const kOpen[] = {"(", "{", "[", "⟦"};
                static const char* const kClose[] = {")", "}", "]", "⟧"};
                auto d = static_cast<int>(t.delimiter);
                out += kOpen[d];
                out += '@';
                out += position(o, t.open);
                out += ' ';
                print_with_spans(o, t.stream, out);
                out += " ";
                out += kClose[d];
                out += '@';
                out += position(o, t.close);
                continue;
            }
        }
        out += '@';
        out += position(o, t.span);
    }
}

// The reading the item gets: precise, speculative, or neither (the precise reading's error).
int print_reading(const Origin& o, const TokenStream& item) {
    auto precise = ombrel::syntax::parse_item_fn_whole(item);
    if (precise.ok()) {
        std::cout << "precise\n";
        return 0;
    }
    auto speculative = ombrel::syntax::parse_whole<ombrel::expand::MaybeItemFn>(
        item, [](ombrel::syntax::ParseStream& s) { return ombrel::expand::MaybeItemFn::parse(s); });
    if (speculative.ok()) {
        std::cout << "speculative\n";
        return 0;
    }
    std::cout << "error at " << position(o, precise.error().span) << ": " << precise.error().message << "\n";
    return 1;
}

int usage() {
    std::cerr << "usage: ombrel-expand [--args 'ARGS'] [--spans] < item.rs\n"
                 "       ombrel-expand --reading < item.rs\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string args_text;
    bool spans = false;
    bool reading = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--args" && i + 1 < argc) {
            args_text = argv[++i];
        } else if (a.rfind("--args=", 0) == 0) {
            args_text = std::string(a.substr(7));
        } else if (a == "--spans") {
            spans = true;
        } else if (a == "--reading") {
            reading = true;
        } else {
            return usage();
        }
    }
    std::string item_text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

    Origin o;
    auto args = lex(args_text, o.map);
    if (!args.ok()) {
        LineColumn lc = o.map.position(args.error().span);
        std::cerr << "error in --args at " << lc.line << ":" << lc.column << ": " << args.error().message << "\n";
        return 1;
    }
    o.first_item_span = Span{static_cast<uint32_t>(o.map.size())};
    auto item = lex(item_text, o.map);
    if (!item.ok()) {
        LineColumn lc = o.map.position(item.error().span);
        std::cerr << "error at " << lc.line << ":" << lc.column << ": " << item.error().message << "\n";
        return 1;
    }
    if (reading) return print_reading(o, item.value());
    try {
        TokenStream out = ombrel::instrument(std::move(args.value()), std::move(item.value()));
        if (spans) {
            std::string text;
            print_with_spans(o, out, text);
            std::cout << text << "\n";
        } else {
            std::cout << to_string(out) << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "internal error: " << e.what() << "\n";
        return 3;
    }
    return 0;
}
