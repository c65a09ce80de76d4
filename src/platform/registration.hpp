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

template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static json dump(bool v) { return v; }
    static std::string load(bool& v, const json& j, LoadContext&) {
        if (!j.is_boolean()) return detail::expected("a boolean", j);
        v = j.get<bool>();
        return {};
    }
};

template <>
struct FieldCodec<int> {
    static std::string kind() { return "int"; }
    static json dump(int v) { return v; }
    static std::string load(int& v, const json& j, LoadContext&) {
        if (!j.is_number_integer()) return detail::expected("an integer", j);
        // Above the signed 64-bit range a read as long long would wrap round to a small number.
        if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
            return "integer out of the 32-bit range";
        auto wide = j.get<long long>();
        if (wide < INT32_MIN || wide > INT32_MAX) return "integer out of the 32-bit range";
        v = static_cast<int>(wide);
        return {};
    }
};

template <>
struct FieldCodec<float> {
    static std::string kind() { return "float"; }
    static json dump(float v) { return v; }
    static std::string load(float& v, const json& j, LoadContext&) {
        if (!j.is_number()) return detail::expected("a number", j);
        v = j.get<float>();
        return {};
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static json dump(const std::string& v) { return v; }
    static std::string load(std::string& v, const json& j, LoadContext&) {
        if (!j.is_string()) return detail::expected("a string", j);
        v = j.get<std::string>();
        return {};
    }
};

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

template <>
struct FieldCodec<vec2> {
    static std::string kind() { return "vec2"; }
    static json dump(vec2 v) { return json::array({v.x, v.y}); }
    static std::string load(vec2& v, const json& j, LoadContext&) {
        return detail::load_floats<2>(v, j, "an array of 2 numbers");
    }
};

template <>
struct FieldCodec<vec3> {
    static std::string kind() { return "vec3"; }
    static json dump(vec3 v) { return json::array({v.x, v.y, v.z}); }
    static std::string load(vec3& v, const json& j, LoadContext&) {
        return detail::load_floats<3>(v, j, "an array of 3 numbers");
    }
};

template <>
struct FieldCodec<Color> {
    static std::string kind() { return "color"; }
    static json dump(Color c) { return json::array({c.r, c.g, c.b, c.a}); }
    static std::string load(Color& c, const json& j, LoadContext&) {
        if (j.is_array() && j.size() == 3) {
            vec3 v{0};
            auto err = detail::load_floats<3>(v, j, "a colour [r, g, b] or [r, g, b, a]");
            if (err.empty()) c = {v.x, v.y, v.z, 1};
            return err;
        }
        vec4 v{0};
        auto err = detail::load_floats<4>(v, j, "a colour [r, g, b] or [r, g, b, a]");
        if (err.empty()) c = {v.x, v.y, v.z, v.w};
        return err;
    }
};

template <>
struct FieldCodec<ObjectRef> {
    static std::string kind() { return "object"; }
    static json dump(const ObjectRef& r) { return detail::dump_object_ref(r.get()); }
    static std::string load(ObjectRef& r, const json& j, LoadContext& ctx) { return detail::load_object_ref(r, j, ctx); }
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
    static json dump(const TemplateRef& t) { return t ? json("@" + t->name()) : json(nullptr); }
    static std::string load(TemplateRef& t, const json& j, LoadContext& ctx) {
        if (j.is_null()) {
            t.reset();
            return {};
        }
        if (!j.is_string() || j.get_ref<const std::string&>().size() < 2 || j.get_ref<const std::string&>()[0] != '@')
            return detail::expected("a template reference \"@name\"", j);
        std::string name = j.get<std::string>().substr(1);
        t = ctx.template_named(name);
        if (!t) return "no template named \"" + name + "\"";
        return {};
    }
};

// A list of objects given by hand ("#id" each) or the result of a shared tag search.
template <>
struct FieldCodec<TaggedList> {
    static std::string kind() { return "object[]"; }
    static json dump(const TaggedList& list) {
        json out = json::array();
        if (list)
            for (const auto& r : list->refs()) out.push_back(detail::dump_object_ref(r.get()));
        return out;
    }
    static std::string load(TaggedList& list, const json& j, LoadContext& ctx) {
        if (!j.is_array()) return detail::expected("an array", j);
        std::vector<ObjectRef> refs(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto err = detail::load_object_ref(refs[i], j[i], ctx);
            if (!err.empty()) return "/" + std::to_string(i) + ": " + err;
        }
        list = std::make_shared<const TaggedObjects>(std::move(refs));
        return {};
    }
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
