// The span expression: `::ombrel::span!(...)` with the recorded parameters and the custom
// fields, or the error for a `skip` of a name that no parameter binds.
#include "expand/expand.h"
#include "expand/params.h"
#include "expand/visitors.h"
#include "quote/quote.h"

namespace ombrel::expand {

namespace {

// A custom field written `a`, `a.a` or `a.b.a` stands in for the parameter `a`.
bool field_takes_place(const attr::Fields& fields, const std::string& shown) {
    for (const attr::Fields::Element& el : fields.field_list) {
        const attr::FieldName& name = el.field.field_name;
        if (!name.is_dotted() || name.idents.empty()) continue;
        if (name.idents.front().text == name.idents.back().text && name.idents.front().text == shown)
            return true;
    }
    return false;
}

}  // namespace

TokenStream gen_span(const Node& params, const Node* receiver_type, attr::InstrumentArgs& args,
                     attr::Level level, TokenStream name) {
    std::vector<ParamEntry> entries = param_entries(params, receiver_type != nullptr);

    for (const TokenTree& skip : args.skip_arg) {
        bool found = false;
        for (const ParamEntry& e : entries) found = found || e.shown_name.text == skip.text;
        if (!found) return Error{"attempting to skip non-existent parameter", skip.span}.to_compile_error();
    }

    TokenStream target = args.target();

    TokenStream recorded;
    for (const ParamEntry& e : entries) {
        if (args.skip_all_arg) break;
        if (args.skip_arg.contains(e.shown_name.text)) continue;
        if (args.fields_arg && field_takes_place(*args.fields_arg, e.shown_name.text)) continue;
        TokenStream shown{e.shown_name}, bound{e.bound_name};
        if (e.record_type == RecordType::ByValue)
            OMBREL_TEMPLATE("#shown = #bound,").expand_into(recorded, Span::call_site(), {{"shown", shown}, {"bound", bound}});
        else
            OMBREL_TEMPLATE("#shown = ::ombrel::field::debug(&#bound),")
                .expand_into(recorded, Span::call_site(), {{"shown", shown}, {"bound", bound}});
    }

    TokenStream custom;
    if (args.fields_arg) {
        IdentAndTypesRenamer renamer;
        if (receiver_type) renamer.type_renames.emplace_back("Self", *receiver_type);
        for (const ParamEntry& e : entries) renamer.ident_renames.emplace_back(e.shown_name, e.bound_name);
        for (attr::Fields::Element& el : args.fields_arg->field_list)
            if (el.field.value_expr) renamer.visit(*el.field.value_expr);
        args.fields_arg->write_tokens(custom);
    }

    TokenStream parent;
    if (args.parent_arg) {
        TokenStream expr = syntax::print(*args.parent_arg);
        parent = OMBREL_TEMPLATE("parent: #expr,").expand(Span::call_site(), {{"expr", expr}});
    }

    TokenStream printed_level;
    level.write_tokens(printed_level);
    return OMBREL_TEMPLATE("::ombrel::span!(target: #target, #parent #level, #name, #recorded #custom)")
        .expand(Span::call_site(), {{"target", target},
                                    {"parent", parent},
                                    {"level", printed_level},
                                    {"name", name},
                                    {"recorded", recorded},
                                    {"custom", custom}});
}

}  // namespace ombrel::expand
