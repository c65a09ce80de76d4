/*
 * Keeps the process-wide table of reflected types and converts object and component references to
 * and from JSON. Entries are found by name or by C++ type, with both indexes guarded by one mutex.
 * Searches for fields, operations and type names start at the type itself and climb through
 * base(). The loaders resolve references through a LoadContext and return an error message, or an
 * empty string on success.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <typeindex>

#include "platform/registration.hpp"

namespace eng {

namespace {
struct Registry {
    // This index owns the entries and by_type points into it. Holding them by unique_ptr keeps
    // their addresses fixed while the map changes, and std::less<> allows lookup by string_view.
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name;
    std::map<std::type_index, TypeInfo*> by_type;
    std::recursive_mutex mutex;
};
Registry& registry() {
    // Built on first use, so a call during another source file's static initialization finds it
    // ready.
    static Registry r;
    return r;
}

std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that cannot be demangled is returned as it came. The text is copied before the
    // malloc'd buffer is freed.
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}
}  // namespace

std::string_view to_string(ArgKind kind) {
    switch (kind) {
        case ArgKind::none: return "none";
        case ArgKind::integer: return "integer";
        case ArgKind::number: return "number";
        case ArgKind::string: return "string";
        case ArgKind::object: return "object";
    }
    // Reached only by a value outside the listed kinds.
    return "none";
}

// Defining the same C++ type again returns its existing entry. The lock covers the table, not
// later writes through the returned reference.
TypeInfo& TypeRegistry::define(const std::type_info& cpp_type, std::string name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.by_type.find(cpp_type); it != r.by_type.end()) {
        TypeInfo* info = it->second;
        // A type first seen unregistered (by add_component) gets its proper name now.
        if (info->name != name) {
            // A map key cannot be edited in place, so the node is taken out, given the new key and
            // inserted again without moving the TypeInfo it owns.
            auto node = r.by_name.extract(info->name);
            info->name = name;
            if (!node.empty()) {
                node.key() = name;
                r.by_name.insert(std::move(node));
            }
        }
        return *info;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    TypeInfo* raw = info.get();
    r.by_name[name] = std::move(info);
    r.by_type[cpp_type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.by_name.find(name);
    return it == r.by_name.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(const std::type_info& cpp_type) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.by_type.find(cpp_type);
    return it == r.by_type.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const TypeInfo*> out;
    // The map iterates in key order, so the result is sorted by name.
    for (auto& [name, info] : r.by_name) out.push_back(info.get());
    return out;
}

// The base is looked up on each call, so a base registered later is still found. Until then the
// chain ends here.
const TypeInfo* TypeInfo::base() const { return base_type ? TypeRegistry::find(*base_type) : nullptr; }

const FieldInfo* TypeInfo::find_field(std::string_view field) const {
    // The most derived type is searched first, so its field hides a base field of the same name.
    for (const TypeInfo* t = this; t; t = t->base())
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

// The result points into the type's own list. Timed calls keep that pointer, so the entry must
// stay put while they are pending.
const OperationInfo* TypeInfo::find_operation(std::string_view op) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (auto& o : t->operations)
            if (o.name == op) return &o;
    return nullptr;
}

bool TypeInfo::is_a(std::string_view type_name) const {
    // The type itself counts, so a type is always its own kind.
    for (const TypeInfo* t = this; t; t = t->base())
        if (t->name == type_name) return true;
    return false;
}

std::vector<const FieldInfo*> TypeInfo::all_fields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base()) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to base and is read backwards: for C from B from A, the
    // fields come out as A's, B's, then C's.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

std::string readable_type_name(const std::type_info& type) {
    if (const TypeInfo* info = TypeRegistry::find(type)) return info->name;
    return demangle(type.name());
}

namespace detail {

void register_type_done(TypeInfo&) {}

const TypeInfo& type_of(const std::type_info& cpp_type, const char* fallback_name) {
    // A type seen for the first time gets an entry here, so callers always receive a reference. A
    // later define with its proper name renames that same entry.
    if (const TypeInfo* info = TypeRegistry::find(cpp_type)) return *info;
    std::string name = demangle(fallback_name);
    // Types that never registered keep their C++ name, prefixed so it cannot clash.
    return TypeRegistry::define(cpp_type, TypeRegistry::find(name) ? "cpp:" + name : name);
}

std::string json_kind_name(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        // Binary and discarded values end up here.
        default: return "an unknown value";
    }
}

std::string expected(std::string_view what, const json& got) {
    return "expected " + std::string(what) + ", got " + json_kind_name(got);
}

json dump_object_ref(const GameObject* object) {
    if (!object) return nullptr;
    // This is the path in the hierarchy, not the "#id" form that load_object_ref reads.
    return object->path();
}

json dump_component_ref(const Component* component) {
    if (!component) return nullptr;
    // A component of type Motor on Arm below Root gives "Root/Arm:Motor".
    return component->game_object().path() + ":" + std::string(component->type_name());
}

void dump_component_ref(const Component* component, json& out) { out = dump_component_ref(component); }

namespace {
// Splits "#id" or "#id:Type"; returns false if the text is not a reference.
bool split_reference(const json& value, std::string& id, std::string& type) {
    if (!value.is_string()) return false;
    const auto& s = value.get_ref<const std::string&>();
    if (s.size() < 2 || s[0] != '#') return false;
    auto colon = s.find(':');
    // In "#12:Door" the colon is at 3, so the id is the 2 characters "12" and the type is "Door".
    // Without a colon the rest is the id and the type stays empty.
    id = s.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
    type = colon == std::string::npos ? "" : s.substr(colon + 1);
    // Refuses text such as "#:Door".
    return !id.empty();
}
}  // namespace

std::string load_object_ref(ObjectRef& out, const json& value, LoadContext& ctx) {
    if (value.is_null()) {
        out = {};
        return {};
    }
    std::string id, type;
    // A reference that names a component type is refused too. Malformed text leaves out unchanged,
    // while an unknown id empties it.
    if (!split_reference(value, id, type) || !type.empty())
        return expected("an object reference \"#id\"", value) + (value.is_string() ? " \"" + value.get<std::string>() + "\"" : "");
    out = ctx.object(id);
    if (!out) return "no object with id \"" + id + "\"";
    return {};
}

std::string load_component_ref(Component*& out, const json& value, LoadContext& ctx, std::string_view type_name) {
    // Cleared first, so each failure below leaves a null pointer.
    out = nullptr;
    if (value.is_null()) return {};
    std::string id, type;
    if (!split_reference(value, id, type))
        return expected("a component reference \"#id:Type\"", value);
    // A bare "#id" means the component type the caller asked for.
    if (type.empty()) type = std::string(type_name);
    // Checked separately so the message tells a missing object from a missing component.
    if (!ctx.object(id)) return "no object with id \"" + id + "\"";
    out = ctx.component(id, type);
    if (!out) return "object \"" + id + "\" has no " + type + " component";
    return {};
}

}  // namespace detail
}  // namespace eng
