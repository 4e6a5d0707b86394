/*
 * Walks a tree of tokens for the grammar as if groups without visible delimiters were not there,
 * with peeking, consuming, forking and error building. The position is a stack of frames: an
 * invisible group pushes a frame, its end pops it, and skip_empty_invisible restores this state
 * after a step, so that the next token is found in the top frame. Delimited groups are read
 * through a stream of their own, obtained from enter. Tokens left unread in such a stream are
 * noted in the shared ParseContext under a fork id, and advance_to carries a fork's note over to
 * the stream that adopts its position. Lookahead gathers failed alternatives into one message.
 */
#include "syntax/parse_stream.h"

#include <initializer_list>

namespace ombrel::syntax {

using token::Delimiter;

// Streams are made for every group entered and copied for every fork: keep them small and
// free of allocation (the frame stack is inline; see ParseStream::Frames).
static_assert(sizeof(ParseStream) <= 136, "ParseStream grew: forks and group entries copy it");

bool is_keyword(std::string_view word) {
    // Most identifiers are told apart by their length and first character alone.
    auto any = [&](std::initializer_list<std::string_view> ks) {
        for (std::string_view k : ks)
            if (k == word) return true;
        return false;
    };
    // A new keyword must go under its exact length and, up to five letters, its first letter, or
    // it is not found. Words such as `union`, `auto` and `macro_rules` are absent, so they count
    // as plain identifiers. An empty word falls to the default, and word[0] is not read.
    switch (word.size()) {
        case 1: return word[0] == '_';
        case 2:
            switch (word[0]) {
                case 'a': return word[1] == 's';
                case 'd': return word[1] == 'o';
                case 'f': return word[1] == 'n';
                case 'i': return word[1] == 'f' || word[1] == 'n';
                default: return false;
            }
        case 3:
            switch (word[0]) {
                case 'b': return word == "box";
                case 'd': return word == "dyn";
                case 'f': return word == "for";
                case 'l': return word == "let";
                case 'm': return word == "mod" || word == "mut";
                case 'p': return word == "pub";
                case 'r': return word == "ref";
                case 't': return word == "try";
                case 'u': return word == "use";
                default: return false;
            }
        case 4:
            switch (word[0]) {
                case 'S': return word == "Self";
                case 'e': return word == "else" || word == "enum";
                case 'i': return word == "impl";
                case 'l': return word == "loop";
                case 'm': return word == "move";
                case 'p': return word == "priv";
                case 's': return word == "self";
                case 't': return word == "true" || word == "type";
                default: return false;
            }
        case 5:
            switch (word[0]) {
                case 'a': return word == "async" || word == "await";
                case 'b': return word == "break";
                case 'c': return word == "const" || word == "crate";
                case 'f': return word == "false" || word == "final";
                case 'm': return word == "macro" || word == "match";
                case 's': return word == "super";
                case 't': return word == "trait";
                case 'w': return word == "where" || word == "while";
                case 'y': return word == "yield";
                default: return false;
            }
        case 6: return any({"become", "extern", "return", "static", "struct", "typeof", "unsafe"});
        case 7: return any({"unsized", "virtual"});
        case 8: return any({"abstract", "continue", "override"});
        default: return false;
    }
}

ParseStream::ParseStream(const TokenStream& tokens, Span end_span, ParseContext& ctx)
    : end_span_(end_span), ctx_(&ctx) {
    // The frame points into `tokens`, which must therefore outlive the stream and stay unchanged
    // while it is read.
    frames_.push_back(Frame{tokens.data(), tokens.data(), tokens.data() + tokens.size()});
    skip_empty_invisible();
}

// A copy is a fork. It does not report unread tokens, so a trial parse can be dropped silently,
// and its new id keeps notes from groups entered inside it apart until advance_to adopts them.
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
    // This must come before the assignments: the note is made from the old position, closing
    // character, fork id and context, which they overwrite.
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
    // Unlike a copy, a move keeps the fork id and takes over the duty to report. The source has to
    // give that duty up, or the same group would be reported from a stream whose frames are gone.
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
    // Notes under id 0 go straight to the context's `unread`; the others wait in `fork_unread`.
    // Either way the first note for an id wins and later ones are dropped.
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
    // For a group `(a b)` read only as far as `a`, the message asks for `)` and the span is that
    // of `b`.
    record(fork_id_, Error{std::move(msg), current_span()});
}

// Keeps the invariant: the top frame stands at a token that is no invisible group (those are
// entered, empty ones passed over), or at the end of the outermost frame.
void ParseStream::skip_empty_invisible_slow() {
    for (;;) {
        Frame& f = frames_.back();
        if (f.cur == f.end) {
            // The outermost frame is not popped, so frames_.back() stays valid even at the end of
            // input.
            if (frames_.size() == 1) return;
            frames_.pop_back();
            // The frame below stood on the group itself while its contents were read, and only now
            // steps past it. An empty group is pushed and popped in the same way, which is how it
            // gets skipped.
            frames_.back().cur++;
            continue;
        }
        const TokenTree& t = *f.cur;
        if (is_invisible(t)) {
            const TokenTree* b = t.stream.data();
            frames_.push_back(Frame{b, b, b + t.stream.size()});
            continue;
        }
        return;
    }
}

const TokenTree* ParseStream::peek_far(size_t n) const {
    const Frame& top = frames_.back();
    // By the invariant the top frame is at its end only if it is the outermost one, so nothing
    // follows. It also makes `avail` at least 1, so `avail - 1` below can't wrap.
    if (top.cur == top.end) return nullptr;
    // Fast paths: no invisible group among the trees after the next one, up to the n-th
    // (which lies in the top frame), or up to the end of a stream that has no frame below.
    auto avail = static_cast<size_t>(top.end - top.cur);
    size_t last = n < avail ? n : avail - 1;
    bool plain = true;
    // Index 0 needs no test, since the invariant rules out an invisible group there. With 3 trees
    // left and n = 5, `last` is 2 and the loop looks at indices 1 and 2.
    for (size_t i = 1; i <= last; ++i)
        if (is_invisible(top.cur[i])) {
            plain = false;
            break;
        }
    if (plain) {
        if (n < avail) return top.cur + n;
        // With frames below, the n-th tree may lie in one of them after the top frame runs out, so
        // the answer needs the slow walk.
        if (frames_.size() == 1) return nullptr;
    }
    ParseStream copy(*this);
    copy.ctx_->next_fork_id--;  // a private walk, not a fork anyone sees
    for (size_t i = 0; i < n; ++i)
        if (!copy.next()) return nullptr;
    return copy.peek();
}

const TokenTree* ParseStream::peek_raw_nested() const {
    // The outermost invisible group entered without consuming anything inside it.
    size_t k = frames_.size() - 1;
    while (k > 0 && frames_[k].cur == frames_[k].begin) --k;
    // The frame found stands on the group that was entered, so that group is returned whole. Once
    // a tree inside has been consumed, the search stops at the inner frame and returns its next
    // tree instead.
    const Frame& f = frames_[k];
    if (f.cur == f.end) return nullptr;
    return f.cur;
}

bool ParseStream::peek_puncts_rest(std::string_view text) const {
    const Frame& top = frames_.back();
    // Fast path: all the characters would stand in the top frame (a mismatch there decides
    // unless an invisible group comes first).
    size_t avail = static_cast<size_t>(top.end - top.cur);
    for (size_t i = 0; i < text.size(); ++i) {
        // Running out of the top frame, or meeting an invisible group, decides nothing: the next
        // character may stand in another frame. The second loop then starts over from the first
        // character, with peek crossing the frames.
        if (i >= avail) break;
        const TokenTree& t = top.cur[i];
        if (is_invisible(t)) break;
        if (!t.is_punct(text[i])) return false;
        // Spacing is tested between the characters but not after the last one, so `..` also
        // matches at the start of `..=`.
        if (i + 1 == text.size()) return true;
        if (t.spacing != token::Spacing::Joint) return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const TokenTree* t = peek(i);
        if (!t || !t->is_punct(text[i])) return false;
        if (i + 1 < text.size() && t->spacing != token::Spacing::Joint) return false;
    }
    return true;
}

const TokenTree* ParseStream::next_raw() {
    // Finds the same frame as peek_raw_nested, so the two agree on the next raw tree.
    size_t k = frames_.size() - 1;
    while (k > 0 && frames_[k].cur == frames_[k].begin) --k;
    Frame& f = frames_[k];
    if (f.cur == f.end) return nullptr;
    const TokenTree* t = f.cur;
    // Dropping the frames above k undoes the entry into the group, and the step after it passes
    // the group as a single tree.
    frames_.shrink_to(k + 1);
    frames_.back().cur++;
    skip_empty_invisible();
    return t;
}

// Commits a trial parse by taking over the fork's position. The fork should come from this stream,
// as its frames replace the ones here.
void ParseStream::advance_to(const ParseStream& fork) {
    frames_ = fork.frames_;
    entered_ = fork.entered_;
    if (fork.fork_id_ != fork_id_) {
        auto& v = ctx_->fork_unread;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].first != fork.fork_id_) continue;
            // The note is moved out and erased before record runs, because record may append to
            // this same vector when fork_id_ is not 0. An id has at most one note, so the search
            // can stop here.
            Error e = std::move(v[i].second);
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            record(fork_id_, std::move(e));
            break;
        }
    }
}

Span ParseStream::current_span() const {
    const TokenTree* t = peek();
    // At the end of a group, end_span_ is the span of its closing delimiter, so the error points
    // there.
    return t ? t->diagnostic_span() : end_span_;
}

Error ParseStream::error(std::string_view message) const {
    // At the end of input, "expected identifier" becomes "unexpected end of input, expected
    // identifier". error_no_prefix leaves the text as given.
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

namespace {
std::string expected_quoted(std::string_view text) {
    std::string m = "expected `";
    m += text;
    m += '`';
    return m;
}
}  // namespace

// At the end of input a missing `;` reads "expected `;`", while a missing keyword also gets the
// end-of-input prefix from error.
Error ParseStream::missing_puncts(std::string_view text) const { return error_no_prefix(expected_quoted(text)); }
Error ParseStream::missing_keyword(std::string_view text) const { return error(expected_quoted(text)); }

Result<TokenStream> ParseStream::expect_puncts(std::string_view text) {
    // The whole text is checked before anything is consumed, so a failure leaves the position as
    // it was. On success there is one tree for each character.
    if (!peek_puncts(text)) return missing_puncts(text);
    TokenStream out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) out.push_back(*next());
    return out;
}

Result<TokenTree> ParseStream::expect_ident(std::string_view text) {
    if (!peek_ident(text)) return missing_keyword(text);
    return *next();
}

// Opens the contents of a group. It shares the outer stream's fork id instead of taking a new one,
// so tokens left unread inside count against the stream the group was entered from.
ParseStream::ParseStream(GroupTag, const TokenTree& group, Delimiter d, const ParseStream& outer)
    : end_span_(group.close),
      ctx_(outer.ctx_),
      record_unread_(true),
      close_char_(d == Delimiter::Parenthesis ? ')' : d == Delimiter::Brace ? '}' : ']'),
      fork_id_(outer.fork_id_) {
    const TokenTree* b = group.stream.data();
    frames_.push_back(Frame{b, b, b + group.stream.size()});
    skip_empty_invisible();
}

Error ParseStream::missing_group(Delimiter d) const {
    return error(d == Delimiter::Parenthesis ? "expected parentheses"
                 : d == Delimiter::Brace     ? "expected curly braces"
                                             : "expected square brackets");
}

Result<ParseStream> ParseStream::enter(Delimiter d) {
    if (!peek_group(d)) return missing_group(d);
    return enter_group(d);
}

Result<ParseStream> ParseStream::parens() { return enter(Delimiter::Parenthesis); }
Result<ParseStream> ParseStream::braces() { return enter(Delimiter::Brace); }
Result<ParseStream> ParseStream::brackets() { return enter(Delimiter::Bracket); }

bool Lookahead::test(bool matched, std::string_view display) {
    // Only failed tests are kept, so after a chain of them `expected_` lists the alternatives
    // tried, in order.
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
    // With nothing tried, the error is built directly: going through stream_->error would put the
    // end-of-input prefix before a text that says the same.
    if (expected_.empty()) {
        if (stream_->is_empty()) return Error{"unexpected end of input", stream_->end_span()};
        return Error{"unexpected token", stream_->current_span()};
    }
    // One alternative gives "expected a", two give "expected a or b", three give "expected one of:
    // a, b, c".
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
