// The span expression: `::ombrel::span!(...)` with the recorded parameters and the custom
// fields, or the error for a `skip` of a name that no parameter binds.
#include <string>
#include <unordered_set>

#include "expand/expand.h"
#include "expand/params.h"
#include "expand/visitors.h"
#include "quote/quote.h"

namespace ombrel::expand {

namespace {

// The parameters that custom fields stand in for: a field written `a`, `a.a` or `a.b.a`
// stands in for the parameter `a`.
std::unordered_set<std::string> fields_taking_place(const attr::Fields& fields) {
    // Only the first and last segments are compared, so `a.b` does not count and the parameter `a`
    // is still recorded beside it. The emptiness check must come before `front()` and `back()`,
    // which are undefined on an empty sequence.
    std::unordered_set<std::string> out;
    for (const attr::Fields::Element& el : fields.field_list) {
        const attr::FieldName& name = el.field.field_name;
        if (!name.is_dotted() || name.idents.empty()) continue;
        if (name.idents.front().text == name.idents.back().text) out.insert(name.idents.front().text.str());
    }
    return out;
}

}  // namespace

// Changes `args`: the value expressions of the custom fields are renamed in place. On a bad `skip`
// the returned tokens are a compile error that stands where the span expression would have been.
TokenStream gen_span(const Node& params, const Node* receiver_type, attr::InstrumentArgs& args,
                     attr::Level level, TokenStream name) {
    std::vector<ParamEntry> entries = param_entries(params, receiver_type != nullptr);

    // Every skipped name is checked against all parameters, even when `skip_all_arg` is set, and
    // the first unknown one is reported at its own position in the attribute.
    if (!args.skip_arg.empty()) {
        std::unordered_set<std::string> shown_names;
        for (const ParamEntry& e : entries) shown_names.insert(e.shown_name.text.str());
        for (const TokenTree& skip : args.skip_arg) {
            if (!shown_names.contains(skip.text.str()))
                return Error{"attempting to skip non-existent parameter", skip.span}.to_compile_error();
        }
    }

    TokenStream target = args.target();

    std::unordered_set<std::string> taken_by_fields;
    if (args.fields_arg) taken_by_fields = fields_taking_place(*args.fields_arg);

    TokenStream recorded;
    for (const ParamEntry& e : entries) {
        // Skipping everything affects the parameters alone; custom fields are still written
        // further down.
        if (args.skip_all_arg) break;
        if (args.skip_arg.contains(e.shown_name.text)) continue;
        // Without this the span would carry a parameter and the custom field replacing it under
        // the same name.
        if (taken_by_fields.contains(e.shown_name.text.str())) continue;
        TokenStream shown{e.shown_name}, bound{e.bound_name};
        // Each entry ends in its own comma, so any number of them, including none, can stand
        // before `#custom`. A parameter `n` gives `n = n,` by value and `n =
        // ::ombrel::field::debug(&n),` otherwise.
        if (e.record_type == RecordType::ByValue)
            OMBREL_TEMPLATE("#shown = #bound,").expand_into(recorded, Span::call_site(), {{"shown", shown}, {"bound", bound}});
        else
            OMBREL_TEMPLATE("#shown = ::ombrel::field::debug(&#bound),")
                .expand_into(recorded, Span::call_site(), {{"shown", shown}, {"bound", bound}});
    }

    // Field expressions are written with the names the user sees, while the generated code must
    // use the bound ones, so each shown name is mapped to its bound name. `Self` becomes the
    // receiver type when one is given. The visits have to finish before `write_tokens` prints the
    // fields.
    TokenStream custom;
    if (args.fields_arg) {
        IdentAndTypesRenamer renamer;
        if (receiver_type) renamer.type_renames.emplace_back("Self", *receiver_type);
        std::vector<IdentAndTypesRenamer::IdentRename> renames;
        renames.reserve(entries.size());
        for (const ParamEntry& e : entries) renames.emplace_back(e.shown_name, e.bound_name);
        renamer.set_ident_renames(std::move(renames));
        for (attr::Fields::Element& el : args.fields_arg->field_list)
            if (el.field.value_expr) renamer.visit(*el.field.value_expr);
        args.fields_arg->write_tokens(custom);
    }

    // The comma belongs to this piece, so leaving out the parent leaves no stray comma in the
    // macro call.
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
