#pragma once
// Included by the .cpp file of each component type that registers its reflection list.
#include <nlohmann/json.hpp>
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
}  // namespace detail

namespace detail {
template <int N, class V>
std::string load_floats(V& v, const json& j, const char* what) {
    if (!j.is_array() || j.size() != N) return expected(what, j);
    for (int i = 0; i < N; ++i)
        if (!j[i].is_number()) return expected(what, j);
    for (int i = 0; i < N; ++i) v[i] = j[i].get<float>();
    return {};
}
}  // namespace detail

// The codecs of plain field types are compiled once, in the engine (field_codecs.cpp), rather
// than in every file that registers a type.
template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static json dump(bool v);
    static std::string load(bool& v, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<int> {
    static std::string kind() { return "int"; }
    static json dump(int v);
    static std::string load(int& v, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<float> {
    static std::string kind() { return "float"; }
    static json dump(float v);
    static std::string load(float& v, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static json dump(const std::string& v);
    static std::string load(std::string& v, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<vec2> {
    static std::string kind() { return "vec2"; }
    static json dump(vec2 v);
    static std::string load(vec2& v, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<vec3> {
    static std::string kind() { return "vec3"; }
    static json dump(vec3 v);
    static std::string load(vec3& v, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<Color> {
    static std::string kind() { return "color"; }
    static json dump(Color c);
    static std::string load(Color& c, const json& j, LoadContext& ctx);
};

template <>
struct FieldCodec<ObjectRef> {
    static std::string kind() { return "object"; }
    static json dump(const ObjectRef& r);
    static std::string load(ObjectRef& r, const json& j, LoadContext& ctx);
};

// A reference to a component of type T: "#id:Type" (or "#id", meaning the first T on it).
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string kind() { return "component:" + type_name(); }
    static std::string type_name() {
        return readable_type_name(typeid(T));
    }
    static json dump(const Ref<T>& r) { return detail::dump_component_ref(r.get()); }
    static std::string load(Ref<T>& r, const json& j, LoadContext& ctx) {
        Component* c = nullptr;
        auto err = detail::load_component_ref(c, j, ctx, type_name());
        if (!err.empty()) return err;
        if (c && !dynamic_cast<T*>(c)) return "the component is not a " + type_name();
        r = c ? Ref<T>(static_cast<T*>(c)) : Ref<T>();
        return {};
    }
};

// A template by name: "@name".
template <>
struct FieldCodec<TemplateRef> {
    static std::string kind() { return "template"; }
    static json dump(const TemplateRef& t);
    static std::string load(TemplateRef& t, const json& j, LoadContext& ctx);
};

// A list of objects given by hand ("#id" each) or the result of a shared tag search.
template <>
struct FieldCodec<TaggedList> {
    static std::string kind() { return "object[]"; }
    static json dump(const TaggedList& list);
    static std::string load(TaggedList& list, const json& j, LoadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string kind() { return FieldCodec<T>::kind() + "[]"; }
    static json dump(const std::vector<T>& v) {
        json out = json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::dump(e));
        return out;
    }
    static std::string load(std::vector<T>& v, const json& j, LoadContext& ctx) {
        if (!j.is_array()) return detail::expected("an array", j);
        std::vector<T> parsed(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto err = FieldCodec<T>::load(parsed[i], j[i], ctx);
            if (!err.empty()) return "/" + std::to_string(i) + ": " + err;
        }
        v = std::move(parsed);
        return {};
    }
};

namespace detail {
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
        if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
        return std::get<int>(a);
    }
};
template <>
struct OpArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::number;
    static float get(const OpArg& a) {
        if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
        return std::get<float>(a);
    }
};
template <>
struct OpArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::string;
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
    static GameObject* get(const OpArg& a) { return std::get<ObjectRef>(a).get(); }
};
}  // namespace detail

template <class T>
template <class F>
FieldInfo TypeBuilder<T>::make_field(std::string name, F T::*member, bool scene_value) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldCodec<F>::kind();
    f.scene_value = scene_value;
    f.dump = [member](const Component& c) -> json { return FieldCodec<F>::dump(static_cast<const T&>(c).*member); };
    if (scene_value)
        f.load = [member](Component& c, const json& j, LoadContext& ctx) {
            return FieldCodec<F>::load(static_cast<T&>(c).*member, j, ctx);
        };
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
    f.dump = [getter](const Component& c) -> json { return FieldCodec<Value>::dump((static_cast<const T&>(c).*getter)()); };
    info_.fields.push_back(std::move(f));
    return *this;
}

template <class T>
template <class... A>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, void (T::*fn)(A...)) {
    static_assert(sizeof...(A) <= 1, "an operation takes at most one argument");
    OperationInfo info;
    info.name = std::move(name);
    if constexpr (sizeof...(A) == 0) {
        info.arg = ArgKind::none;
        info.call = [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); };
    } else {
        using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
        info.arg = detail::OpArgTraits<Arg>::kind;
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
