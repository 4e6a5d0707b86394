// Errors are values: a parse error is a message and a span, and every fallible operation
// returns Result<T>. No exception crosses a layer or the C ABI.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "token/token.h"

namespace ombrel {

struct Error {
    std::string message;
    token::Span span;

    // `compile_error!("message")`: the identifier, `!` and a parenthesised string literal,
    // every token (the group's delimiters too) at the error's span.
    token::TokenStream to_compile_error() const;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    Error& error() & { return std::get<1>(v_); }
    const Error& error() const& { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, Error> v_;
};

// For operations that produce nothing but may fail.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace ombrel

// Propagate an error: `OMBREL_TRY(auto x, parse_thing(s));`
#define OMBREL_CONCAT_INNER(a, b) a##b
#define OMBREL_CONCAT(a, b) OMBREL_CONCAT_INNER(a, b)
#define OMBREL_TRY(decl, expr) OMBREL_TRY_IMPL(OMBREL_CONCAT(ombrel_try_, __LINE__), decl, expr)
#define OMBREL_TRY_IMPL(tmp, decl, expr)           \
    auto tmp = (expr);                             \
    if (!tmp.ok()) return std::move(tmp).error();  \
    decl = std::move(tmp).value()
