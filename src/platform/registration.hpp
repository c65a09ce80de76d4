#pragma once
// Included by the .cpp file of each component type that registers its reflection list. It names
// JSON only as a forward-declared type: the codecs that read and write it are compiled in the
// engine, once per field type, so a file that registers a type never instantiates the library.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "platform/reflect.hpp"
#include "platform/world.hpp"

namespace eng {

using json = nlohmann::json;

namespace detail {
std::string json_kind_name(const json& value);  // "a number", "a string", ...
std::string expected(std::string_view what, const json& got);  // "expected a number, got a string"
json dump_object_ref(const GameObject* object);
json dump_component_ref(const Component* component);
// Resolves "#id" or "#id:Type"; returns the problem or "".
std::string load_object_ref(ObjectRef& out, const json& value, LoadContext& ctx);
std::string load_component_ref(Component*& out, const json& value, LoadContext& ctx, std::string_view type_name);
void dump_component_ref(const Component* component, json& out);
}  // namespace detail

// The codecs of plain field types are compiled once, in the engine (field_codecs.cpp), rather
// than in every file that registers a type.
template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static json dump(bool v);
    static std::string load(bool& v, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<bool>;

template <>
struct FieldCodec<int> {
    static std::string kind() { return "int"; }
    static json dump(int v);
    static std::string load(int& v, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<int>;

template <>
struct FieldCodec<float> {
    static std::string kind() { return "float"; }
    static json dump(float v);
    static std::string load(float& v, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<float>;

template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static json dump(const std::string& v);
    static std::string load(std::string& v, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<std::string>;

template <>
struct FieldCodec<vec2> {
    static std::string kind() { return "vec2"; }
    static json dump(vec2 v);
    static std::string load(vec2& v, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<vec2>;

template <>
struct FieldCodec<vec3> {
    static std::string kind() { return "vec3"; }
    static json dump(vec3 v);
    static std::string load(vec3& v, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<vec3>;

template <>
struct FieldCodec<Color> {
    static std::string kind() { return "color"; }
    static json dump(Color c);
    static std::string load(Color& c, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<Color>;

template <>
struct FieldCodec<ObjectRef> {
    static std::string kind() { return "object"; }
    static json dump(const ObjectRef& r);
    static std::string load(ObjectRef& r, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<ObjectRef>;

// A reference to a component of type T: "#id:Type" (or "#id", meaning the first T on it).
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string kind() { return "component:" + type_name(); }
    static std::string type_name() {
        return readable_type_name(typeid(T));
    }
    // A template only so that no caller without the full JSON type instantiates it.
    template <class Json = json>
    static Json dump(const Ref<T>& r) {
        Json out;
        detail::dump_component_ref(r.get(), out);
        return out;
    }
    static std::string load(Ref<T>& r, const json& j, LoadContext& ctx) {
        Component* c = nullptr;
        auto err = detail::load_component_ref(c, j, ctx, type_name());
        if (!err.empty()) return err;
        if (c && !dynamic_cast<T*>(c)) return "the component is not a " + type_name();
        r = c ? Ref<T>(static_cast<T*>(c)) : Ref<T>();
        return {};
    }
};

template <class T>
struct ErasedCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void dump(const void* value, json& out) {
        detail::dump_component_ref(static_cast<const Ref<T>*>(value)->get(), out);
    }
    static std::string load(void* value, const json& in, LoadContext& ctx) {
        return FieldCodec<Ref<T>>::load(*static_cast<Ref<T>*>(value), in, ctx);
    }
};

// A template by name: "@name".
template <>
struct FieldCodec<TemplateRef> {
    static std::string kind() { return "template"; }
    static json dump(const TemplateRef& t);
    static std::string load(TemplateRef& t, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<TemplateRef>;

// A list of objects given by hand ("#id" each) or the result of a shared tag search.
template <>
struct FieldCodec<TaggedList> {
    static std::string kind() { return "object[]"; }
    static json dump(const TaggedList& list);
    static std::string load(TaggedList& list, const json& j, LoadContext& ctx);
};
extern template struct ErasedCodec<TaggedList>;

namespace detail {
// A std::vector<T> seen by the list codec without its element type.
struct ListAccess {
    std::size_t (*size)(const void* list);
    const void* (*element)(const void* list, std::size_t index);
    void (*resize)(void* list, std::size_t count);
    void* (*element_to_set)(void* list, std::size_t index);
    ErasedDump dump_element;
    ErasedLoad load_element;
};
void dump_list(const void* list, const ListAccess& access, json& out);
// Fills `parsed` (empty) element by element; "" or the first problem, "/index: problem".
std::string load_list(void* parsed, const ListAccess& access, const json& in, LoadContext& ctx);

template <class T>
const ListAccess& list_access() {
    static const ListAccess access{
        [](const void* list) { return static_cast<const std::vector<T>*>(list)->size(); },
        [](const void* list, std::size_t i) -> const void* { return &(*static_cast<const std::vector<T>*>(list))[i]; },
        [](void* list, std::size_t count) { static_cast<std::vector<T>*>(list)->resize(count); },
        [](void* list, std::size_t i) -> void* { return &(*static_cast<std::vector<T>*>(list))[i]; },
        &ErasedCodec<T>::dump,
        &ErasedCodec<T>::load};
    return access;
}
}  // namespace detail

template <class T>
struct ErasedCodec<std::vector<T>> {
    static void dump(const void* value, json& out) { detail::dump_list(value, detail::list_access<T>(), out); }
    // The field keeps its value unless every element reads.
    static std::string load(void* value, const json& in, LoadContext& ctx) {
        std::vector<T> parsed;
        auto err = detail::load_list(&parsed, detail::list_access<T>(), in, ctx);
        if (err.empty()) *static_cast<std::vector<T>*>(value) = std::move(parsed);
        return err;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string kind() { return FieldCodec<T>::kind() + "[]"; }
    // A template only so that no caller without the full JSON type instantiates it.
    template <class Json = json>
    static Json dump(const std::vector<T>& v) {
        Json out;
        ErasedCodec<std::vector<T>>::dump(&v, out);
        return out;
    }
    static std::string load(std::vector<T>& v, const json& j, LoadContext& ctx) {
        return ErasedCodec<std::vector<T>>::load(&v, j, ctx);
    }
};

namespace detail {
// Left undefined on purpose of the lookup: an operation whose parameter type has no specialisation
// below fails to compile.
template <class A>
struct OpArgTraits;
template <>
struct OpArgTraits<void> {
    static constexpr ArgKind kind = ArgKind::none;
};
template <>
struct OpArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::integer;
    static int get(const OpArg& a) {
        // A float argument is cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
        if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
        // Throws std::bad_variant_access when the argument is neither a float nor an int, an
        // absent one included.
        return std::get<int>(a);
    }
};
template <>
struct OpArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::number;
    static float get(const OpArg& a) {
        // Lets a whole number serve a float parameter; without this, std::get<float> would throw
        // for an int argument.
        if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
        return std::get<float>(a);
    }
};
template <>
struct OpArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::string;
    // Refers into the caller's OpArg, so the result is valid only as long as that argument lives.
    static const std::string& get(const OpArg& a) { return std::get<std::string>(a); }
};
template <>
struct OpArgTraits<ObjectRef> {
    static constexpr ArgKind kind = ArgKind::object;
    static const ObjectRef& get(const OpArg& a) { return std::get<ObjectRef>(a); }
};
template <>
struct OpArgTraits<GameObject*> {
    static constexpr ArgKind kind = ArgKind::object;
    // Yields null when the referenced object is empty or destroyed, so an operation taking a raw
    // pointer must expect null.
    static GameObject* get(const OpArg& a) { return std::get<ObjectRef>(a).get(); }
};
}  // namespace detail

namespace detail {
// Where a field lives in its component, for the engine's dump and load of it.
using FieldAddress = std::function<const void*(const Component&)>;
// Sets f.dump, and f.load unless `load` is null.
void bind_field_codec(FieldInfo& f, FieldAddress address, ErasedDump dump, ErasedLoad load);
void bind_derived_dump(FieldInfo& f, std::function<void(const Component&, json&)> dump);
}  // namespace detail

template <class T>
template <class F>
FieldInfo TypeBuilder<T>::make_field(std::string name, F T::*member, bool scene_value) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldCodec<F>::kind();
    f.scene_value = scene_value;
    detail::bind_field_codec(
        f, [member](const Component& c) -> const void* { return &(static_cast<const T&>(c).*member); },
        &ErasedCodec<F>::dump, scene_value ? &ErasedCodec<F>::load : nullptr);
    return f;
}

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::field(std::string name, F T::*member) {
    info_.fields.push_back(make_field(std::move(name), member, true));
    return *this;
}

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::state(std::string name, F T::*member) {
    info_.fields.push_back(make_field(std::move(name), member, false));
    return *this;
}

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::derived(std::string name, F (T::*getter)() const) {
    using Value = std::decay_t<F>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldCodec<Value>::kind();
    f.scene_value = false;
    detail::bind_derived_dump(f, [getter](const Component& c, json& out) {
        const Value value = (static_cast<const T&>(c).*getter)();
        ErasedCodec<Value>::dump(&value, out);
    });
    info_.fields.push_back(std::move(f));
    return *this;
}

// Accepts non-const member functions that return void; the argument pack A is deduced from the
// function pointer.
template <class T>
template <class... A>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, void (T::*fn)(A...)) {
    static_assert(sizeof...(A) <= 1, "an operation takes at most one argument");
    OperationInfo info;
    info.name = std::move(name);
    // The choice must be made at compile time, because taking element 0 of an empty tuple in the
    // other branch would not compile.
    if constexpr (sizeof...(A) == 0) {
        info.arg = ArgKind::none;
        info.call = [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); };
    } else {
        using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
        info.arg = detail::OpArgTraits<Arg>::kind;
        // Arg has lost its const and reference, so a `const std::string&` parameter finds the
        // std::string traits. The variant is unpacked at each call, and a mismatched argument
        // throws there, before `fn` runs.
        info.call = [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(detail::OpArgTraits<Arg>::get(a)); };
    }
    info_.operations.push_back(std::move(info));
    return *this;
}

}  // namespace eng

// Registers a component type and its reflection list, in the type's .cpp file:
//   ENG_TYPE(splash, t.op("wait", &splash::wait););
#define ENG_TYPE(T, ...)                                                     \
    static const ::eng::TypeRegistration<T> eng_type_registration_##T{#T,   \
        [](::eng::TypeBuilder<T>& t) { (void)t; __VA_ARGS__ }};

// The same for a type whose C++ name is qualified: ENG_TYPE_AS(eng::BoxCollider, BoxCollider, ...)
#define ENG_TYPE_AS(T, NAME, ...)                                              \
    static const ::eng::TypeRegistration<T> eng_type_registration_##NAME{#NAME, \
        [](::eng::TypeBuilder<T>& t) { (void)t; __VA_ARGS__ }};
