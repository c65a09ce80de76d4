#include "app/window/scene_renderer.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/window/model_library.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/visuals.hpp"

namespace app::window {

namespace {

// The sun's map covers this many metres each way about the view's focus; 1024 pixels over it
// give shadows about 8 cm sharp, enough for a car's wheels, at a cost a software rasteriser
// carries at 60 frames a second.
constexpr int shadow_map_size = 1024;
constexpr float shadow_radius = 40;
// Ground slabs and other things this wide only ever receive shadows: nothing lies under them.
constexpr float widest_caster = 60;

// Faces are flat, so light from far away (the sky, the sun, other directional lights) is the
// same over a whole face and is worked out per vertex; only the shadow, the point lights and the
// fog change across a face and are worked out per pixel.
constexpr const char* lit_vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 view_projection;
uniform mat4 model;
uniform mat3 normal_matrix;
uniform mat4 light_matrix;
uniform vec3 sun_direction;
uniform vec3 sky_ambient;
uniform vec3 ground_ambient;
uniform int light_count;
uniform vec4 light_position[8];
uniform vec4 light_colour[8];
out vec3 v_normal;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_light;
out vec3 v_far_light;
out float v_sun;
void main() {
    vec4 world = model * vec4(position, 1.0);
    vec3 n = normalize(normal_matrix * normal);
    v_world = world.xyz;
    v_normal = n;
    v_uv = uv;
    // Looked up a little off the surface, so a face does not shadow itself.
    v_light = light_matrix * vec4(world.xyz + n * 0.06, 1.0);
    v_sun = max(dot(n, -sun_direction), 0.0);
    vec3 light = mix(ground_ambient, sky_ambient, n.y * 0.5 + 0.5);
    for (int i = 0; i < light_count; ++i)
        if (light_position[i].w == 0.0) light += max(dot(n, -light_position[i].xyz), 0.0) * light_colour[i].rgb;
    v_far_light = light;
    gl_Position = view_projection * world;
}
)";

constexpr const char* lit_fragment = R"(#version 330 core
in vec3 v_normal;
in vec3 v_world;
in vec2 v_uv;
in vec4 v_light;
in vec3 v_far_light;
in float v_sun;
uniform vec4 colour;
uniform sampler2D albedo;
uniform int textured;
uniform int world_uv;
uniform float uv_scale;
uniform sampler2DShadow shadow_map;
uniform vec3 sun_colour;
uniform vec3 camera_position;
uniform vec3 fog_colour;
uniform float fog_density;
uniform int point_lights;
uniform int light_count;
uniform vec4 light_position[8];
uniform vec4 light_colour[8];
out vec4 frag;

float sunlit() {
    vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // The map is read with linear filtering, so one look-up already blends four neighbours.
    return texture(shadow_map, vec3(p.xy, p.z - 0.0008));
}

void main() {
    vec4 base = colour;
    if (textured != 0) {
        vec2 uv = v_uv;
        if (world_uv != 0) {
            vec3 a = abs(v_normal);
            uv = (a.y > 0.5 ? v_world.xz : (a.x > a.z ? v_world.zy : v_world.xy)) / uv_scale;
        }
        base *= texture(albedo, uv);
    }
    float sun = v_sun;
    if (sun > 0.0) sun *= sunlit();
    vec3 light = v_far_light + sun * sun_colour;
    if (point_lights != 0) {
        vec3 n = normalize(v_normal);
        for (int i = 0; i < light_count; ++i) {
            if (light_position[i].w == 0.0) continue;
            vec3 to_light = light_position[i].xyz - v_world;
            float d = length(to_light);
            float fade = clamp(1.0 - d / light_colour[i].w, 0.0, 1.0);
            light += max(dot(n, to_light / max(d, 1e-4)), 0.0) * fade * fade * light_colour[i].rgb;
        }
    }
    vec3 lit = base.rgb * light;
    float fog = 1.0 - exp(-fog_density * length(v_world - camera_position));
    frag = vec4(mix(lit, fog_colour, fog), base.a);
}
)";

constexpr const char* shadow_vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 light_model;
void main() { gl_Position = light_model * vec4(position, 1.0); }
)";

constexpr const char* shadow_fragment = R"(#version 330 core
void main() {}
)";

// One triangle over the whole screen, drawn after everything else at the far plane, so only the
// pixels that nothing covers pay for it. The view ray is linear across the screen, so it is
// worked out at the corners and only normalised per pixel.
constexpr const char* sky_vertex = R"(#version 330 core
uniform mat3 camera_rotation;
uniform vec2 half_extent;  // tan(fov / 2) times the aspect, and tan(fov / 2)
out vec3 ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    ray = camera_rotation * vec3(p * half_extent, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* sky_fragment = R"(#version 330 core
in vec3 ray;
uniform vec3 zenith;
uniform vec3 horizon;
uniform vec3 fog_colour;
uniform vec3 sun_direction;
uniform vec3 sun_colour;
out vec4 frag;
void main() {
    vec3 dir = normalize(ray);
    vec3 c = dir.y > 0.0 ? mix(horizon, zenith, sqrt(dir.y)) : mix(horizon, fog_colour, min(-dir.y * 6.0, 1.0));
    float toward_sun = max(dot(dir, -sun_direction), 0.0);
    float t2 = toward_sun * toward_sun, t4 = t2 * t2, t8 = t4 * t4;
    float t64 = t8 * t8; t64 *= t64; t64 *= t64;
    c += sun_colour * (t64 * t64 * 1.5 + t8 * 0.12);
    frag = vec4(c, 1.0);
}
)";

constexpr const char* particle_vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 corner;
layout(location = 2) in vec4 colour;
layout(location = 3) in float streak;
uniform mat4 view_projection;
out vec2 v_corner;
out vec4 v_colour;
out float v_streak;
void main() {
    v_corner = corner;
    v_colour = colour;
    v_streak = streak;
    gl_Position = view_projection * vec4(position, 1.0);
}
)";

constexpr const char* particle_fragment = R"(#version 330 core
in vec2 v_corner;
in vec4 v_colour;
in float v_streak;
out vec4 frag;
void main() {
    vec2 p = v_corner * 2.0 - 1.0;
    float shape = v_streak > 0.5 ? (1.0 - abs(p.x)) * (1.0 - p.y * p.y) : 1.0 - smoothstep(0.35, 1.0, length(p));
    float a = v_colour.a * shape;
    if (a < 0.004) discard;
    frag = vec4(v_colour.rgb, a);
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

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    if (shadow_framebuffer_) glDeleteFramebuffers(1, &shadow_framebuffer_);
    if (shadow_texture_) glDeleteTextures(1, &shadow_texture_);
    if (empty_vertex_array_) glDeleteVertexArrays(1, &empty_vertex_array_);
    if (particle_buffer_) glDeleteBuffers(1, &particle_buffer_);
    if (particle_array_) glDeleteVertexArrays(1, &particle_array_);
}

bool SceneRenderer::init(std::string& error) {
    if (!lit_.build("scene", lit_vertex, lit_fragment, error) ||
        !shadow_.build("shadow", shadow_vertex, shadow_fragment, error) ||
        !sky_.build("sky", sky_vertex, sky_fragment, error) ||
        !particles_program_.build("particles", particle_vertex, particle_fragment, error))
        return false;
    for (auto shape : {"box", "cylinder", "sphere", "plane"}) {
        MeshData data;
        if (make_primitive(shape, data)) primitives_.emplace(shape, GpuMesh(data));
    }

    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_map_size, shadow_map_size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadow_framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map's framebuffer is incomplete";
        return false;
    }

    glGenVertexArrays(1, &empty_vertex_array_);
    glGenVertexArrays(1, &particle_array_);
    glGenBuffers(1, &particle_buffer_);
    glBindVertexArray(particle_array_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, colour)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, streak)));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::warn_unknown_shape(const std::string& shape) {
    if (warned_shapes_.insert(shape).second)
        eng::Log::warning(fmt::format("shape \"{}\" is neither a primitive nor a model: drawn as a box", shape));
}

void SceneRenderer::collect(const eng::World& world) {
    if (eng::Camera* camera = eng::Camera::active(world)) {
        const eng::Transform& t = camera->transform();
        view_ = {t.position(), t.rotation(), camera->field_of_view, camera->near_clip, camera->far_clip};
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
    const eng::Light* sun = nullptr;
    for (const eng::Light* light : world.find_objects_of_type<eng::Light>())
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
    for (const eng::Light* light : world.find_objects_of_type<eng::Light>()) {
        vec3 colour = to_vec3(light->color) * light->intensity;
        if (light->intensity <= 0 || light == sun) continue;
        const eng::Transform& t = light->transform();
        if (light->kind == "directional") {
            others.push_back({0, vec4(glm::normalize(t.forward()), 0), vec4(colour * sun_strength * 0.5f, 0)});
            continue;
        }
        vec3 p = t.position();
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
    for (int i = 0; i < lights_used_; ++i) {
        light_position_[i] = others[static_cast<std::size_t>(i)].position;
        light_colour_[i] = others[static_cast<std::size_t>(i)].colour;
    }

    items_.clear();
    drawn_ = 0;
    const std::filesystem::path& assets = eng::Assets::root();
    for (eng::MeshRenderer* renderer : world.find_objects_of_type<eng::MeshRenderer>()) {
        eng::MaterialRef material = renderer->material();
        eng::Color c = material ? material->color : eng::Color{};
        vec4 paint{c.r, c.g, c.b, c.a};
        unsigned material_texture = 0;
        float uv_scale = 4;
        if (material && !material->texture.empty()) {
            material_texture = textures_.get(assets / "models" / "textures" / (material->texture + ".png"));
            uv_scale = material->texture_scale;
        }
        glm::mat4 object_to_world = renderer->transform().local_to_world();
        const GpuModel* model = renderer->model.empty() ? nullptr : models_.get(assets, renderer->model);
        if (model) {
            for (const GpuModelPart& part : model->parts) {
                if (part.painted)
                    items_.push_back({&part.mesh, object_to_world, paint, material_texture ? material_texture : part.texture,
                                      false, uv_scale, true});
                else
                    items_.push_back({&part.mesh, object_to_world, vec4(vec3(part.colour), c.a), part.texture, false, 1, true});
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
            }
        }
        ++drawn_;
    }
}

void SceneRenderer::draw_shadows(const ShadowSetup& shadow) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_framebuffer_);
    glViewport(0, 0, shadow_map_size, shadow_map_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Pushed back by its slope, so lit faces do not speckle with their own shadow.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadow_.id());
    int u = shadow_.uniform("light_model");
    for (const DrawItem& item : items_) {
        if (item.colour.a < 0.5f || !item.casts_shadow) continue;  // see-through things cast none
        glm::mat4 m = shadow.light_matrix * item.model;
        glUniformMatrix4fv(u, 1, GL_FALSE, glm::value_ptr(m));
        item.mesh->draw();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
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
    glBindVertexArray(empty_vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::draw_items(const glm::mat4& view_projection, const ShadowSetup& shadow) {
    glEnable(GL_DEPTH_TEST);
    glUseProgram(lit_.id());
    glUniformMatrix4fv(lit_.uniform("view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniformMatrix4fv(lit_.uniform("light_matrix"), 1, GL_FALSE, glm::value_ptr(shadow.light_matrix));
    glUniform3fv(lit_.uniform("sun_direction"), 1, glm::value_ptr(sun_direction_));
    glUniform3fv(lit_.uniform("sun_colour"), 1, glm::value_ptr(sun_colour_));
    // Light from the sky all round: its colour from above, a darker bounce from the ground.
    vec3 sky_ambient = glm::mix(horizon_, zenith_, 0.35f) * 0.62f;
    vec3 ground_ambient = glm::mix(horizon_, vec3{0.45f, 0.4f, 0.32f}, 0.5f) * 0.32f;
    glUniform3fv(lit_.uniform("sky_ambient"), 1, glm::value_ptr(sky_ambient));
    glUniform3fv(lit_.uniform("ground_ambient"), 1, glm::value_ptr(ground_ambient));
    glUniform3fv(lit_.uniform("camera_position"), 1, glm::value_ptr(view_.position));
    glUniform3fv(lit_.uniform("fog_colour"), 1, glm::value_ptr(fog_colour_));
    glUniform1f(lit_.uniform("fog_density"), fog_density_);
    glUniform1i(lit_.uniform("light_count"), lights_used_);
    int points = 0;
    for (int i = 0; i < lights_used_; ++i) points += light_position_[i].w != 0;
    glUniform1i(lit_.uniform("point_lights"), points);
    glUniform4fv(lit_.uniform("light_position"), max_lights, glm::value_ptr(light_position_[0]));
    glUniform4fv(lit_.uniform("light_colour"), max_lights, glm::value_ptr(light_colour_[0]));
    glUniform1i(lit_.uniform("albedo"), 0);
    glUniform1i(lit_.uniform("shadow_map"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glActiveTexture(GL_TEXTURE0);

    int u_model = lit_.uniform("model"), u_normal = lit_.uniform("normal_matrix"), u_colour = lit_.uniform("colour"),
        u_textured = lit_.uniform("textured"), u_world_uv = lit_.uniform("world_uv"),
        u_uv_scale = lit_.uniform("uv_scale");
    unsigned bound_texture = ~0u;
    // Opaque things first, so what shows through the see-through ones is already there.
    for (int pass = 0; pass < 2; ++pass) {
        for (const DrawItem& item : items_) {
            if ((item.colour.a < 0.999f) != (pass == 1)) continue;
            glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
            glUniformMatrix4fv(u_model, 1, GL_FALSE, glm::value_ptr(item.model));
            glUniformMatrix3fv(u_normal, 1, GL_FALSE, glm::value_ptr(normal_matrix));
            glUniform4fv(u_colour, 1, glm::value_ptr(item.colour));
            glUniform1i(u_textured, item.texture ? 1 : 0);
            glUniform1i(u_world_uv, item.world_uv ? 1 : 0);
            glUniform1f(u_uv_scale, item.uv_scale);
            if (item.texture && item.texture != bound_texture) {
                glBindTexture(GL_TEXTURE_2D, item.texture);
                bound_texture = item.texture;
            }
            item.mesh->draw();
        }
    }
}

void SceneRenderer::draw_particles(const glm::mat4& view_projection) {
    if (particles_.particles == 0) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(particles_program_.id());
    glUniformMatrix4fv(particles_program_.uniform("view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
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

void SceneRenderer::draw(const eng::World& world, int width, int height) {
    collect(world);
    glm::mat4 view_projection = projection_matrix(view_, width, height) * view_matrix(view_.position, view_.rotation);
    vec3 forward = view_.rotation * eng::math::forward;
    ShadowSetup shadow = fit_shadow(view_.position + forward * (shadow_radius * 0.6f), sun_direction_, shadow_radius,
                                    shadow_map_size);

    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    // Our frame is left-handed while the GPU's is right-handed, which flips every winding; the
    // shapes are closed, so drawing both sides costs little and needs no winding convention.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    draw_shadows(shadow);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_items(view_projection, shadow);
    glDisable(GL_BLEND);
    draw_sky(width, height);
    glEnable(GL_BLEND);

    build_particle_batch(world, view_.position, view_.rotation * eng::math::right, view_.rotation * eng::math::up,
                         particles_);
    draw_particles(view_projection);

    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace app::window
