/*
 * Writes a token stream as one line of text, calling itself for each group's contents. The same
 * string is passed down, so its last character tells whether a separating blank is still due.
 */
#include "token/debug.h"

namespace ombrel::token {

namespace {

void describe_into(std::string& out, const TokenStream& s) {
    for (const auto& t : s) {
        if (!out.empty() && out.back() != ' ') out += ' ';
        switch (t.kind) {
            case TokenKind::Ident: out += t.text; break;
            case TokenKind::Literal: out += "lit:" + t.text; break;
            case TokenKind::Punct:
                out += t.ch;
                if (t.spacing == Spacing::Joint) out += 'j';
                break;
            case TokenKind::Group: {
                // Indexed by the numeric value of Delimiter, so both tables must follow the order
                // of that enum.
                static const char* const kOpen[] = {"(", "{", "[", "\xC2\xAB"};
                static const char* const kClose[] = {")", "}", "]", "\xC2\xBB"};
                auto d = static_cast<int>(t.delimiter);
                out += kOpen[d];
                out += ' ';
                describe_into(out, t.stream);
                // An empty group already ends in the blank after its opener, so it dumps as `( )`
                // with one blank.
                if (out.back() != ' ') out += ' ';
                out += kClose[d];
                break;
            }
        }
    }
}

}  // namespace

std::string describe(const TokenStream& s) {
    std::string out;
    describe_into(out, s);
    return out;
}

}  // namespace ombrel::token
