#include "syntax/parse_stream.h"

#include <array>

namespace ombrel::syntax {

using token::Delimiter;

namespace {

constexpr std::array<std::string_view, 52> kKeywords = {
    "_",      "abstract", "as",      "async",  "await",   "become",   "box",   "break",
    "const",  "continue", "crate",   "do",     "dyn",     "else",     "enum",  "extern",
    "false",  "final",    "fn",      "for",    "if",      "impl",     "in",    "let",
    "loop",   "macro",    "match",   "mod",    "move",    "mut",      "override", "priv",
    "pub",    "ref",      "return",  "Self",   "self",    "static",   "struct", "super",
    "trait",  "true",     "try",     "type",   "typeof",  "unsafe",   "unsized", "use",
    "virtual", "where",   "while",   "yield",
};

bool is_invisible(const TokenTree& t) { return t.kind == token::TokenKind::Group && t.delimiter == Delimiter::None; }

}  // namespace

bool is_keyword(std::string_view word) {
    for (std::string_view k : kKeywords)
        if (k == word) return true;
    return false;
}

ParseStream::ParseStream(const TokenStream& tokens, Span end_span, ParseContext& ctx)
    : end_span_(end_span), ctx_(&ctx) {
    frames_.reserve(2);
    frames_.push_back(Frame{&tokens, 0});
    skip_empty_invisible();
}

ParseStream::~ParseStream() {
    if (record_unread_ && !is_empty()) record_unread();
}

ParseStream::ParseStream(const ParseStream& other)
    : frames_(other.frames_),
      end_span_(other.end_span_),
      ctx_(other.ctx_),
      entered_(other.entered_),
      record_unread_(false),
      close_char_(other.close_char_),
      fork_id_(other.ctx_->next_fork_id++) {}

ParseStream& ParseStream::operator=(const ParseStream& other) {
    if (this == &other) return *this;
    if (record_unread_ && !is_empty()) record_unread();
    frames_ = other.frames_;
    end_span_ = other.end_span_;
    ctx_ = other.ctx_;
    entered_ = other.entered_;
    record_unread_ = false;
    close_char_ = other.close_char_;
    fork_id_ = other.ctx_->next_fork_id++;
    return *this;
}

ParseStream::ParseStream(ParseStream&& other) noexcept
    : frames_(std::move(other.frames_)),
      end_span_(other.end_span_),
      ctx_(other.ctx_),
      entered_(other.entered_),
      record_unread_(other.record_unread_),
      close_char_(other.close_char_),
      fork_id_(other.fork_id_) {
    other.record_unread_ = false;
}

ParseStream& ParseStream::operator=(ParseStream&& other) noexcept {
    if (this == &other) return *this;
    if (record_unread_ && !is_empty()) record_unread();
    frames_ = std::move(other.frames_);
    end_span_ = other.end_span_;
    ctx_ = other.ctx_;
    entered_ = other.entered_;
    record_unread_ = other.record_unread_;
    close_char_ = other.close_char_;
    fork_id_ = other.fork_id_;
    other.record_unread_ = false;
    return *this;
}

void ParseStream::record(uint32_t id, Error e) const {
    if (id == 0) {
        if (!ctx_->unread) ctx_->unread = std::move(e);
        return;
    }
    for (auto& [fid, err] : ctx_->fork_unread)
        if (fid == id) return;
    ctx_->fork_unread.emplace_back(id, std::move(e));
}

void ParseStream::record_unread() {
    std::string msg = "unexpected token, expected `";
    msg += close_char_;
    msg += '`';
    record(fork_id_, Error{std::move(msg), current_span()});
}

// Keeps the invariant: the top frame stands at a token that is no invisible group (those are
// entered, empty ones passed over), or at the end of the outermost frame.
void ParseStream::skip_empty_invisible() {
    for (;;) {
        Frame& f = frames_.back();
        if (f.index >= f.tokens->size()) {
            if (frames_.size() == 1) return;
            frames_.pop_back();
            frames_.back().index++;
            continue;
        }
        const TokenTree& t = (*f.tokens)[f.index];
        if (is_invisible(t)) {
            frames_.push_back(Frame{&t.stream, 0});
            continue;
        }
        return;
    }
}

bool ParseStream::is_empty() const {
    const Frame& f = frames_.back();
    return f.index >= f.tokens->size();
}

const TokenTree* ParseStream::peek(size_t n) const {
    const Frame& top = frames_.back();
    if (top.index >= top.tokens->size()) return nullptr;
    if (n == 0) return &(*top.tokens)[top.index];
    // Fast path: the next n+1 trees lie in the top frame and none is an invisible group.
    if (top.index + n < top.tokens->size()) {
        bool plain = true;
        for (size_t i = 1; i <= n; ++i)
            if (is_invisible((*top.tokens)[top.index + i])) {
                plain = false;
                break;
            }
        if (plain) return &(*top.tokens)[top.index + n];
    }
    ParseStream copy(*this);
    copy.ctx_->next_fork_id--;  // a private walk, not a fork anyone sees
    for (size_t i = 0; i < n; ++i)
        if (!copy.next()) return nullptr;
    return copy.peek();
}

const TokenTree* ParseStream::peek_raw() const {
    // The outermost invisible group entered without consuming anything inside it.
    size_t k = frames_.size() - 1;
    while (k > 0 && frames_[k].index == 0) --k;
    const Frame& f = frames_[k];
    if (f.index >= f.tokens->size()) return nullptr;
    return &(*f.tokens)[f.index];
}

bool ParseStream::peek_ident(std::string_view text) const {
    const TokenTree* t = peek();
    return t && t->is_ident(text);
}

bool ParseStream::peek_punct(char c) const {
    const TokenTree* t = peek();
    return t && t->is_punct(c);
}

bool ParseStream::peek_puncts(std::string_view text) const {
    for (size_t i = 0; i < text.size(); ++i) {
        const TokenTree* t = peek(i);
        if (!t || !t->is_punct(text[i])) return false;
        if (i + 1 < text.size() && t->spacing != token::Spacing::Joint) return false;
    }
    return !text.empty();
}

const TokenTree* ParseStream::next() {
    Frame& f = frames_.back();
    if (f.index >= f.tokens->size()) return nullptr;
    const TokenTree* t = &(*f.tokens)[f.index];
    f.index++;
    skip_empty_invisible();
    return t;
}

const TokenTree* ParseStream::next_raw() {
    size_t k = frames_.size() - 1;
    while (k > 0 && frames_[k].index == 0) --k;
    Frame& f = frames_[k];
    if (f.index >= f.tokens->size()) return nullptr;
    const TokenTree* t = &(*f.tokens)[f.index];
    frames_.resize(k + 1);
    frames_.back().index++;
    skip_empty_invisible();
    return t;
}

void ParseStream::advance_to(const ParseStream& fork) {
    frames_ = fork.frames_;
    entered_ = fork.entered_;
    if (fork.fork_id_ != fork_id_) {
        auto& v = ctx_->fork_unread;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].first != fork.fork_id_) continue;
            Error e = std::move(v[i].second);
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            record(fork_id_, std::move(e));
            break;
        }
    }
}

Span ParseStream::current_span() const {
    const TokenTree* t = peek();
    return t ? t->diagnostic_span() : end_span_;
}

Error ParseStream::error(std::string_view message) const {
    if (is_empty()) {
        std::string m = "unexpected end of input, ";
        m += message;
        return Error{std::move(m), end_span_};
    }
    return Error{std::string(message), current_span()};
}

Error ParseStream::error_no_prefix(std::string_view message) const {
    return Error{std::string(message), current_span()};
}

Result<TokenStream> ParseStream::expect_puncts(std::string_view text) {
    if (!peek_puncts(text)) {
        std::string m = "expected `";
        m += text;
        m += '`';
        return error_no_prefix(m);
    }
    TokenStream out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) out.push_back(*next());
    return out;
}

Result<TokenTree> ParseStream::expect_ident(std::string_view text) {
    if (!peek_ident(text)) {
        std::string m = "expected `";
        m += text;
        m += '`';
        return error(m);
    }
    return *next();
}

Result<ParseStream> ParseStream::enter(Delimiter d, std::string_view message) {
    const TokenTree* t = peek();
    if (!t || !t->is_group(d)) return error(message);
    next();
    ParseStream inner(t->stream, t->close, *ctx_);
    inner.record_unread_ = true;
    inner.close_char_ = d == Delimiter::Parenthesis ? ')' : d == Delimiter::Brace ? '}' : ']';
    inner.fork_id_ = fork_id_;
    entered_ = t;
    return inner;
}

Result<ParseStream> ParseStream::parens() { return enter(Delimiter::Parenthesis, "expected parentheses"); }
Result<ParseStream> ParseStream::braces() { return enter(Delimiter::Brace, "expected curly braces"); }
Result<ParseStream> ParseStream::brackets() { return enter(Delimiter::Bracket, "expected square brackets"); }

bool Lookahead::test(bool matched, std::string_view display) {
    if (!matched) expected_.emplace_back(display);
    return matched;
}

bool Lookahead::peek_ident(std::string_view word, std::string_view display) {
    return test(stream_->peek_ident(word), display);
}

bool Lookahead::peek_punct(char c, std::string_view display) {
    return test(stream_->peek_punct(c), display);
}

Error Lookahead::error() const {
    if (expected_.empty()) {
        if (stream_->is_empty()) return Error{"unexpected end of input", stream_->end_span()};
        return Error{"unexpected token", stream_->current_span()};
    }
    std::string m;
    if (expected_.size() == 1) {
        m = "expected " + expected_[0];
    } else if (expected_.size() == 2) {
        m = "expected " + expected_[0] + " or " + expected_[1];
    } else {
        m = "expected one of: ";
        for (size_t i = 0; i < expected_.size(); ++i) {
            if (i) m += ", ";
            m += expected_[i];
        }
    }
    return stream_->error(m);
}

}  // namespace ombrel::syntax
