// Errors are values: a parse error is a message and a span, and every fallible operation
// returns Result<T>. No exception crosses a layer or the C ABI.
#pragma once

#include <cstdint>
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
    Result(T value) : state_(Value) { new (&value_) T(std::move(value)); }
    Result(Error error) : state_(Failed) { new (&error_) Error(std::move(error)); }
    Result(const Result& other) : state_(other.state_) {
        if (state_ == Value) new (&value_) T(other.value_);
        else if (state_ == Failed) new (&error_) Error(other.error_);
    }
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : state_(other.state_) {
        if (state_ == Value) new (&value_) T(std::move(other.value_));
        else if (state_ == Failed) new (&error_) Error(std::move(other.error_));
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
            state_ = other.state_;
            if (state_ == Value) new (&value_) T(std::move(other.value_));
            else if (state_ == Failed) new (&error_) Error(std::move(other.error_));
        }
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return state_ == Value; }
    explicit operator bool() const { return ok(); }

    T& value() & { return checked_value(); }
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

    // Moves the value out and ends it here, so that the result left behind holds nothing to
    // destroy (neither a value nor an error: only its destruction or assignment may follow).
    // Unlike value() &&, the moved-from value is dropped at once, where what the move left in
    // it is still known, rather than wherever the result goes out of scope.
    [[gnu::always_inline]] T take() && {
        T v(std::move(checked_value()));
        value_.~T();
        state_ = Taken;
        return v;
    }

    Error& error() & { return checked_error(); }
    const Error& error() const& { return const_cast<Result*>(this)->checked_error(); }
    Error&& error() && { return std::move(checked_error()); }

private:
    // Reading the wrong side is a broken invariant, reported like std::get's.
    T& checked_value() {
        if (state_ != Value) throw std::bad_variant_access();
        return value_;
    }
    Error& checked_error() {
        if (state_ != Failed) throw std::bad_variant_access();
        return error_;
    }
    void destroy() noexcept {
        if (state_ == Value) value_.~T();
        else if (state_ == Failed) error_.~Error();
    }

    union {
        T value_;
        Error error_;
    };
    // What the union holds: Taken (nothing) after take().
    enum State : uint8_t { Taken, Value, Failed } state_;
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
    decl = std::move(tmp).take()
