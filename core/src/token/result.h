// Errors are values: a parse error is a message and a span, and every fallible operation
// returns Result<T>. No exception crosses a layer or the C ABI.
#pragma once

#include <new>
#include <string>
#include <type_traits>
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

// A value or an error, without std::variant's visitation on every move and destruction:
// results are made, moved and dropped at every step of a parse.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : ok_(true) { new (&value_) T(std::move(value)); }
    Result(Error error) : ok_(false) { new (&error_) Error(std::move(error)); }
    Result(const Result& other) : ok_(other.ok_) {
        if (ok_) new (&value_) T(other.value_);
        else new (&error_) Error(other.error_);
    }
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(other.ok_) {
        if (ok_) new (&value_) T(std::move(other.value_));
        else new (&error_) Error(std::move(other.error_));
    }
    Result& operator=(const Result& other) {
        if (this != &other) {
            Result copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            destroy();
            ok_ = other.ok_;
            if (ok_) new (&value_) T(std::move(other.value_));
            else new (&error_) Error(std::move(other.error_));
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok(); }

    T& value() & { return checked_value(); }
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

    Error& error() & { return checked_error(); }
    const Error& error() const& { return const_cast<Result*>(this)->checked_error(); }
    Error&& error() && { return std::move(checked_error()); }

private:
    // Reading the wrong side is a broken invariant, reported like std::get's.
    T& checked_value() {
        if (!ok_) throw std::bad_variant_access();
        return value_;
    }
    Error& checked_error() {
        if (ok_) throw std::bad_variant_access();
        return error_;
    }
    void destroy() noexcept {
        if (ok_) value_.~T();
        else error_.~Error();
    }

    union {
        T value_;
        Error error_;
    };
    bool ok_;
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
