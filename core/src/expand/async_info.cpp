// Recognition and rewriting of functions that return a hand-built future: an async block,
// boxed or not, or a boxed call of an async fn declared among the body's statements (the
// shape other attribute macros give asynchronous trait methods).
#include "expand/async_info.h"

#include <string>
#include <utility>
#include <vector>

#include "expand/expand.h"
#include "quote/quote.h"
#include "syntax/views.h"

namespace ombrel::expand {

using syntax::Node;
using syntax::NodeKind;
using token::Delimiter;
using token::Span;
using token::TokenStream;
using token::TokenTree;

namespace {

// The item a StmtItem declares.
const Node* stmt_item_inner(const Node& stmt) {
    for (const Node& c : stmt.children)
        if (!c.is_token()) return &c;
    return nullptr;
}

bool fn_is_async(const Node& item_fn) {
    syntax::FnView fv = syntax::fn_view(item_fn);
    return fv.sig != nullptr && syntax::sig_view(*fv.sig).async_kw != nullptr;
}

// The function's name as the identifier token displays itself (`r#` kept).
std::string fn_name(const Node& item_fn) {
    syntax::FnView fv = syntax::fn_view(item_fn);
    if (fv.sig == nullptr) return {};
    const Node* ident = syntax::sig_view(*fv.sig).ident;
    return ident != nullptr ? ident->tok().text.str() : std::string{};
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The callee path of a call whose callee is a path expression, else nullptr.
const Node* call_path_callee(const Node& expr) {
    if (!expr.is(NodeKind::ExprCall)) return nullptr;
    const Node* callee = syntax::expr_call_callee(expr);
    return callee != nullptr && callee->is(NodeKind::ExprPath) ? callee : nullptr;
}

// The type of the inner function's `_self` parameter, one reference looked through, when it
// is a path type.
std::optional<Node> receiver_type_of(const Node& inner_fn) {
    syntax::FnView fv = syntax::fn_view(inner_fn);
    if (fv.sig == nullptr) return std::nullopt;
    for (const Node* param : syntax::sig_params(*fv.sig)) {
        if (!param->is(NodeKind::TypedParam)) continue;
        const Node* pat = syntax::param_pat(*param);
        if (pat == nullptr || !pat->is(NodeKind::PatIdent)) continue;
        const Node* name = syntax::pat_ident_name(*pat);
        if (name == nullptr || !name->is_ident("_self")) continue;
        const Node* ty = syntax::param_type(*param);
        if (ty == nullptr) continue;
        if (ty->is(NodeKind::TypeRef)) ty = syntax::type_ref_inner(*ty);
        if (ty != nullptr && ty->is(NodeKind::TypePath)) return *ty;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AsyncInfo> AsyncInfo::from_fn(const Node& item_fn) {
    syntax::FnView fv = syntax::fn_view(item_fn);
    if (fv.sig == nullptr || fv.block == nullptr) return std::nullopt;
    if (syntax::sig_view(*fv.sig).async_kw != nullptr) return std::nullopt;

    std::vector<const Node*> stmts = syntax::block_stmts(*fv.block);

    // The async fns declared among the body's own statements: (statement, item).
    std::vector<std::pair<const Node*, const Node*>> inner_fns;
    for (const Node* stmt : stmts) {
        if (!stmt->is(NodeKind::StmtItem)) continue;
        const Node* item = stmt_item_inner(*stmt);
        if (item != nullptr && item->is(NodeKind::ItemFn) && fn_is_async(*item))
            inner_fns.emplace_back(stmt, item);
    }

    // The last expression statement; later statements of other kinds (`let`, items, macro
    // statements) are passed over. So is a stray `;`: it can only follow a statement that
    // already ends the value of the body, so `async {};;` means what `async {};` means.
    const Node* last = nullptr;
    for (auto it = stmts.rbegin(); it != stmts.rend(); ++it) {
        if ((*it)->is(NodeKind::StmtExpr)) {
            last = *it;
            break;
        }
    }
    if (last == nullptr) return std::nullopt;
    const Node* expr = syntax::stmt_expr(*last);
    if (expr == nullptr) return std::nullopt;

    AsyncInfo info;
    info.outer_function = &item_fn;
    info.replaced_statement = last;

    if (expr->is(NodeKind::ExprAsync)) {
        info.async_shape = AsyncShape{AsyncShape::Kind::AsyncBlock, nullptr, expr, false};
        return info;
    }

    const Node* callee = call_path_callee(*expr);
    if (callee == nullptr || !ends_with(syntax::path_to_string(*callee), "Box::pin"))
        return std::nullopt;
    std::vector<const Node*> args = syntax::expr_call_args(*expr);
    if (args.empty()) return std::nullopt;
    const Node* first = args.front();

    if (first->is(NodeKind::ExprAsync)) {
        info.async_shape = AsyncShape{AsyncShape::Kind::AsyncBlock, nullptr, first, true};
        return info;
    }

    const Node* inner_callee = call_path_callee(*first);
    if (inner_callee == nullptr) return std::nullopt;
    std::string name = syntax::path_to_string(*inner_callee);
    for (const auto& [stmt, item] : inner_fns) {
        if (fn_name(*item) != name) continue;
        info.replaced_statement = stmt;
        info.async_shape = AsyncShape{AsyncShape::Kind::InnerFunction, item, nullptr, false};
        info.receiver_type = receiver_type_of(*item);
        return info;
    }
    return std::nullopt;
}

TokenStream AsyncInfo::gen_async(attr::InstrumentArgs args, std::string_view function_name) && {
    TokenStream out;
    if (outer_function == nullptr) return out;
    syntax::FnView fv = syntax::fn_view(*outer_function);
    if (fv.sig == nullptr || fv.block == nullptr) return out;

    std::vector<const Node*> stmts = syntax::block_stmts(*fv.block);

    // One printed entry per statement.
    std::vector<TokenStream> printed;
    printed.reserve(stmts.size());
    for (const Node* stmt : stmts) printed.push_back(syntax::print(*stmt));

    // The first statement equal to the recognised one is the one rewritten.
    size_t index = stmts.size();
    if (replaced_statement != nullptr) {
        for (size_t i = 0; i < stmts.size(); ++i) {
            if (syntax::structurally_equal(*stmts[i], *replaced_statement)) {
                index = i;
                break;
            }
        }
    }

    // Warning items for unrecognised arguments. The inner-function shape gets them from
    // gen_function inside the inner function; the async-block shape rebuilds the outer
    // function itself, so it puts them at the start of the new body, where gen_function
    // would have. Nothing is added when every argument was recognised.
    TokenStream warnings;

    if (index < stmts.size()) {
        const Node& target = *stmts[index];
        if (async_shape.kind == AsyncShape::Kind::InnerFunction &&
            async_shape.inner_function != nullptr) {
            MaybeItemFn inner = MaybeItemFn::from(*async_shape.inner_function);
            printed[index] = gen_function(inner.as_ref(), std::move(args), function_name,
                                          receiver_type ? &*receiver_type : nullptr);
        } else if (async_shape.kind == AsyncShape::Kind::AsyncBlock &&
                   async_shape.async_block != nullptr) {
            const Node& async_expr = *async_shape.async_block;
            const Node* block = syntax::expr_async_block(async_expr);
            const Node* params = syntax::sig_view(*fv.sig).params;
            if (block != nullptr && params != nullptr) {
                if (!args.unrecognized_inputs.empty()) warnings = args.warnings();
                const Node& braces = syntax::block_group(*block);
                TokenStream body = gen_block(syntax::print(*block), braces.tok().span, *params,
                                             /*is_async=*/true, std::move(args), function_name,
                                             nullptr);

                // The block's own attributes, as written, in front of `async move`.
                TokenStream future;
                for (const Node* attr : syntax::expr_attrs(async_expr)) syntax::print(*attr, future);
                future.push_back(TokenTree::ident("async"));
                future.push_back(TokenTree::ident("move"));
                future.push_back(TokenTree::group(Delimiter::Brace, std::move(body)));

                TokenStream entry;
                if (async_shape.boxed_pin) {
                    // Attributes written on the `Box::pin(...)` call itself (a `cfg` or a
                    // lint level on the returned expression) stay in front of it.
                    if (const Node* call = syntax::stmt_expr(target))
                        for (const Node* attr : syntax::expr_attrs(*call)) syntax::print(*attr, entry);
                    token::append(entry, quote::tokens("::std::boxed::Box::pin"));
                    entry.push_back(TokenTree::group(Delimiter::Parenthesis, std::move(future)));
                } else {
                    entry = std::move(future);
                }
                // A statement written with `;` keeps it, so it means what the user wrote.
                if (syntax::stmt_has_semi(target)) entry.push_back(target.children.back().tok());
                printed[index] = std::move(entry);
            }
        }
    }

    for (const Node* attr : fv.attrs) syntax::print(*attr, out);
    if (fv.vis != nullptr) syntax::print(*fv.vis, out);
    syntax::print(*fv.sig, out);

    TokenStream body;
    for (const Node* attr : syntax::block_inner_attrs(*fv.block)) syntax::print(*attr, body);
    token::append(body, std::move(warnings));
    for (TokenStream& entry : printed) token::append(body, std::move(entry));
    out.push_back(TokenTree::group(Delimiter::Brace, std::move(body)));
    return out;
}

}  // namespace ombrel::expand
