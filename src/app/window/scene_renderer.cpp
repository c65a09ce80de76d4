#include "app/window/scene_renderer.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/window/gl_attributes.hpp"
#include "app/window/gpu_objects.hpp"
#include "app/window/model_library.hpp"
#include "platform/assets.hpp"
#include "platform/drawn_pose.hpp"
#include "platform/log.hpp"
#include "platform/visuals.hpp"

namespace app::window {

namespace {

// The sun's map covers this many metres each way about the view's focus; 1024 pixels over it
// give shadows about 8 cm sharp, enough for a car's wheels, at a cost a software rasteriser
// carries at 60 frames a second.
constexpr float shadow_radius = 40;
// Ground slabs and other things this wide only ever receive shadows: nothing lies under them.
constexpr float widest_caster = 60;
// Parts smaller than this (in bounding radius, metres) cast no shadow: a few map pixels at most.
constexpr float smallest_caster = 0.12f;
// Triangle corners drawn between hand-overs to the rasteriser's threads: a handful per busy frame.
constexpr long corners_per_flush = 15000;
// Parts whose bounding radius covers less than this many pixels are not drawn.
constexpr float smallest_on_screen = 1.0f;

// Faces are flat, so light from far away (the sky, the sun, other directional lights) is the
// same over a whole face and is worked out per vertex; only the shadow, the point lights and the
// fog change across a face and are worked out per pixel.
//
// A software rasteriser runs both sides of every branch for every pixel, so the lit program
// comes in variants (textured or not, texture coordinates from the model or from the world,
// point lights or none, inside the sun's shadow map or not) and each mesh is drawn with the least
// it needs. The point lights are the few that reach that mesh, not every light near the view.
// At the lower qualities (VERTEX_LIT) every term that is linear over a face is worked out per
// vertex and only interpolated: the far light and the sun already multiplied by the colour and
// the dimming, the world texture coordinates (a face is flat, so its projection is the same at
// every corner) and the place in the sun's map (an orthographic view, so linear). The pixel is
// left the shadow's and the texture's look-up, the fog and the point lights.
constexpr const char* lit_vertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in mat4 model;
layout(location = 7) in mat3 normal_matrix;
layout(location = 10) in vec4 instance_colour;
uniform mat4 view_projection;
uniform mat4 light_matrix;
uniform vec3 sun_direction;
uniform vec3 sky_ambient;
uniform vec3 ground_ambient;
uniform int far_light_count;
uniform vec3 far_light_direction[8];
uniform vec3 far_light_colour[8];
#ifdef VERTEX_LIT
uniform vec3 sun_colour;
uniform vec3 camera_position;
uniform float uv_scale;
uniform float brightness;
out vec3 v_from_camera;
out vec4 v_far_lit;  // the colour lit by the sky and the far lights, and its alpha
out vec3 v_sun_lit;  // what the sun adds where it is not shadowed
out vec3 v_in_map;   // the place in the sun's map, in its 0..1 coordinates
#ifdef POINT_LIGHTS
out vec3 v_world;
out vec3 v_normal;
#endif
#else
out vec3 v_normal;
out vec3 v_world;
out vec4 v_light;
out vec3 v_far_light;
out float v_sun;
#endif
out vec2 v_uv;
flat out vec4 v_colour;
void main() {
    v_colour = instance_colour;
    vec4 world = model * vec4(position, 1.0);
    vec3 n = normalize(normal_matrix * normal);
    float sun = max(dot(n, -sun_direction), 0.0);
    vec3 light = mix(ground_ambient, sky_ambient, n.y * 0.5 + 0.5);
    for (int i = 0; i < far_light_count; ++i)
        light += max(dot(n, -far_light_direction[i]), 0.0) * far_light_colour[i];
#ifdef VERTEX_LIT
    v_from_camera = world.xyz - camera_position;
    vec3 paint = instance_colour.rgb * brightness;
#ifdef SHADOWED
    v_far_lit = vec4(paint * light, instance_colour.a);
    v_sun_lit = paint * sun * sun_colour;
    // Looked up a little off the surface, so a face does not shadow itself.
    v_in_map = (light_matrix * vec4(world.xyz + n * 0.06, 1.0)).xyz * 0.5 + 0.5;
#else
    v_far_lit = vec4(paint * (light + sun * sun_colour), instance_colour.a);
#endif
#ifdef POINT_LIGHTS
    v_world = world.xyz;
    v_normal = n;
#endif
#ifdef WORLD_UV
    vec3 a = abs(n);
    v_uv = (a.y > 0.5 ? world.xz : (a.x > a.z ? world.zy : world.xy)) / uv_scale;
#else
    v_uv = uv;
#endif
#else
    v_world = world.xyz;
    v_normal = n;
    v_uv = uv;
#ifdef SHADOWED
    // Looked up a little off the surface, so a face does not shadow itself.
    v_light = light_matrix * vec4(world.xyz + n * 0.06, 1.0);
#endif
    v_sun = sun;
    v_far_light = light;
#endif
    gl_Position = view_projection * world;
}
)";

constexpr const char* lit_fragment = R"(
#ifdef VERTEX_LIT
in vec3 v_from_camera;
in vec4 v_far_lit;
in vec3 v_sun_lit;
in vec3 v_in_map;
#ifdef POINT_LIGHTS
in vec3 v_world;
in vec3 v_normal;
#endif
#else
in vec3 v_normal;
in vec3 v_world;
in vec4 v_light;
in vec3 v_far_light;
in float v_sun;
uniform vec3 camera_position;
uniform vec3 sun_colour;
#endif
in vec2 v_uv;
flat in vec4 v_colour;
uniform sampler2D albedo;
uniform float uv_scale;
uniform sampler2DShadow shadow_map;
uniform vec3 fog_colour;
uniform float fog_density;
uniform int point_count;
uniform vec4 point_position[4];
uniform vec4 point_colour[4];
uniform float brightness;
out vec4 frag;

float sunlit(vec3 p) {
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // At high the map is read with linear filtering, so one look-up already blends four neighbours.
    return texture(shadow_map, vec3(p.xy, p.z - 0.0008));
}

vec3 point_light() {
    vec3 light = vec3(0.0);
#ifdef POINT_LIGHTS
    vec3 n = normalize(v_normal);
    for (int i = 0; i < point_count; ++i) {
        vec3 to_light = point_position[i].xyz - v_world;
        float d = length(to_light);
        float fade = clamp(1.0 - d / point_colour[i].w, 0.0, 1.0);
        light += max(dot(n, to_light / max(d, 1e-4)), 0.0) * fade * fade * point_colour[i].rgb;
    }
#endif
    return light;
}

void main() {
#ifdef VERTEX_LIT
    vec4 lit = v_far_lit;
#ifdef SHADOWED
    lit.rgb += v_sun_lit * sunlit(v_in_map);
#endif
#ifdef POINT_LIGHTS
    lit.rgb += v_colour.rgb * brightness * point_light();
#endif
#ifdef TEXTURED
    lit *= texture(albedo, v_uv);
#endif
    float fog = 1.0 - exp(-fog_density * length(v_from_camera));
    frag = vec4(mix(lit.rgb, fog_colour * brightness, fog), lit.a);
#else
    vec4 base = v_colour;
#ifdef TEXTURED
#ifdef WORLD_UV
    vec3 a = abs(v_normal);
    vec2 uv = (a.y > 0.5 ? v_world.xz : (a.x > a.z ? v_world.zy : v_world.xy)) / uv_scale;
#else
    vec2 uv = v_uv;
#endif
    base *= texture(albedo, uv);
#endif
#ifdef SHADOWED
    vec3 light = v_far_light + v_sun * sunlit(v_light.xyz / v_light.w * 0.5 + 0.5) * sun_colour;
#else
    vec3 light = v_far_light + v_sun * sun_colour;
#endif
    light += point_light();
    vec3 lit = base.rgb * light;
    float fog = 1.0 - exp(-fog_density * length(v_world - camera_position));
    frag = vec4(mix(lit, fog_colour, fog) * brightness, base.a);
#endif
}
)";

constexpr const char* shadow_vertex = R"(
layout(location = 0) in vec3 position;
layout(location = 3) in mat4 model;
uniform mat4 light_matrix;
void main() { gl_Position = light_matrix * (model * vec4(position, 1.0)); }
)";

constexpr const char* shadow_fragment = R"(
void main() {}
)";

// One triangle over the whole screen, drawn after everything else at the far plane, so only the
// pixels that nothing covers pay for it. The view ray is linear across the screen, so it is
// worked out at the corners and only normalised per pixel.
constexpr const char* sky_vertex = R"(
uniform mat3 camera_rotation;
uniform vec2 half_extent;  // tan(fov / 2) times the aspect, and tan(fov / 2)
out vec3 ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    ray = camera_rotation * vec3(p * half_extent, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* sky_fragment = R"(
in vec3 ray;
uniform vec3 zenith;
uniform vec3 horizon;
uniform vec3 fog_colour;
uniform vec3 sun_direction;
uniform vec3 sun_colour;
uniform float brightness;
out vec4 frag;
void main() {
    vec3 dir = normalize(ray);
    vec3 c = dir.y > 0.0 ? mix(horizon, zenith, sqrt(dir.y)) : mix(horizon, fog_colour, min(-dir.y * 6.0, 1.0));
    float toward_sun = max(dot(dir, -sun_direction), 0.0);
    float t2 = toward_sun * toward_sun, t4 = t2 * t2, t8 = t4 * t4;
    float t64 = t8 * t8; t64 *= t64; t64 *= t64;
    c += sun_colour * (t64 * t64 * 1.5 + t8 * 0.12);
    frag = vec4(c * brightness, 1.0);
}
)";

constexpr const char* particle_vertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 corner;
layout(location = 2) in vec4 colour;
layout(location = 3) in float shape;
layout(location = 4) in float glow;
uniform mat4 view_projection;
out vec2 v_corner;
out vec4 v_colour;
out float v_shape;
out float v_glow;
void main() {
    v_corner = corner;
    v_colour = colour;
    v_shape = shape;
    v_glow = glow;
    gl_Position = view_projection * vec4(position, 1.0);
}
)";

// Shapes: 0 a soft puff, 1 a streak thinning to its ends, 2 a flash (a hot core with four short
// rays), 3 fire (a rounder core). Every shape is a few operations: the software rasteriser pays
// for all of them on every pixel, so none may loop or sample.
constexpr const char* particle_fragment = R"(
in vec2 v_corner;
in vec4 v_colour;
in float v_shape;
in float v_glow;
uniform float brightness;
out vec4 frag;
void main() {
    vec2 p = v_corner * 2.0 - 1.0;
    float r = length(p);
    float fall = max(1.0 - r, 0.0);
    float puff = 1.0 - smoothstep(0.35, 1.0, r);
    float streak = (1.0 - abs(p.x)) * (1.0 - p.y * p.y);
    float rays = max(1.0 - abs(p.x * p.y) * 14.0, 0.0) * fall;
    float flash = max(fall * fall * 1.6, rays);
    float fire = fall * (0.6 + 0.4 * fall);
    float shape = v_shape < 0.5 ? puff : (v_shape < 1.5 ? streak : (v_shape < 2.5 ? flash : fire));
    float a = v_colour.a * min(shape, 1.0);
    if (a < 0.004) discard;
    float core = v_shape < 1.5 ? streak * streak : fall * fall;
    frag = vec4(mix(v_colour.rgb, vec3(1.0, 0.98, 0.9), v_glow * core) * brightness, a);
}
)";

vec3 to_vec3(const eng::Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

ShadowSetup fit_shadow(vec3 focus, vec3 sun_direction, float radius, int map_size) {
    vec3 d = glm::normalize(sun_direction);
    vec3 up = std::abs(d.y) > 0.99f ? vec3{0, 0, 1} : vec3{0, 1, 0};
    glm::mat4 view = glm::lookAt(focus - d * 200.0f, focus, up);
    glm::mat4 projection = glm::ortho(-radius, radius, -radius, radius, 1.0f, 400.0f);
    glm::vec4 origin = projection * view * glm::vec4(focus, 1);
    float step = 2.0f / static_cast<float>(map_size);  // one map pixel in clip units
    projection[3][0] += std::round(origin.x / step) * step - origin.x;
    projection[3][1] += std::round(origin.y / step) * step - origin.y;
    return {projection * view, 1.0f / static_cast<float>(map_size)};
}

ShadowDetail shadow_detail(std::string_view shadow_quality) {
    // High is the look the game always had; the lower ones read one map pixel per screen pixel
    // instead of blending four, on a smaller map at low.
    if (shadow_quality == "high") return {1024, true};
    if (shadow_quality == "low") return {512, false};
    return {1024, false};
}

Shading shading_for(std::string_view graphics_quality) {
    return graphics_quality == "high" ? Shading::per_pixel : Shading::per_vertex;
}

namespace {

std::string lit_variant_defines(int variant) {
    std::string defines;
    if (variant % 3 != 0) defines += "#define TEXTURED\n";
    if (variant % 3 == 2) defines += "#define WORLD_UV\n";
    if (variant / 3 % 2 == 1) defines += "#define POINT_LIGHTS\n";
    if (variant / 6 % 2 == 1) defines += "#define SHADOWED\n";
    if (variant >= 12) defines += "#define VERTEX_LIT\n";
    return defines;
}

}  // namespace

std::vector<ShaderSources> SceneRenderer::shader_sources() {
    std::vector<ShaderSources> sources;
    for (int v = 0; v < lit_variants; ++v) {
        const std::string defines = lit_variant_defines(v);
        sources.push_back({fmt::format("scene{}", v), defines + lit_vertex, defines + lit_fragment});
    }
    sources.push_back({"shadow", shadow_vertex, shadow_fragment});
    sources.push_back({"sky", sky_vertex, sky_fragment});
    sources.push_back({"particles", particle_vertex, particle_fragment});
    return sources;
}

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() { release_gpu(); }

void SceneRenderer::release_gpu() {
    free_gpu_object(GpuKind::framebuffer, shadow_framebuffer_);
    free_gpu_object(GpuKind::texture, shadow_texture_);
    free_gpu_object(GpuKind::vertex_array, empty_vertex_array_);
    free_gpu_object(GpuKind::buffer, particle_buffer_);
    free_gpu_object(GpuKind::vertex_array, particle_array_);
    free_gpu_object(GpuKind::buffer, instance_buffer_);
    for (LitVariant& lit : lit_) {
        lit.program.release();
        lit.lights_sent = ~0u;
    }
    shadow_.release();
    sky_.release();
    particles_program_.release();
    primitives_.clear();
    // A road's mesh is uploaded again from its source at its next draw.
    generated_.clear();
    models_.release_gpu();
    textures_.release_gpu();
}

bool SceneRenderer::init(std::string& error) {
    release_gpu();
    for (int v = 0; v < lit_variants; ++v) {
        const std::string defines = lit_variant_defines(v);
        const std::string vertex = defines + lit_vertex, fragment = defines + lit_fragment;
        LitVariant& lit = lit_[v];
        if (!lit.program.build("scene", vertex.c_str(), fragment.c_str(), error)) return false;
        lit.uv_scale = lit.program.uniform("uv_scale");
        lit.point_count = lit.program.uniform("point_count");
        lit.point_position = lit.program.uniform("point_position");
        lit.point_colour = lit.program.uniform("point_colour");
    }
    if (!shadow_.build("shadow", shadow_vertex, shadow_fragment, error) ||
        !sky_.build("sky", sky_vertex, sky_fragment, error) ||
        !particles_program_.build("particles", particle_vertex, particle_fragment, error))
        return false;
    for (auto shape : {"box", "cylinder", "sphere", "plane"}) {
        MeshData data;
        if (make_primitive(shape, data)) primitives_.emplace(shape, GpuMesh(data));
    }

    shadow_texture_ = make_gpu_object(GpuKind::texture);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    // OpenGL ES takes a 24-bit depth picture only as unsigned integers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_detail_.map_size, shadow_detail_.map_size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, shadow_detail_.smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, shadow_detail_.smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    shadow_framebuffer_ = make_gpu_object(GpuKind::framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    const GLenum no_colour = GL_NONE;
    glDrawBuffers(1, &no_colour);  // OpenGL ES has only the plural call
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map's framebuffer is incomplete";
        return false;
    }

    empty_vertex_array_ = make_gpu_object(GpuKind::vertex_array);
    particle_array_ = make_gpu_object(GpuKind::vertex_array);
    particle_buffer_ = make_gpu_object(GpuKind::buffer);
    instance_buffer_ = make_gpu_object(GpuKind::buffer);
    glBindVertexArray(particle_array_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    enable_float_attribute(0, 3, sizeof(ParticleVertex), offsetof(ParticleVertex, position));
    enable_float_attribute(1, 2, sizeof(ParticleVertex), offsetof(ParticleVertex, corner));
    enable_float_attribute(2, 4, sizeof(ParticleVertex), offsetof(ParticleVertex, colour));
    enable_float_attribute(3, 1, sizeof(ParticleVertex), offsetof(ParticleVertex, shape));
    enable_float_attribute(4, 1, sizeof(ParticleVertex), offsetof(ParticleVertex, glow));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::set_shadow_detail(const ShadowDetail& detail) {
    if (detail.map_size <= 0 || (detail.map_size == shadow_detail_.map_size && detail.smooth == shadow_detail_.smooth)) return;
    shadow_detail_ = detail;
    if (!shadow_texture_) return;
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_detail_.map_size, shadow_detail_.map_size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    const GLint filter = shadow_detail_.smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
}

const GpuMesh& SceneRenderer::generated_mesh(const std::shared_ptr<const eng::GeneratedMesh>& source) {
    auto found = generated_.find(source.get());
    if (found != generated_.end()) return found->second.mesh;
    MeshData data;
    data.vertices.reserve(source->triangles.size());
    const int count = static_cast<int>(source->positions.size());
    for (int index : source->triangles) {
        if (index < 0 || index >= count) continue;
        const vec3 normal = static_cast<std::size_t>(index) < source->normals.size() ? source->normals[static_cast<std::size_t>(index)] : vec3(0, 1, 0);
        data.vertices.push_back({source->positions[static_cast<std::size_t>(index)], normal});
    }
    data.vertices.resize(data.vertices.size() / 3 * 3);
    return generated_.emplace(source.get(), GeneratedGpuMesh{source, GpuMesh(data)}).first->second.mesh;
}

void SceneRenderer::warn_unknown_shape(const std::string& shape) {
    if (warned_shapes_.insert(shape).second)
        eng::Log::warning(fmt::format("shape \"{}\" is neither a primitive nor a model: drawn as a box", shape));
}

void SceneRenderer::collect(const eng::World& world) {
    // Everything is placed as drawn this frame: bodies between their last two physics steps.
    const eng::DrawnPoses& drawn = eng::DrawnPoses::of(world);
    if (eng::Camera* camera = eng::Camera::active(world)) {
        const eng::Pose seen_from = drawn.pose(camera->transform());
        view_ = {seen_from.position, seen_from.rotation, camera->field_of_view, camera->near_clip, camera->far_clip};
    } else {
        view_ = default_view();
    }

    float sun_strength = 1;
    if (const eng::Atmosphere* air = eng::Atmosphere::active(world)) {
        zenith_ = to_vec3(air->zenith_color);
        horizon_ = to_vec3(air->horizon_color);
        fog_colour_ = to_vec3(air->fog_color);
        fog_density_ = air->fog_density;
        sun_strength = air->sun_intensity;
    } else {
        const eng::Atmosphere clear_day;
        zenith_ = to_vec3(clear_day.zenith_color);
        horizon_ = to_vec3(clear_day.horizon_color);
        fog_colour_ = to_vec3(clear_day.fog_color);
        fog_density_ = clear_day.fog_density;
    }

    // The brightest directional light (the first of equals) is the sun and casts the shadows;
    // the other directional lights, and the nearest point and spot lights, light the scene
    // without shadows.
    // In the order they were made, so which of two equal lights wins does not hang on which
    // was switched on last.
    lights_in_order_.assign(eng::EnabledList<eng::Light>::of(world).begin(), eng::EnabledList<eng::Light>::of(world).end());
    std::sort(lights_in_order_.begin(), lights_in_order_.end(), [](const eng::Light* a, const eng::Light* b) {
        return a->game_object().serial() < b->game_object().serial();
    });
    const eng::Light* sun = nullptr;
    for (const eng::Light* light : lights_in_order_)
        if (light->kind == "directional" && light->intensity > 0 && (!sun || light->intensity > sun->intensity))
            sun = light;
    bool have_sun = sun != nullptr;
    if (sun) {
        sun_direction_ = glm::normalize(sun->transform().forward());
        sun_colour_ = to_vec3(sun->color) * sun->intensity * sun_strength;
    }
    struct Candidate {
        float distance;
        vec4 position, colour;
    };
    std::vector<Candidate> others;
    for (const eng::Light* light : lights_in_order_) {
        vec3 colour = to_vec3(light->color) * light->intensity;
        if (light->intensity <= 0 || light == sun) continue;
        const eng::Transform& t = light->transform();
        if (light->kind == "directional") {
            others.push_back({0, vec4(glm::normalize(t.forward()), 0), vec4(colour * sun_strength * 0.5f, 0)});
            continue;
        }
        vec3 p = drawn.pose(t).position;
        float d = glm::length(p - view_.position);
        // A light whose reach ends before the view's far fog is not worth a slot.
        if (d - light->range > 250) continue;
        others.push_back({d, vec4(p, 1), vec4(colour * 1.6f, light->range)});
    }
    if (!have_sun) {
        sun_direction_ = glm::normalize(vec3{0.4f, -1.0f, 0.3f});
        sun_colour_ = vec3{1, 0.97f, 0.9f} * sun_strength;
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    lights_used_ = std::min(static_cast<int>(others.size()), max_lights);
    // The directional ones first: the vertex stage takes those, the pixel stage the rest.
    std::stable_partition(others.begin(), others.begin() + lights_used_,
                          [](const Candidate& c) { return c.position.w == 0; });
    far_lights_ = 0;
    for (int i = 0; i < lights_used_; ++i) far_lights_ += others[static_cast<std::size_t>(i)].position.w == 0;
    for (int i = 0; i < lights_used_; ++i) {
        light_position_[i] = others[static_cast<std::size_t>(i)].position;
        light_colour_[i] = others[static_cast<std::size_t>(i)].colour;
    }

    items_.clear();
    drawn_ = 0;
    // A mesh whose renderer is gone is dropped before its address can be reused by a new one.
    for (auto it = generated_.begin(); it != generated_.end();)
        it = it->second.source.expired() ? generated_.erase(it) : std::next(it);
    const std::filesystem::path& assets = eng::Assets::root();
    for (eng::MeshRenderer* renderer : eng::EnabledList<eng::MeshRenderer>::of(world)) {
        eng::MaterialRef material = renderer->material();
        eng::Color c = material ? material->color : eng::Color{};
        vec4 paint{c.r, c.g, c.b, c.a};
        unsigned material_texture = 0;
        float uv_scale = 4;
        if (material && !material->texture.empty()) {
            material_texture = textures_.get(assets / "models" / "textures" / (material->texture + ".png"));
            uv_scale = material->texture_scale;
        }
        glm::mat4 object_to_world = drawn.local_to_world(renderer->transform());
        const GpuModel* model = renderer->model.empty() ? nullptr : models_.get(assets, renderer->model);
        if (const auto& generated = renderer->generated_mesh()) {
            const GpuMesh& mesh = generated_mesh(generated);
            // Made by code to lie on or along the ground (a road): it receives shadows only.
            items_.push_back({&mesh, object_to_world, paint, material_texture, true, uv_scale, false});
            items_.back().bounds = transformed(mesh.bounds(), object_to_world);
            items_.back().mirrored = glm::determinant(glm::mat3(object_to_world)) < 0;
        } else if (model) {
            for (const GpuModelPart& part : model->parts) {
                if (part.painted)
                    items_.push_back({&part.mesh, object_to_world, paint, material_texture ? material_texture : part.texture,
                                      false, uv_scale, true});
                else
                    items_.push_back({&part.mesh, object_to_world, vec4(vec3(part.colour), c.a), part.texture, false, 1, true});
                items_.back().bounds = transformed(part.mesh.bounds(), object_to_world);
                items_.back().mirrored = glm::determinant(glm::mat3(object_to_world)) < 0;
            }
        } else {
            if (!eng::MeshRenderer::is_primitive(renderer->shape) && !ModelLibrary::is_model(renderer->shape))
                warn_unknown_shape(renderer->shape);
            for (const ModelPart& part : ModelLibrary::parts(renderer->shape)) {
                auto mesh = primitives_.find(part.shape);
                if (mesh == primitives_.end()) continue;
                vec4 colour{paint.r * part.shade, paint.g * part.shade, paint.b * part.shade, paint.a};
                glm::mat4 m = object_to_world * part.local;
                float wide = std::max(glm::length(vec3(m[0])), glm::length(vec3(m[2])));
                items_.push_back({&mesh->second, m, colour, material_texture, true, uv_scale, wide < widest_caster});
                items_.back().bounds = transformed(mesh->second.bounds(), m);
                items_.back().mirrored = glm::determinant(glm::mat3(m)) < 0;
            }
        }
        ++drawn_;
    }
}

void SceneRenderer::add_instance(const DrawItem& item) {
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    instances_.push_back({item.model, {normal_matrix[0], normal_matrix[1], normal_matrix[2]}, item.colour});
}

void SceneRenderer::plan_shadows(const ShadowSetup& shadow, const glm::mat4& view_projection) {
    const ViewFrustum sun_sees(shadow.light_matrix), view_sees(view_projection);
    // How far a shadow may reach from its caster along the sun: generous, as the ground's height
    // is not known here; low sun, long shadows.
    const float sun_height = std::max(-sun_direction_.y, 0.25f);
    casters_.clear();
    for (DrawItem& item : items_) {
        if (item.colour.a < 0.5f || !item.casts_shadow) continue;  // see-through things cast none
        // Smaller than a map pixel or two: its shadow would be a speck.
        if (item.bounds.radius < smallest_caster || !sun_sees.may_see(item.bounds)) continue;
        // Only shadows that may fall in the view: the caster swept along the sun as one sphere.
        const float reach = std::min((2 * item.bounds.radius + 10) / sun_height, 60.0f);
        const BoundingSphere swept{item.bounds.centre + sun_direction_ * (reach * 0.5f), item.bounds.radius + reach * 0.5f};
        if (!view_sees.may_see(swept)) continue;
        casters_.push_back(&item);
    }
    parts_in_shadow_ = static_cast<int>(casters_.size());
    // Depth alone is drawn, so only the mesh and its facing tell batches apart.
    std::sort(casters_.begin(), casters_.end(), [](const DrawItem* a, const DrawItem* b) {
        return std::tie(a->mesh, a->mirrored) < std::tie(b->mesh, b->mirrored);
    });
    shadow_batches_.clear();
    for (const DrawItem* item : casters_) {
        if (shadow_batches_.empty() || shadow_batches_.back().mesh != item->mesh ||
            shadow_batches_.back().mirrored != item->mirrored)
            shadow_batches_.push_back(
                {item->mesh, 0, 0, 0, 0, false, item->mirrored, 0, static_cast<int>(instances_.size()), 0});
        add_instance(*item);
        ++shadow_batches_.back().count;
    }
}

void SceneRenderer::draw_shadows(const ShadowSetup& shadow) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glViewport(0, 0, shadow_detail_.map_size, shadow_detail_.map_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Pushed back by its slope, so lit faces do not speckle with their own shadow.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadow_.id());
    glUniformMatrix4fv(shadow_.uniform("light_matrix"), 1, GL_FALSE, glm::value_ptr(shadow.light_matrix));
    for (const Batch& batch : shadow_batches_) {
        set_face_culling(batch, false);  // the sun's view is a plain rotation
        batch.mesh->draw_instances(instance_buffer_, batch.first, batch.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
}

void SceneRenderer::set_face_culling(const Batch& batch, bool view_mirrors) {
    if (!batch.mesh->culls_back_faces()) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A face wound counter-clockwise in the world shows clockwise through a view that mirrors
    // (the camera's: our frame is left-handed, the GPU's right-handed) and through a mirrored
    // placement; through both it is counter-clockwise again.
    glFrontFace(batch.mirrored != view_mirrors ? GL_CW : GL_CCW);
}

void SceneRenderer::draw_sky(int width, int height) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(sky_.id());
    glm::mat3 rotation = glm::mat3_cast(view_.rotation);
    float tan_half = std::tan(glm::radians(view_.field_of_view) * 0.5f);
    float aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
    glm::vec2 half_extent{tan_half * aspect, tan_half};
    glUniformMatrix3fv(sky_.uniform("camera_rotation"), 1, GL_FALSE, glm::value_ptr(rotation));
    glUniform2fv(sky_.uniform("half_extent"), 1, glm::value_ptr(half_extent));
    glUniform3fv(sky_.uniform("zenith"), 1, glm::value_ptr(zenith_));
    glUniform3fv(sky_.uniform("horizon"), 1, glm::value_ptr(horizon_));
    glUniform3fv(sky_.uniform("fog_colour"), 1, glm::value_ptr(fog_colour_));
    glUniform3fv(sky_.uniform("sun_direction"), 1, glm::value_ptr(sun_direction_));
    glUniform3fv(sky_.uniform("sun_colour"), 1, glm::value_ptr(sun_colour_));
    glUniform1f(sky_.uniform("brightness"), brightness_);
    glBindVertexArray(empty_vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::set_frame_uniforms(GlProgram& lit, const glm::mat4& view_projection, const ShadowSetup& shadow) {
    glUseProgram(lit.id());
    glUniformMatrix4fv(lit.uniform("view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(lit.uniform("light_matrix"), 1, GL_FALSE, glm::value_ptr(shadow.light_matrix));
    glUniform3fv(lit.uniform("sun_direction"), 1, glm::value_ptr(sun_direction_));
    glUniform3fv(lit.uniform("sun_colour"), 1, glm::value_ptr(sun_colour_));
    // Light from the sky all round: its colour from above, a darker bounce from the ground.
    vec3 sky_ambient = glm::mix(horizon_, zenith_, 0.35f) * 0.62f;
    vec3 ground_ambient = glm::mix(horizon_, vec3{0.45f, 0.4f, 0.32f}, 0.5f) * 0.32f;
    glUniform3fv(lit.uniform("sky_ambient"), 1, glm::value_ptr(sky_ambient));
    glUniform3fv(lit.uniform("ground_ambient"), 1, glm::value_ptr(ground_ambient));
    glUniform3fv(lit.uniform("camera_position"), 1, glm::value_ptr(view_.position));
    glUniform3fv(lit.uniform("fog_colour"), 1, glm::value_ptr(fog_colour_));
    glUniform1f(lit.uniform("fog_density"), fog_density_);
    vec3 far_direction[max_lights], far_colour[max_lights];
    for (int i = 0; i < far_lights_; ++i) {
        far_direction[i] = vec3(light_position_[i]);
        far_colour[i] = vec3(light_colour_[i]);
    }
    glUniform1i(lit.uniform("far_light_count"), far_lights_);
    if (far_lights_ > 0) {
        glUniform3fv(lit.uniform("far_light_direction"), far_lights_, glm::value_ptr(far_direction[0]));
        glUniform3fv(lit.uniform("far_light_colour"), far_lights_, glm::value_ptr(far_colour[0]));
    }
    glUniform1i(lit.uniform("albedo"), 0);
    glUniform1i(lit.uniform("shadow_map"), 1);
    glUniform1f(lit.uniform("brightness"), brightness_);
}

unsigned SceneRenderer::points_reaching(const BoundingSphere& bounds) const {
    unsigned set = 0;
    int count = 0;
    // The arrays hold the point lights nearest the view first, so the few a mesh may take are
    // the ones the player is most likely to notice.
    for (int i = far_lights_; i < lights_used_ && count < max_points_per_mesh; ++i) {
        const float reach = light_colour_[i].w + bounds.radius;
        const vec3 apart = vec3(light_position_[i]) - bounds.centre;
        if (glm::dot(apart, apart) < reach * reach) {
            set |= 1u << i;
            ++count;
        }
    }
    return set;
}

void SceneRenderer::plan_view(const glm::mat4& view_projection, const ShadowSetup& shadow, int height) {
    const ViewFrustum view_sees(view_projection);
    // Meshes wholly outside the sun's map can take no shadow from it.
    const ViewFrustum sun_sees(shadow.light_matrix);
    // Screen pixels per metre at one metre away.
    const float pixels_per_metre =
        0.5f * static_cast<float>(height) / std::tan(glm::radians(view_.field_of_view) * 0.5f);
    // Past this distance the fog has swallowed all but a 50th of a mesh's own colour: what is
    // left of it is the fog's colour, which is about the sky's there.
    const float fogged_out = fog_density_ > 0 ? 3.9f / fog_density_ : std::numeric_limits<float>::max();
    opaque_.clear();
    see_through_.clear();
    for (DrawItem& item : items_) {
        if (!view_sees.may_see(item.bounds)) continue;
        item.distance = glm::length(item.bounds.centre - view_.position);
        if (item.distance - item.bounds.radius > fogged_out) continue;
        // Under two pixels across: it would flicker in and out of the rasteriser's samples anyway.
        if (item.bounds.radius * pixels_per_metre < smallest_on_screen * item.distance) continue;
        item.points = points_reaching(item.bounds);
        item.variant = variant_of(item, item.points != 0, sun_sees.may_see(item.bounds), shading_);
        (item.colour.a < 0.999f ? see_through_ : opaque_).push_back(&item);
    }
    parts_in_view_ = static_cast<int>(opaque_.size() + see_through_.size());

    // Copies that can share a call side by side, each run nearest first.
    auto same_batch_first = [](const DrawItem* a, const DrawItem* b) {
        const bool a_slab = !a->casts_shadow, b_slab = !b->casts_shadow;
        return std::tie(a_slab, a->variant, a->mesh, a->mirrored, a->texture, a->uv_scale, a->points, a->distance) <
               std::tie(b_slab, b->variant, b->mesh, b->mirrored, b->texture, b->uv_scale, b->points, b->distance);
    };
    std::sort(opaque_.begin(), opaque_.end(), same_batch_first);
    const std::size_t first_view_batch = view_batches_.size();
    for (const DrawItem* item : opaque_) {
        const bool slab = !item->casts_shadow;
        Batch* last = view_batches_.size() > first_view_batch ? &view_batches_.back() : nullptr;
        if (!last || last->slab != slab || last->variant != item->variant || last->mesh != item->mesh ||
            last->mirrored != item->mirrored || last->texture != item->texture || last->uv_scale != item->uv_scale ||
            last->points != item->points)
            view_batches_.push_back({item->mesh, item->variant, item->texture, item->uv_scale, item->points, slab,
                                     item->mirrored, item->distance, static_cast<int>(instances_.size()), 0});
        add_instance(*item);
        ++view_batches_.back().count;
    }
    // Batches nearest first, so what they hide fails the depth test before it is shaded; the
    // ground and other slabs wider than the view go last, as they lie behind almost everything.
    std::sort(view_batches_.begin() + static_cast<std::ptrdiff_t>(first_view_batch), view_batches_.end(),
              [](const Batch& a, const Batch& b) { return std::tie(a.slab, a.distance) < std::tie(b.slab, b.distance); });
    // See-through ones one by one, farthest first, so nearer ones blend over farther ones.
    std::sort(see_through_.begin(), see_through_.end(),
              [](const DrawItem* a, const DrawItem* b) { return a->distance > b->distance; });
    for (const DrawItem* item : see_through_) {
        view_batches_.push_back({item->mesh, item->variant, item->texture, item->uv_scale, item->points, false,
                                 item->mirrored, item->distance, static_cast<int>(instances_.size()), 1, true});
        add_instance(*item);
    }
}

void SceneRenderer::draw_items(const glm::mat4& view_projection, const ShadowSetup& shadow) {
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glActiveTexture(GL_TEXTURE0);
    bool frame_uniforms_set[lit_variants] = {};
    for (LitVariant& lit : lit_) lit.lights_sent = ~0u;
    int current = -1;
    unsigned bound_texture = ~0u;
    long corners_since_flush = 0;
    // Blending reads every pixel back before it writes; opaque meshes need not.
    bool blending = false;
    glDisable(GL_BLEND);
    for (const Batch& batch : view_batches_) {
        if (batch.see_through != blending) {
            blending = batch.see_through;
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
        }
        LitVariant& lit = lit_[batch.variant];
        if (batch.variant != current) {
            if (!frame_uniforms_set[batch.variant]) {
                set_frame_uniforms(lit.program, view_projection, shadow);
                frame_uniforms_set[batch.variant] = true;
            } else {
                glUseProgram(lit.program.id());
            }
            current = batch.variant;
        }
        if (batch.points != 0 && batch.points != lit.lights_sent) {
            vec4 position[max_points_per_mesh], colour[max_points_per_mesh];
            int n = 0;
            for (int i = far_lights_; i < lights_used_; ++i)
                if (batch.points & (1u << i)) {
                    position[n] = light_position_[i];
                    colour[n] = light_colour_[i];
                    ++n;
                }
            glUniform1i(lit.point_count, n);
            glUniform4fv(lit.point_position, n, glm::value_ptr(position[0]));
            glUniform4fv(lit.point_colour, n, glm::value_ptr(colour[0]));
            lit.lights_sent = batch.points;
        }
        if (batch.texture) {
            glUniform1f(lit.uv_scale, batch.uv_scale);
            if (batch.texture != bound_texture) {
                glBindTexture(GL_TEXTURE_2D, batch.texture);
                bound_texture = batch.texture;
            }
        }
        set_face_culling(batch, true);
        batch.mesh->draw_instances(instance_buffer_, batch.first, batch.count);
        // A software rasteriser shades nothing until it is handed the calls binned so far; handing
        // them over every so often lets its threads shade while this one goes on binning.
        corners_since_flush += static_cast<long>(batch.count) * batch.mesh->vertex_count();
        if (corners_since_flush >= corners_per_flush) {
            glFlush();
            corners_since_flush = 0;
        }
    }
    glDisable(GL_CULL_FACE);
}

void SceneRenderer::draw_particles(const glm::mat4& view_projection) {
    if (particles_.particles == 0) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(particles_program_.id());
    glUniformMatrix4fv(particles_program_.uniform("view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniform1f(particles_program_.uniform("brightness"), brightness_);
    glBindVertexArray(particle_array_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    for (int pass = 0; pass < 2; ++pass) {
        const auto& vertices = pass == 0 ? particles_.blended : particles_.additive;
        if (vertices.empty()) continue;
        glBlendFunc(GL_SRC_ALPHA, pass == 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ParticleVertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::draw(const eng::World& world, int width, int height, PassTimer* timer, float brightness) {
    brightness_ = brightness;
    PassTimer none;
    PassTimer& passes = timer ? *timer : none;
    const long pixels = static_cast<long>(width) * height;
    collect(world);
    glm::mat4 view_projection = projection_matrix(view_, width, height) * view_matrix(view_.position, view_.rotation);
    vec3 forward = view_.rotation * eng::math::forward;
    ShadowSetup shadow = fit_shadow(view_.position + forward * (shadow_radius * 0.6f), sun_direction_, shadow_radius,
                                    shadow_detail_.map_size);

    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glDisable(GL_BLEND);
    instances_.clear();
    view_batches_.clear();
    plan_shadows(shadow, view_projection);
    plan_view(view_projection, shadow, height);
    // One upload of every copy's placement and colour for both passes.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(MeshInstance)),
                 instances_.empty() ? nullptr : instances_.data(), GL_STREAM_DRAW);
    passes.begin(Pass::shadow, static_cast<long>(shadow_detail_.map_size) * shadow_detail_.map_size);
    draw_shadows(shadow);
    passes.end(Pass::shadow);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    // The sky fills every pixel the meshes leave, but a cleared picture is one a software
    // rasteriser need not read back in before it draws.
    passes.begin(Pass::meshes, pixels);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_items(view_projection, shadow);
    passes.end(Pass::meshes);
    glDisable(GL_BLEND);
    passes.begin(Pass::sky, pixels);
    draw_sky(width, height);
    passes.end(Pass::sky);
    glEnable(GL_BLEND);

    const float metres_per_pixel =
        2.0f * std::tan(glm::radians(view_.field_of_view) * 0.5f) / static_cast<float>(std::max(height, 1));
    build_particle_batch(world, view_.position, view_.rotation * eng::math::right, view_.rotation * eng::math::up,
                         particles_, metres_per_pixel);
    passes.begin(Pass::particles, pixels);
    draw_particles(view_projection);
    passes.end(Pass::particles);

    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace app::window
