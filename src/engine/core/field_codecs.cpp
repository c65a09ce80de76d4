/*
 * Turns component fields into JSON and back. The bind functions store type-erased dump and load
 * closures in a FieldInfo, which find the field through its address function and pass it to a
 * codec. The list functions do the same for elements through a ListAccess. A load returns an empty
 * string on success and otherwise a message, to which list loaders add the index of the failing
 * element.
 */
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_floats.hpp"
#include "platform/registration.hpp"

namespace eng {

namespace detail {

void bind_field_codec(FieldInfo& f, FieldAddress address, ErasedDump dump, ErasedLoad load) {
    // Dump copies the address function because load moves it away below; swapping the two steps
    // would leave dump with a moved-from function.
    f.dump = [address, dump](const Component& c) {
        json out;
        dump(address(c), out);
        return out;
    };
    // With no load given, f.load stays as it was, so a field can be bound for writing only.
    if (load)
        f.load = [address = std::move(address), load](Component& c, const json& j, LoadContext& ctx) {
            // The component is not const here; the address is found through the const view.
            return load(const_cast<void*>(address(c)), j, ctx);
        };
}

void bind_derived_dump(FieldInfo& f, std::function<void(const Component&, json&)> dump) {
    // Only the dump is set; the value is computed from the whole component, so there is no field
    // address to load into.
    f.dump = [dump = std::move(dump)](const Component& c) {
        json out;
        dump(c, out);
        return out;
    };
}

void dump_list(const void* list, const ListAccess& access, json& out) {
    // Set before the loop so that an empty list is written as [] and not as null.
    out = json::array();
    const std::size_t count = access.size(list);
    for (std::size_t i = 0; i < count; ++i) {
        json element;
        access.dump_element(access.element(list, i), element);
        out.push_back(std::move(element));
    }
}

// Fills the caller's list in place: it is resized first, and a failure at element 2 returns "/2: "
// and the reason with elements 0 and 1 already loaded. The caller must treat the list as
// incomplete after an error.
std::string load_list(void* parsed, const ListAccess& access, const json& in, LoadContext& ctx) {
    if (!in.is_array()) return expected("an array", in);
    access.resize(parsed, in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        auto err = access.load_element(access.element_to_set(parsed, i), in[i], ctx);
        if (!err.empty()) return "/" + std::to_string(i) + ": " + err;
    }
    return {};
}

}  // namespace detail

json FieldCodec<bool>::dump(bool v) { return v; }
std::string FieldCodec<bool>::load(bool& v, const json& j, LoadContext&) {
    if (!j.is_boolean()) return detail::expected("a boolean", j);
    v = j.get<bool>();
    return {};
}

json FieldCodec<int>::dump(int v) { return v; }
std::string FieldCodec<int>::load(int& v, const json& j, LoadContext&) {
    // A JSON number with a fraction part is a float even when whole, so 3.0 is refused while 3 is
    // accepted.
    if (!j.is_number_integer()) return detail::expected("an integer", j);
    // Above the signed 64-bit range a read as long long would wrap round to a small number.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
        return "integer out of the 32-bit range";
    // The read cannot wrap now, and this second check catches the low side: -3000000000 fits in
    // long long but is below INT32_MIN.
    auto wide = j.get<long long>();
    if (wide < INT32_MIN || wide > INT32_MAX) return "integer out of the 32-bit range";
    v = static_cast<int>(wide);
    return {};
}

json FieldCodec<float>::dump(float v) { return v; }
std::string FieldCodec<float>::load(float& v, const json& j, LoadContext&) {
    // Integers pass too, so 1 loads as 1.0.
    if (!j.is_number()) return detail::expected("a number", j);
    v = j.get<float>();
    return {};
}

json FieldCodec<std::string>::dump(const std::string& v) { return v; }
std::string FieldCodec<std::string>::load(std::string& v, const json& j, LoadContext&) {
    if (!j.is_string()) return detail::expected("a string", j);
    v = j.get<std::string>();
    return {};
}

json FieldCodec<vec2>::dump(vec2 v) { return json::array({v.x, v.y}); }
std::string FieldCodec<vec2>::load(vec2& v, const json& j, LoadContext&) {
    return detail::load_floats<2>(v, j, "an array of 2 numbers");
}

json FieldCodec<vec3>::dump(vec3 v) { return json::array({v.x, v.y, v.z}); }
std::string FieldCodec<vec3>::load(vec3& v, const json& j, LoadContext&) {
    return detail::load_floats<3>(v, j, "an array of 3 numbers");
}

json FieldCodec<Color>::dump(Color c) { return json::array({c.r, c.g, c.b, c.a}); }
std::string FieldCodec<Color>::load(Color& c, const json& j, LoadContext&) {
    // Three numbers mean an opaque colour: [1, 0.5, 0] loads with alpha 1 and is dumped again with
    // all four. Anything else, even a non-array, goes to the four-number read, which reports both
    // accepted forms. The colour changes only on success.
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

json FieldCodec<ObjectRef>::dump(const ObjectRef& r) { return detail::dump_object_ref(r.get()); }
std::string FieldCodec<ObjectRef>::load(ObjectRef& r, const json& j, LoadContext& ctx) {
    return detail::load_object_ref(r, j, ctx);
}

json FieldCodec<TemplateRef>::dump(const TemplateRef& t) { return t ? json("@" + t->name()) : json(nullptr); }
std::string FieldCodec<TemplateRef>::load(TemplateRef& t, const json& j, LoadContext& ctx) {
    if (j.is_null()) {
        t.reset();
        return {};
    }
    // The type test must come first, since get_ref throws on a value that is not a string. The
    // size test refuses a bare "@", which names nothing.
    if (!j.is_string() || j.get_ref<const std::string&>().size() < 2 || j.get_ref<const std::string&>()[0] != '@')
        return detail::expected("a template reference \"@name\"", j);
    std::string name = j.get<std::string>().substr(1);
    // An unknown name leaves the reference empty, replacing what it held, and is reported as an
    // error.
    t = ctx.template_named(name);
    if (!t) return "no template named \"" + name + "\"";
    return {};
}

json FieldCodec<TaggedList>::dump(const TaggedList& list) {
    json out = json::array();
    // An unset list is written as [], and loading [] gives a list object with no references, so
    // the two are not told apart in JSON.
    if (list)
        for (const auto& r : list->refs()) out.push_back(detail::dump_object_ref(r.get()));
    return out;
}
std::string FieldCodec<TaggedList>::load(TaggedList& list, const json& j, LoadContext& ctx) {
    if (!j.is_array()) return detail::expected("an array", j);
    // References are gathered apart and the list is replaced only when they have all loaded, so an
    // error keeps the old list whole.
    std::vector<ObjectRef> refs(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        auto err = detail::load_object_ref(refs[i], j[i], ctx);
        if (!err.empty()) return "/" + std::to_string(i) + ": " + err;
    }
    list = std::make_shared<const TaggedObjects>(std::move(refs));
    return {};
}

// Explicit instantiations emit the erased wrappers for these types here, where the codec bodies
// are defined.
template struct ErasedCodec<bool>;
template struct ErasedCodec<int>;
template struct ErasedCodec<float>;
template struct ErasedCodec<std::string>;
template struct ErasedCodec<vec2>;
template struct ErasedCodec<vec3>;
template struct ErasedCodec<Color>;
template struct ErasedCodec<ObjectRef>;
template struct ErasedCodec<TemplateRef>;
template struct ErasedCodec<TaggedList>;

}  // namespace eng
