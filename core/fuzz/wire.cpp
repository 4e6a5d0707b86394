// Fuzzing the C ABI with raw request bytes, as a bridge gone wrong (or a bug in it) could send
// them. The input is a 2-byte little-endian length n, then n bytes of the arguments buffer
// (fewer when the input ends first), then the item buffer.
//
//   fuzz_wire -dict=core/fuzz/wire.dict -max_total_time=60 NEW_DIR core/fuzz/seeds/wire
//
// What every call must satisfy:
//   - the status is one of OMBREL_OK, OMBREL_BAD_INPUT, OMBREL_INTERNAL_ERROR, and
//     OMBREL_BAD_INPUT exactly when one of the buffers does not decode;
//   - OMBREL_INTERNAL_ERROR never happens for requests that decode: it would be an exception
//     or an answer the bridge cannot rebuild;
//   - a failure carries a UTF-8 message without NUL; an answer is a well-formed buffer whose
//     input-group references name groups of the request and whose spans are ones the request
//     carried (or the call site);
//   - *out is NULL when *out_len is 0, and is released with ombrel_free (LeakSanitizer sees
//     any buffer the core forgets to hand over or hands over twice).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ombrel.h"
#include "token/text.h"
#include "token/wire.h"

using namespace ombrel;

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz_wire: %s\n%s\n", what, detail.c_str());
    std::abort();
}

struct Request {
    std::unordered_set<uint32_t> spans{0};
    uint32_t groups = 0;
};

void index(const token::TokenStream& s, Request& r) {
    for (const auto& t : s) {
        r.spans.insert(t.span.id);
        if (t.is_group()) {
            ++r.groups;
            r.spans.insert(t.open.id);
            r.spans.insert(t.close.id);
            index(t.stream, r);
        }
    }
}

// A reader of answers: like the decoder, plus input-group references checked against the
// request.
class AnswerReader {
public:
    AnswerReader(const uint8_t* p, size_t n, const Request& req) : p_(p), n_(n), req_(req) {}

    void check() {
        if (n_ < 4 || std::memcmp(p_, "OMB1", 4) != 0) broken("answer lacks the header");
        pos_ = 4;
        stream(0);
        if (pos_ != n_) broken("answer has trailing bytes");
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    const Request& req_;

    uint8_t u8() {
        if (pos_ >= n_) broken("answer truncated");
        return p_[pos_++];
    }
    uint32_t u32() {
        if (n_ - pos_ < 4) broken("answer truncated");
        uint32_t v = uint32_t(p_[pos_]) | uint32_t(p_[pos_ + 1]) << 8 | uint32_t(p_[pos_ + 2]) << 16 |
                     uint32_t(p_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    void span() {
        uint32_t s = u32();
        if (!req_.spans.count(s)) broken("answer carries a span the request did not", std::to_string(s));
    }
    std::string_view text() {
        uint32_t len = u32();
        if (n_ - pos_ < len) broken("answer text runs past the end");
        std::string_view t(reinterpret_cast<const char*>(p_ + pos_), len);
        pos_ += len;
        if (t.empty() || !token::text::is_valid_utf8(t)) broken("answer text empty or not UTF-8");
        return t;
    }
    // A reference to a group of the request, by its pre-order index.
    void input_group() {
        uint32_t k = u32();
        if (k >= req_.groups)
            broken("answer names an input group the request lacks",
                   std::to_string(k) + " of " + std::to_string(req_.groups));
    }
    void stream(size_t depth) {
        if (depth > token::wire::kMaxNesting) broken("answer nests too deeply");
        uint32_t count = u32();
        for (uint32_t i = 0; i < count; ++i) {
            switch (uint8_t tag = u8()) {
                case token::wire::kIdent:
                case token::wire::kLiteral:
                    span();
                    (void)text();
                    break;
                case token::wire::kPunct: {
                    span();
                    uint8_t ch = u8();
                    if (ch == 0 || std::strchr("=<>!~+-*/%^&|@.,;:#$?'", ch) == nullptr)
                        broken("answer punctuation invalid", std::to_string(ch));
                    if (u8() > 1) broken("answer spacing invalid");
                    break;
                }
                case token::wire::kGroup:
                    if (u8() > 3) broken("answer delimiter invalid");
                    span();
                    span();
                    span();
                    stream(depth + 1);
                    break;
                case token::wire::kInputGroup:
                    input_group();
                    break;
                case token::wire::kInputContents:
                    if (u8() > 3) broken("answer delimiter invalid");
                    span();
                    span();
                    span();
                    input_group();
                    break;
                default:
                    broken("answer tag invalid", std::to_string(tag));
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t n = size_t(data[0]) | size_t(data[1]) << 8;
    const uint8_t* args = data + 2;
    size_t args_len = n < size - 2 ? n : size - 2;
    const uint8_t* item = args + args_len;
    size_t item_len = size - 2 - args_len;

    // Separate heap copies, so that ASan sees any read past either buffer.
    auto* a = static_cast<uint8_t*>(std::malloc(args_len ? args_len : 1));
    auto* b = static_cast<uint8_t*>(std::malloc(item_len ? item_len : 1));
    if (args_len) std::memcpy(a, args, args_len);
    if (item_len) std::memcpy(b, item, item_len);

    uint8_t* out = reinterpret_cast<uint8_t*>(uintptr_t{1});
    size_t out_len = 12345;
    int status = ombrel_instrument(a, args_len, b, item_len, &out, &out_len);

    auto da = token::wire::decode(a, args_len);
    auto db = token::wire::decode(b, item_len);
    bool decodes = da.ok() && db.ok();

    if (out_len == 0 && out != nullptr) broken("empty answer with a non-null pointer");
    if (out_len != 0 && out == nullptr) broken("null answer with a length");
    switch (status) {
        case OMBREL_OK: {
            if (!decodes) broken("OMBREL_OK for a request that does not decode");
            Request req;
            index(da.value(), req);
            index(db.value(), req);
            AnswerReader(out, out_len, req).check();
            break;
        }
        case OMBREL_BAD_INPUT:
        case OMBREL_INTERNAL_ERROR: {
            std::string_view msg(reinterpret_cast<const char*>(out), out_len);
            if (msg.empty()) broken("failure without a message");
            if (msg.find('\0') != std::string_view::npos || !token::text::is_valid_utf8(msg))
                broken("failure message holds NUL or is not UTF-8");
            if (status == OMBREL_BAD_INPUT && decodes) broken("OMBREL_BAD_INPUT for a request that decodes", std::string(msg));
            if (status == OMBREL_INTERNAL_ERROR) broken("internal error", std::string(msg));
            break;
        }
        default:
            broken("unknown status", std::to_string(status));
    }
    ombrel_free(out, out_len);

    // The ABI refuses null result pointers instead of writing through them.
    if (ombrel_instrument(a, args_len, b, item_len, nullptr, &out_len) != OMBREL_BAD_INPUT)
        broken("a null `out` is not refused");

    std::free(a);
    std::free(b);
    return 0;
}
