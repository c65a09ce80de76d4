/*
 * Loads, saves and runs the bindings that widgets trigger. A binding either switches an object
 * active or inactive, or calls a named operation on a component with at most one argument. Loading
 * resolves the references and checks the operation and its argument, so running only has to find
 * out whether the target still exists. Load errors are returned as text that starts with the path
 * of the offending key, while problems during a run are logged.
 */
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace eng {

namespace {
// Converts the JSON to the kind the operation declares and stores it in out. The result is empty
// on success, otherwise a phrase that load() puts after the component type and operation name,
// hence wordings such as "takes a string, got ...".
std::string arg_problem(ArgKind wanted, const json& j, LoadContext& ctx, OpArg& out) {
    switch (wanted) {
        case ArgKind::none:
            if (!j.is_null()) return "takes no argument, got " + detail::json_kind_name(j);
            out = std::monostate{};
            return {};
        case ArgKind::integer:
            // Goes by the JSON type, so 2.0 is refused here although it is a whole number; the
            // number kind below takes both 2 and 2.5.
            if (!j.is_number_integer()) return "takes an integer, got " + detail::json_kind_name(j);
            if (j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX) return "integer out of the 32-bit range";
            out = j.get<int>();
            return {};
        case ArgKind::number:
            if (!j.is_number()) return "takes a number, got " + detail::json_kind_name(j);
            out = j.get<float>();
            return {};
        case ArgKind::string:
            if (!j.is_string()) return "takes a string, got " + detail::json_kind_name(j);
            out = j.get<std::string>();
            return {};
        case ArgKind::object: {
            // A missing argument arrives as null too, so this also catches an object operation
            // written without "arg".
            if (j.is_null()) return "takes an object \"#id\", got null";
            ObjectRef ref;
            auto err = detail::load_object_ref(ref, j, ctx);
            if (!err.empty()) return "takes an object: " + err;
            out = ref;
            return {};
        }
    }
    return "has an unknown argument kind";
}

json dump_arg(const OpArg& arg) {
    if (auto* i = std::get_if<int>(&arg)) return *i;
    if (auto* f = std::get_if<float>(&arg)) return *f;
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    if (auto* o = std::get_if<ObjectRef>(&arg)) return detail::dump_object_ref(o->get());
    return nullptr;
}
}  // namespace

json FieldCodec<UiBinding>::dump(const UiBinding& b) {
    // Has to be tested first: load() leaves operation unset for the switching form, and the lines
    // below dereference it.
    if (b.switches_object())
        return {{"set_active", detail::dump_object_ref(b.set_active_target.get())}, {"value", b.set_active_value}};
    json out{{"target", detail::dump_component_ref(b.target.get())}, {"op", b.operation->name}};
    // Leaving out the key for an argument-less operation loads back the same, since load() reads a
    // missing "arg" as null.
    if (!std::holds_alternative<std::monostate>(b.arg)) out["arg"] = dump_arg(b.arg);
    return out;
}

std::string FieldCodec<UiBinding>::load(UiBinding& b, const json& j, LoadContext& ctx) {
    if (!j.is_object()) return detail::expected("a binding {\"target\", \"op\", \"arg\"} or {\"set_active\", \"value\"}", j);
    // Filled on the side and moved into b only at the end, so a failed load leaves b as it was.
    UiBinding parsed;
    // The presence of "set_active" alone picks the form, so a "target" or "op" beside it is
    // reported as an unknown key.
    if (j.contains("set_active")) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "set_active" && it.key() != "value") return "/" + it.key() + ": unknown key \"" + it.key() + "\"";
        auto err = detail::load_object_ref(parsed.set_active_target, j["set_active"], ctx);
        if (!err.empty()) return "/set_active: " + err;
        // A null reference that got through load_object_ref without an error is refused here,
        // because a switch needs an object.
        if (!parsed.set_active_target) return "/set_active: expected an object reference \"#id\", got null";
        auto value = j.find("value");
        if (value == j.end() || !value->is_boolean())
            return "/value: " + (value == j.end() ? std::string("missing: true or false") : detail::expected("a boolean", *value));
        parsed.set_active_value = value->get<bool>();
        b = std::move(parsed);
        return {};
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "op" && it.key() != "arg")
            return "/" + it.key() + ": unknown key \"" + it.key() + "\"";
    auto target = j.find("target");
    if (target == j.end()) return "a binding needs \"target\" and \"op\", or \"set_active\" and \"value\"";
    // Demanding a colon turns away null and a plain "#id" before the reference is resolved; the
    // code below relies on having a component.
    if (!target->is_string() || target->get_ref<const std::string&>().find(':') == std::string::npos)
        return "/target: " + detail::expected("a component reference \"#id:Type\"", *target);
    Component* component = nullptr;
    auto err = detail::load_component_ref(component, *target, ctx, "");
    if (!err.empty()) return "/target: " + err;
    auto op = j.find("op");
    if (op == j.end() || !op->is_string())
        return "/op: " + (op == j.end() ? std::string("missing: the name of an operation") : detail::expected("a string", *op));
    const auto& op_name = op->get_ref<const std::string&>();
    // The lookup goes by the component's own type. The binding keeps this pointer, not the name,
    // so the operation's entry must outlive the binding.
    const OperationInfo* info = component->type().find_operation(op_name);
    if (!info) return fmt::format("/op: {} has no operation \"{}\"", component->type_name(), op_name);
    auto arg = j.find("arg");
    // Null satisfies only operations that take no argument, so "arg" may be left out for those and
    // for no others.
    err = arg_problem(info->arg, arg == j.end() ? json(nullptr) : *arg, ctx, parsed.arg);
    if (!err.empty()) return fmt::format("/arg: {}.{} {}", component->type_name(), op_name, err);
    parsed.target = Ref<Component>(component);
    parsed.operation = info;
    b = std::move(parsed);
    return {};
}

// A target can be destroyed after loading, so both forms look it up again on each run and log an
// error if it is gone.
void UiBinding::run() const {
    if (switches_object()) {
        if (GameObject* o = set_active_target.get())
            o->set_active(set_active_value);
        else
            Log::error("a UI binding switches an object that no longer exists");
        return;
    }
    Component* c = target.get();
    if (!c) {
        Log::error(fmt::format("a UI binding calls {} on a component that no longer exists", operation->name));
        return;
    }
    // A std::exception from one operation is logged and goes no further, so run_bindings() carries
    // on with the remaining bindings.
    try {
        operation->call(*c, arg);
    } catch (const std::exception& e) {
        Log::error(fmt::format("exception in {}.{} on \"{}\": {}", c->type_name(), operation->name,
                               c->game_object().path(), e.what()));
    }
}

void run_bindings(const UiBindings& bindings) {
    // A handler may change the list (a panel switching its own widgets), so run a copy.
    UiBindings copy = bindings;
    for (const UiBinding& b : copy) b.run();
}

template struct ErasedCodec<UiBinding>;

}  // namespace eng
