// The instrumented body: the span, its entry or the instrumented future, the causal links
// and the `err` / `ret` events around the user's block.
#include "expand/expand.h"
#include "quote/quote.h"

namespace ombrel::expand {

using attr::FormatMode;
using attr::Level;

namespace {

TokenStream print_level(const Level& level) {
    TokenStream out;
    level.write_tokens(out);
    return out;
}

// Builds the event for the error arm. The template refers to `e`, so the result is only usable
// where `e` is bound, which the `Err(e)` arms of sync_body and async_body do. Any format mode but
// Debug records the error through its Display form (`%e`).
TokenStream err_event(const attr::EventArgs& ev, const TokenStream& target) {
    TokenStream level = print_level(ev.level(Level::error()));
    if (ev.format_mode == FormatMode::Debug)
        return OMBREL_TEMPLATE("::ombrel::event!(target: #target, #level, error = ?e)")
            .expand(Span::call_site(), {{"target", target}, {"level", level}});
    return OMBREL_TEMPLATE("::ombrel::event!(target: #target, #level, error = %e)")
        .expand(Span::call_site(), {{"target", target}, {"level", level}});
}

// The mirror image of err_event: the value is `x`, bound by an `Ok(x)` arm or by `let x`, and any
// mode but Display records it with Debug (`?x`). The level handed to `ev.level` is the span's own
// instead of error.
TokenStream ret_event(const attr::EventArgs& ev, Level span_level, const TokenStream& target) {
    TokenStream level = print_level(ev.level(std::move(span_level)));
    if (ev.format_mode == FormatMode::Display)
        return OMBREL_TEMPLATE("::ombrel::event!(target: #target, #level, return = %x)")
            .expand(Span::call_site(), {{"target", target}, {"level", level}});
    return OMBREL_TEMPLATE("::ombrel::event!(target: #target, #level, return = ?x)")
        .expand(Span::call_site(), {{"target", target}, {"level", level}});
}

// Places the prologue and the user's block in one scope, so that the entered guard lives until the
// block has finished. The presence of `err` and `ret` picks one of four forms; the prologue is the
// same in all of them.
TokenStream sync_body(const TokenStream& block, Span block_span, const TokenStream& level,
                      const TokenStream& span_expr, const TokenStream& follows,
                      const std::optional<TokenStream>& err, const std::optional<TokenStream>& ret) {
    // Both locals are declared outside the `if` and assigned inside it, because a guard declared
    // inside would be dropped at its closing brace and leave the span before the user's code ran.
    // The span is declared first since Rust drops locals in reverse order, so the guard goes
    // before the span it came from. When neither level check passes, both stay unassigned and the
    // block runs without a span.
    TokenStream prologue =
        OMBREL_TEMPLATE(
            "let __ombrel_attr_span; let __ombrel_attr_guard; "
            "if ::ombrel::level_enabled!(#level) || ::ombrel::if_log_enabled!(#level, { true } else { false }) { "
            "__ombrel_attr_span = #span_expr; #follows __ombrel_attr_guard = __ombrel_attr_span.enter(); }")
            .expand(Span::call_site(), {{"level", level}, {"span_expr", span_expr}, {"follows", follows}});

    // The block runs as a closure called on the spot, so a `return` or `?` in it ends the closure
    // and not the function, and its result still reaches the match. For a block that does `return
    // Err(e)`, the Err arm emits the event and then yields `Err(e)` again.
    if (err && ret)
        return OMBREL_TEMPLATE(
                   "#prologue #[allow(clippy::redundant_closure_call)] match (move || #block)() { "
                   "#[allow(clippy::unit_arg)] Ok(x) => { #ret; Ok(x) }, Err(e) => { #err; Err(e) } }")
            .expand(block_span, {{"prologue", prologue}, {"block", block}, {"ret", *ret}, {"err", *err}});
    if (err)
        return OMBREL_TEMPLATE(
                   "#prologue #[allow(clippy::redundant_closure_call)] match (move || #block)() { "
                   "#[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { #err; Err(e) } }")
            .expand(block_span, {{"prologue", prologue}, {"block", block}, {"err", *err}});
    // With `ret` alone there is no match, so the return type need not be a Result. If it is one,
    // the whole value is recorded, `Err` included.
    if (ret)
        return OMBREL_TEMPLATE(
                   "#prologue #[allow(clippy::redundant_closure_call)] let x = (move || #block)(); #ret; x")
            .expand(block_span, {{"prologue", prologue}, {"block", block}, {"ret", *ret}});
    // With no event to emit nothing has to see the result, so the block is placed inline without a
    // closure. A `return` in it leaves the function directly, and the guard is dropped on the way
    // out.
    return OMBREL_TEMPLATE(
               "#[allow(clippy::suspicious_else_formatting)] { #prologue "
               "#[warn(clippy::suspicious_else_formatting)] #block }")
        .expand(block_span, {{"prologue", prologue}, {"block", block}});
}

// Wraps the block in a future and awaits that under the span. No guard is held here: a guard kept
// across an await would leave the span entered while the task is suspended, whereas the
// instrumented future enters it around each poll.
TokenStream async_body(const TokenStream& block, Span block_span, const TokenStream& span_expr,
                       const TokenStream& follows, const std::optional<TokenStream>& err,
                       const std::optional<TokenStream>& ret, BlockSource source) {
    // When events are wanted, the user's block becomes an inner `async move` block that is awaited
    // at once. It plays the part of the closure in sync_body: `return` and `?` end only the inner
    // future, and the outer one sees the result.
    TokenStream future;
    if (err && ret)
        future = OMBREL_TEMPLATE(
                     "async move { let __match_scrutinee = async move #block.await; "
                     "match __match_scrutinee { #[allow(clippy::unit_arg)] Ok(x) => { #ret; Ok(x) }, "
                     "Err(e) => { #err; Err(e) } } }")
                     .expand(block_span, {{"block", block}, {"ret", *ret}, {"err", *err}});
    else if (err)
        future = OMBREL_TEMPLATE(
                     "async move { match async move #block.await { #[allow(clippy::unit_arg)] Ok(x) => Ok(x), "
                     "Err(e) => { #err; Err(e) } } }")
                     .expand(block_span, {{"block", block}, {"err", *err}});
    else if (ret)
        future = OMBREL_TEMPLATE("async move { let x = async move #block.await; #ret; x }")
                     .expand(block_span, {{"block", block}, {"ret", *ret}});
    else
        future = OMBREL_TEMPLATE("async move #block").expand(block_span, {{"block", block}});

    // The body of an `async fn` runs here as an `async move` block. Clippy's
    // `async_yields_async` looks at async blocks but not at async fn bodies, so a body that
    // yields a future (an `async fn` returning `impl Future`) would be flagged only because
    // of the rewrite. The allow sits on the one statement that holds the future (no lint
    // attribute can exempt that block without its contents, so async blocks nested in the
    // body are exempt too); it is not added for a returned `async` block, which the lint
    // inspects in the user's code as well.
    TokenStream allow;
    if (source == BlockSource::FnBody)
        allow = OMBREL_TEMPLATE("#[allow(clippy::async_yields_async)]").expand(Span::call_site());
    // The future is built before the test and moved into whichever branch runs. `#follows` has to
    // precede `instrument`, which takes the span by value. A disabled span skips both and awaits
    // the plain future.
    return OMBREL_TEMPLATE(
               "let __ombrel_attr_span = #span_expr; #allow let __ombrel_instrument_future = #future; "
               "if !__ombrel_attr_span.is_disabled() { #follows "
               "::ombrel::Instrument::instrument(__ombrel_instrument_future, __ombrel_attr_span).await } "
               "else { __ombrel_instrument_future.await }")
        .expand(Span::call_site(),
                {{"span_expr", span_expr}, {"allow", allow}, {"future", future}, {"follows", follows}});
}

}  // namespace

// Prepares the pieces that both body forms share, then hands them to async_body or sync_body.
// `args` is consumed along the way, so the order of the steps below matters.
TokenStream gen_block(const TokenStream& block, Span block_span, const Node& params, bool is_async,
                      attr::InstrumentArgs args, std::string_view function_name, const Node* receiver_type,
                      BlockSource source) {
    TokenStream name;
    if (args.name_arg)
        args.name_arg->write_tokens(name);
    else
        name.push_back(quote::string_literal(function_name));

    // The level is needed three times: printed for the check in sync_body, moved into gen_span,
    // and moved into ret_event. Hence the clone, and hence the printing before `span_level` is
    // moved away.
    Level level = args.level();
    Level span_level = level.clone();

    // Stays empty without the argument, so `#follows` vanishes from the templates. Otherwise the
    // loop names `__ombrel_attr_span`, so it may only be placed after that local has been
    // assigned.
    TokenStream follows;
    if (args.follows_from_arg) {
        TokenStream expr = syntax::print(*args.follows_from_arg);
        follows = OMBREL_TEMPLATE("for cause in #expr { __ombrel_attr_span.follows_from(cause); }")
                      .expand(Span::call_site(), {{"expr", expr}});
    }

    TokenStream printed_level = print_level(span_level);
    TokenStream span_expr = gen_span(params, receiver_type, args, std::move(span_level), std::move(name));

    TokenStream target = args.target();
    std::optional<TokenStream> err, ret;
    if (std::optional<attr::EventArgs> ev = std::move(args.err_arg)) err = err_event(*ev, target);
    if (std::optional<attr::EventArgs> ev = std::move(args.ret_arg)) ret = ret_event(*ev, std::move(level), target);

    // The printed level goes to the synchronous form only; the asynchronous one creates its span
    // unconditionally and asks it whether it is disabled.
    if (is_async) return async_body(block, block_span, span_expr, follows, err, ret, source);
    return sync_body(block, block_span, printed_level, span_expr, follows, err, ret);
}

}  // namespace ombrel::expand
