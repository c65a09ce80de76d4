#pragma once
// Reflection: each component type declares its scene-editor fields, its dumped state, its
// operations (UI handlers, timed-call targets, messages) and its scene-data rules once, in one
// list. The scene loader, the validator, the state dump and the scenario runner read that list.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/object.hpp"

namespace eng {

class Template;

// The fixed argument that a binding or a script passes to an operation.
using OpArg = std::variant<std::monostate, int, float, std::string, ObjectRef>;
enum class ArgKind { none, integer, number, string, object };
std::string_view to_string(ArgKind kind);

// Resolves the references of a scene file while its fields are set.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Each returns empty/null and the loader reports the missing target.
    virtual ObjectRef object(std::string_view id) = 0;
    virtual Component* component(std::string_view id, std::string_view type_name) = 0;
    virtual std::shared_ptr<const Template> template_named(std::string_view name) = 0;
    virtual std::shared_ptr<const void> asset(std::string_view kind, std::string_view name) = 0;
};

// Collects what a component's scene data breaks; the validator adds file and object.
class Validation {
public:
    virtual ~Validation() = default;
    virtual void fail(std::string rule) = 0;
};

struct FieldInfo {
    std::string name;
    std::string kind;        // "int", "float[]", "object", "component:Text", ...
    bool scene_value = true; // false: state set by code, dumped but never loaded
    std::function<nlohmann::json(const Component&)> dump;
    // Sets the field from JSON; returns "" or the problem ("expected a number, got a string").
    std::function<std::string(Component&, const nlohmann::json&, LoadContext&)> load;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::none;
    std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
    std::string name;
    const std::type_info* base_type = nullptr;  // resolved on use: registration order is free
    std::function<std::shared_ptr<Component>()> create;  // null for abstract types
    std::uint32_t callbacks = 0;
    // Within one start pass, components of a lower order start first; equal orders keep the
    // order in which they were queued (creation order at a scene load).
    int start_order = 0;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<std::function<void(const Component&, Validation&)>> rules;

    const TypeInfo* base() const;
    const FieldInfo* find_field(std::string_view field) const;        // own, then base's
    const OperationInfo* find_operation(std::string_view op) const;  // own, then base's
    bool is_a(std::string_view type_name) const;                      // this or a base
    std::vector<const FieldInfo*> all_fields() const;                // base's first
};

class TypeRegistry {
public:
    static TypeInfo& define(const std::type_info& cpp_type, std::string name);
    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(const std::type_info& cpp_type);
    static std::vector<const TypeInfo*> all();
};

// Field codecs: how a C++ field type reads from and writes to scene JSON. Specialised for the
// engine's value types in registration.hpp and by the headers of other component kinds.
template <class T, class = void>
struct FieldCodec;

// A field type's codec behind untyped pointers, so the reflection list stores one engine
// function per field type instead of a JSON-handling lambda per field. The engine compiles it
// for its own value types (the `extern template` lines beside their codecs); a codec defined
// where the full JSON type is visible (a test's own value type) instantiates it there.
template <class F, class = void>
struct ErasedCodec {
    static void dump(const void* value, nlohmann::json& out);
    static std::string load(void* value, const nlohmann::json& in, LoadContext& ctx);
};
// Out of the class, so not inline: an `extern template` keeps every use from instantiating them.
template <class F, class E>
void ErasedCodec<F, E>::dump(const void* value, nlohmann::json& out) {
    out = FieldCodec<F>::dump(*static_cast<const F*>(value));
}
template <class F, class E>
std::string ErasedCodec<F, E>::load(void* value, const nlohmann::json& in, LoadContext& ctx) {
    return FieldCodec<F>::load(*static_cast<F*>(value), in, ctx);
}
using ErasedDump = void (*)(const void* value, nlohmann::json& out);
using ErasedLoad = std::string (*)(void* value, const nlohmann::json& in, LoadContext& ctx);

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class B>
    TypeBuilder& base() {
        info_.base_type = &typeid(B);
        return *this;
    }

    // A scene-editor value: loaded from scene files and dumped.
    template <class F>
    TypeBuilder& field(std::string name, F T::*member);
    // State set by code: dumped, never loaded.
    template <class F>
    TypeBuilder& state(std::string name, F T::*member);
    // State worked out on demand by a const member function (a renderer's colour after any
    // set-colour): dumped, never loaded.
    template <class F>
    TypeBuilder& derived(std::string name, F (T::*getter)() const);

    template <class... A>
    TypeBuilder& op(std::string name, void (T::*fn)(A...));

    // For services that other behaviours reach from their own start: a negative order starts this
    // type before the ordinary ones of the same pass, wherever it sits in the scene.
    TypeBuilder& start_order(int order) {
        info_.start_order = order;
        return *this;
    }

    TypeBuilder& rule(std::function<void(const T&, Validation&)> check) {
        info_.rules.push_back([check = std::move(check)](const Component& c, Validation& v) {
            check(static_cast<const T&>(c), v);
        });
        return *this;
    }

private:
    template <class F>
    FieldInfo make_field(std::string name, F T::*member, bool scene_value);
    TypeInfo& info_;
};

namespace detail {
void register_type_done(TypeInfo& info);
}

// A C++ type as messages name it: its reflected name when it registered one, else its
// demangled C++ name; never the compiler's mangled form.
std::string readable_type_name(const std::type_info& type);

template <class T>
struct TypeRegistration {
    template <class Fn>
    TypeRegistration(const char* name, Fn&& describe) {
        TypeInfo& info = TypeRegistry::define(typeid(T), name);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.create = [] {
                return std::static_pointer_cast<Component>(std::allocate_shared<T>(PoolAllocator<T>{}));
            };
        info.callbacks = detail::callback_mask<T>();
        TypeBuilder<T> builder(info);
        describe(builder);
        detail::register_type_done(info);
    }
};

}  // namespace eng
