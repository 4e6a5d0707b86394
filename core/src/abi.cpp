// The C ABI: decode the bridge's request, run the entry, encode the answer. Nothing thrown
// inside the core gets past this file.
#include "ombrel.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "lib.h"
#include "token/wire.h"

namespace {

// Copies the bytes into a malloc block, which the caller then owns and releases through
// ombrel_free. Empty data gives a null pointer with length 0 and keeps the status. If malloc
// fails, the requested status is dropped for OMBREL_INTERNAL_ERROR and the outputs stay null and
// 0.
int hand_over(const void* data, size_t len, int status, uint8_t** out, size_t* out_len) {
    *out = nullptr;
    *out_len = 0;
    if (len == 0) return status;
    auto* p = static_cast<uint8_t*>(std::malloc(len));
    if (p == nullptr) return OMBREL_INTERNAL_ERROR;
    std::memcpy(p, data, len);
    *out = p;
    *out_len = len;
    return status;
}

int failure(int status, const std::string& message, uint8_t** out, size_t* out_len) {
    return hand_over(message.data(), message.size(), status, out, out_len);
}

int run(const uint8_t* args, size_t args_len, const uint8_t* item, size_t item_len, uint8_t** out, size_t* out_len) {
    using namespace ombrel::token;
    auto a = wire::decode(args, args_len);
    if (!a.ok()) return failure(OMBREL_BAD_INPUT, "ombrel: the attribute arguments did not decode: " + a.error().message, out, out_len);
    auto i = wire::decode(item, item_len);
    if (!i.ok()) return failure(OMBREL_BAD_INPUT, "ombrel: the item did not decode: " + i.error().message, out, out_len);
    // The request stays untouched so that the answer can name its groups.
    wire::InputGroups groups(a.value(), i.value());
    TokenStream answer = ombrel::instrument(a.value(), i.value());
    auto bytes = wire::encode(answer, &groups);
    // The request has decoded by now, so an answer that cannot be encoded counts as an internal
    // error, not as bad input.
    if (!bytes.ok()) return failure(OMBREL_INTERNAL_ERROR, "ombrel: internal error: " + bytes.error().message, out, out_len);
    return hand_over(bytes->data(), bytes->size(), OMBREL_OK, out, out_len);
}

}  // namespace

extern "C" int ombrel_instrument(const uint8_t* args, size_t args_len, const uint8_t* item, size_t item_len,
                                 uint8_t** out, size_t* out_len) {
    // With nowhere to put a message, the status alone reports the refusal.
    if (out == nullptr || out_len == nullptr) return OMBREL_BAD_INPUT;
    *out = nullptr;
    *out_len = 0;
    try {
        return run(args, args_len, item, item_len, out, out_len);
    } catch (const std::exception& e) {
        // Building the message allocates and can itself throw, for instance when memory has run
        // out. The inner handler swallows that, and control falls through to the fixed text below.
        try {
            return failure(OMBREL_INTERNAL_ERROR, std::string("ombrel: internal error: ") + e.what(), out, out_len);
        } catch (...) {
        }
    } catch (...) {
    }
    // A static array needs no std::string. The size minus 1 leaves out the terminating NUL, which
    // messages must not contain.
    static const char kUnknown[] = "ombrel: internal error";
    return hand_over(kUnknown, sizeof kUnknown - 1, OMBREL_INTERNAL_ERROR, out, out_len);
}

extern "C" void ombrel_free(uint8_t* p, size_t len) {
    (void)len;
    std::free(p);
}
