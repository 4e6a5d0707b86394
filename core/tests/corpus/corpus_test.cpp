// The parser on real code: every .rs file under a root (default: the standard library's
// sources from rust-src) is lexed and read item by item; every function item with a body is
// printed back, checked to be exactly its source tokens, and read again whole by the
// function-item grammar. Prints the counts and the first failures; fails when a file or a
// function is refused for anything but syntax that stable Rust does not have.
//
//   corpus_test [--show N] [--max-unexplained N] [--list FILE] [ROOT]
//
// --list writes every failure (not only the first N) to FILE, one per line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "corpus/corpus.h"
#include "corpus/nonstable.h"

namespace {

using namespace ombrel;
using namespace ombrel::corpus;

// The `reason` field splits refusals in two: empty means unexplained, filled means non-stable
// syntax was found near the error. Lexer and lossless failures are stored with an empty reason, so
// they appear only in the unexplained lists.
struct Failure {
    std::string where;    // file:line:col
    std::string what;     // the message
    std::string reason;   // the non-stable syntax that explains it, or empty
    std::string snippet;  // the function's tokens, shortened
};

// The span has to belong to `map`, the source map of the file being read. Positions are turned
// into text at once because that map lasts for only one pass of the file loop.
std::string at(const std::string& path, const SourceMap& map, token::Span span) {
    LineColumn lc = map.position(span);
    return path + ":" + std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

// Counts bytes, not characters: a string of 160 stays whole, while one of 161 becomes its first
// 160 bytes plus " ...", 164 in all.
std::string shorten(std::string s, size_t max = 160) {
    if (s.size() > max) s = s.substr(0, max) + " ...";
    return s;
}

// Functions of parsed files are counted under `fns`, those recovered from refused files under
// `scanned`. Each `_nonstable` count is raised only next to its `_refused` count, so it is never
// the larger one and the subtractions after the loop cannot wrap around.
struct Counts {
    size_t files = 0, lex_refused = 0, files_parsed = 0, files_refused = 0, files_refused_nonstable = 0;
    size_t fns = 0, fns_accepted = 0, fns_refused = 0, fns_refused_nonstable = 0, fns_not_lossless = 0;
    size_t scanned = 0, scanned_accepted = 0, scanned_refused = 0, scanned_refused_nonstable = 0;
    size_t files_not_lossless = 0;
    // Filled from both the parsed and the scanned functions, so its numbers add up to
    // `fns_refused_nonstable` plus `scanned_refused_nonstable`.
    std::map<std::string, size_t> nonstable;        // reason -> refused functions
    std::map<std::string, size_t> nonstable_files;  // reason -> refused files
};

}  // namespace

int main(int argc, char** argv) {
    size_t show = 25;
    long max_unexplained = 0;
    std::string root, list_path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that stands last without its value fails this test and, as it starts with '-',
        // ends at the usage message with exit code 2. A second ROOT ends there too.
        if (a == "--show" && i + 1 < argc) {
            show = std::stoul(argv[++i]);
        } else if (a == "--max-unexplained" && i + 1 < argc) {
            max_unexplained = std::stol(argv[++i]);
        } else if (a == "--list" && i + 1 < argc) {
            list_path = argv[++i];
        } else if (!a.empty() && a[0] != '-' && root.empty()) {
            root = a;
        } else {
            std::cerr << "usage: corpus_test [--show N] [--max-unexplained N] [--list FILE] [ROOT]\n";
            return 2;
        }
    }
    if (root.empty()) root = default_root();
    if (root.empty()) {
        std::cerr << "corpus_test: no corpus (install rust-src, or set OMBREL_CORPUS)\n";
        return 77;  // skipped
    }
    std::vector<std::string> files = rust_files(root);
    // A root without sources gives the same exit code as no root at all, so an empty corpus does
    // not look like a pass.
    if (files.empty()) {
        std::cerr << "corpus_test: no .rs file under " << root << "\n";
        return 77;
    }

    Counts c;
    std::vector<Failure> lex_failures, file_failures, fn_failures, lossless_failures;
    std::string text;
    for (const std::string& path : files) {
        ++c.files;
        if (!read_file(path, text)) {
            lex_failures.push_back({path, "cannot read", "", ""});
            ++c.lex_refused;
            continue;
        }
        // One map per file: every span lexed below is resolved through it, for the parser's errors
        // as well as the lexer's.
        SourceMap map;
        auto toks = token::lex(text, map);
        if (!toks.ok()) {
            ++c.lex_refused;
            lex_failures.push_back({at(path, map, toks.error().span), toks.error().message, "", ""});
            continue;
        }
        const TokenStream& tokens = toks.value();
        auto items = parse_file(tokens);
        if (!items.ok()) {
            ++c.files_refused;
            // The non-stable syntax where the error stands, if any.
            std::string reason = nonstable_near(tokens, items.error().span);
            // Without a reason the refusal stays unexplained and counts towards the exit code.
            if (!reason.empty()) {
                ++c.files_refused_nonstable;
                ++c.nonstable_files[reason];
            }
            file_failures.push_back({at(path, map, items.error().span), items.error().message, reason, ""});
            // The functions of a refused file, found at token level, read one by one.
            std::vector<TokenStream> cands;
            // One bad item refuses the whole file, so this still gets a result for its other
            // functions. They are checked only for being accepted, not for printing back.
            scan_fns(tokens, cands);
            for (const TokenStream& fn : cands) {
                ++c.scanned;
                auto r = syntax::parse_item_fn_whole(fn);
                if (r.ok()) {
                    ++c.scanned_accepted;
                    continue;
                }
                ++c.scanned_refused;
                std::string why = nonstable_near(fn, r.error().span);
                if (!why.empty()) {
                    ++c.scanned_refused_nonstable;
                    ++c.nonstable[why];
                }
                // The candidates are cut from this file's tokens, so their error spans resolve
                // through the file's map.
                fn_failures.push_back({at(path, map, r.error().span), r.error().message, why,
                                       shorten(token::to_string(fn))});
            }
            continue;
        }
        ++c.files_parsed;
        // The whole file prints back to its own tokens.
        TokenStream all;
        syntax::print(items.value(), all);
        // A mismatch does not end the work on this file: the functions are still checked one by
        // one, which helps to find the place.
        if (!token::text_equal(all, tokens)) {
            ++c.files_not_lossless;
            lossless_failures.push_back({path, "the file's items do not print back to its tokens", "", ""});
        }
        std::vector<FlatToken> src;
        flatten(tokens, src);
        // Lets a printed function be located in the source by the span of its first token, without
        // searching the whole file for each function.
        std::map<uint32_t, size_t> first_at;  // span id -> first flat index
        for (size_t i = 0; i < src.size(); ++i) {
            // Part 0 of a token goes by its diagnostic span, any other part by the closing span,
            // so the two ends of a group get entries of their own.
            uint32_t id = src[i].part == 0 ? src[i].tok->diagnostic_span().id : src[i].tok->close.id;
            // `emplace` leaves an existing entry alone, so when several tokens share a span id the
            // earliest index is kept.
            first_at.emplace(id, i);
        }
        // These point into the tree held by `items`, which must stay alive and unchanged until the
        // loop below is done.
        std::vector<const Node*> found;
        for (const Node& n : items.value()) collect_fns(n, found);
        for (const Node* fn : found) {
            ++c.fns;
            TokenStream printed = syntax::print(*fn);
            std::string where = at(path, map, fn->span());
            // Exactly a contiguous range of the source tokens, spans included.
            std::vector<FlatToken> flat;
            flatten(printed, flat);
            bool same = false;
            if (!flat.empty()) {
                auto it = first_at.find(flat[0].tok->diagnostic_span().id);
                // The range must fit before it is compared. With 100 source tokens and a start at
                // 90, a function of 10 fits and one of 11 does not. An empty print or an unknown
                // first span leaves `same` false.
                if (it != first_at.end() && it->second + flat.size() <= src.size()) {
                    same = true;
                    for (size_t i = 0; i < flat.size() && same; ++i) same = flat_equal(flat[i], src[it->second + i]);
                }
            }
            // There is no `continue` here: the function is still read again, so it can also be
            // counted as accepted or refused, or as not lossless a second time.
            if (!same) {
                ++c.fns_not_lossless;
                lossless_failures.push_back({where, "printing does not give back the source tokens", "",
                                             shorten(token::to_string(printed))});
            }
            // Read again whole by the function-item grammar, to the same tree.
            auto again = syntax::parse_item_fn_whole(printed);
            if (!again.ok()) {
                ++c.fns_refused;
                std::string why = nonstable_near(printed, again.error().span);
                if (!why.empty()) {
                    ++c.fns_refused_nonstable;
                    ++c.nonstable[why];
                }
                fn_failures.push_back({at(path, map, again.error().span), again.error().message, why,
                                       shorten(token::to_string(printed))});
                continue;
            }
            // The reader yields an `ItemFn`, while a collected function may have another kind. The
            // kind is changed on a copy so that the comparison looks at the contents and the
            // file's tree stays as it was.
            Node as_item = *fn;
            as_item.kind = NodeKind::ItemFn;
            // Both tests are needed for acceptance: the same tree, and the same text when that
            // tree is printed.
            if (!syntax::structurally_equal(again.value(), as_item) ||
                !token::text_equal(syntax::print(again.value()), printed)) {
                ++c.fns_not_lossless;
                lossless_failures.push_back({where, "reading the printed function again gives another tree", "",
                                             shorten(token::to_string(printed))});
                continue;
            }
            ++c.fns_accepted;
        }
    }

    size_t unexplained_files = c.files_refused - c.files_refused_nonstable;
    // For example, 5 refused with 3 explained and 4 scanned refusals all explained give 2 + 0 = 2.
    size_t unexplained_fns = (c.fns_refused - c.fns_refused_nonstable) + (c.scanned_refused - c.scanned_refused_nonstable);
    std::printf("corpus: %s\n", root.c_str());
    std::printf("files: %zu; lexer refused %zu; parsed whole %zu; refused %zu (%zu at non-stable syntax)\n", c.files,
                c.lex_refused, c.files_parsed, c.files_refused, c.files_refused_nonstable);
    std::printf("functions with bodies in parsed files: %zu; accepted %zu; refused %zu (%zu non-stable syntax); "
                "not lossless %zu\n",
                c.fns, c.fns_accepted, c.fns_refused, c.fns_refused_nonstable, c.fns_not_lossless);
    std::printf("functions found by token scan in refused files: %zu; accepted %zu; refused %zu (%zu non-stable syntax)\n",
                c.scanned, c.scanned_accepted, c.scanned_refused, c.scanned_refused_nonstable);
    std::printf("files not lossless: %zu\n", c.files_not_lossless);
    if (!c.nonstable.empty()) {
        std::printf("refused functions by non-stable syntax:\n");
        for (const auto& [why, n] : c.nonstable) std::printf("  %6zu  %s\n", n, why.c_str());
    }
    if (!c.nonstable_files.empty()) {
        std::printf("refused files by non-stable syntax at the error:\n");
        for (const auto& [why, n] : c.nonstable_files) std::printf("  %6zu  %s\n", n, why.c_str());
    }
    // With `explained` false it prints the failures that have no reason, with true those that have
    // one. The title gives the full number even when `--show` cuts the list short.
    auto show_list = [&](const char* title, const std::vector<Failure>& v, bool explained) {
        size_t shown = 0, total = 0;
        for (const Failure& f : v) total += f.reason.empty() != explained;
        if (total == 0) return;
        std::printf("\n%s (%zu):\n", title, total);
        for (const Failure& f : v) {
            if (f.reason.empty() == explained) continue;
            // With `--show 2` the third match stops the loop; with `--show 0` only the title is
            // printed.
            if (shown++ == show) break;
            // The string built for the reason is a temporary that lives until `printf` returns, so
            // its `c_str()` is valid here but must not be kept for later.
            std::printf("  %s: %s%s%s\n", f.where.c_str(), f.what.c_str(), f.reason.empty() ? "" : "  [non-stable: ",
                        f.reason.empty() ? "" : (f.reason + "]").c_str());
            if (!f.snippet.empty()) std::printf("      %s\n", f.snippet.c_str());
        }
    };
    show_list("lexer refused", lex_failures, false);
    show_list("files refused (not at non-stable syntax)", file_failures, false);
    show_list("functions refused (not at non-stable syntax)", fn_failures, false);
    show_list("not lossless", lossless_failures, false);
    show_list("files refused at non-stable syntax", file_failures, true);
    show_list("functions refused for non-stable syntax", fn_failures, true);

    if (!list_path.empty()) {
        std::ofstream out(list_path);
        // Writes one tab-separated line per failure: kind, place, message, reason, snippet.
        // Explained failures are included, and snippets are already shortened.
        auto write = [&](const char* kind, const std::vector<Failure>& v) {
            for (const Failure& f : v)
                out << kind << "\t" << f.where << "\t" << f.what << "\t" << f.reason << "\t" << f.snippet << "\n";
        };
        write("lex", lex_failures);
        write("file", file_failures);
        write("fn", fn_failures);
        write("lossless", lossless_failures);
    }

    long unexplained = static_cast<long>(unexplained_fns + unexplained_files + c.fns_not_lossless + c.files_not_lossless);
    std::printf("\nunexplained failures: %ld (allowed: %ld)\n", unexplained, max_unexplained);
    // The limit itself still passes: with 3 allowed, 3 failures exit with 0 and 4 with 1.
    return unexplained > max_unexplained ? 1 : 0;
}
