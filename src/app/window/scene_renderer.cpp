#include "app/window/scene_renderer.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <glm/gtc/type_ptr.hpp>

#include "app/window/model_library.hpp"
#include "app/window/primitive_mesh.hpp"
#include "platform/log.hpp"
#include "platform/visuals.hpp"

namespace app::window {

namespace {

constexpr const char* vertex_source = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 mvp;
uniform mat4 model;
uniform mat3 normal_matrix;
out vec3 world_normal;
out vec3 world_position;
void main() {
    world_normal = normal_matrix * normal;
    world_position = (model * vec4(position, 1.0)).xyz;
    gl_Position = mvp * vec4(position, 1.0);
}
)";

constexpr const char* fragment_source = R"(#version 330 core
in vec3 world_normal;
in vec3 world_position;
uniform vec4 colour;
uniform vec3 light_dir;
uniform vec3 light_pos;
uniform int point_light;
uniform vec3 light_colour;
uniform float ambient;
out vec4 frag;
void main() {
    vec3 n = normalize(world_normal);
    vec3 to_light = point_light != 0 ? normalize(light_pos - world_position) : -light_dir;
    float lambert = max(dot(n, to_light), 0.0);
    // Light from the sky all round: faces turned up get more of it than faces turned down.
    float sky = ambient * mix(0.45, 1.0, n.y * 0.5 + 0.5);
    frag = vec4(colour.rgb * (sky + lambert * light_colour), colour.a);
}
)";

const vec3 sky_colour{0.55f, 0.72f, 0.9f};
constexpr float ambient_light = 0.55f;

unsigned compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = fmt::format("{} shader: {}", kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool SceneRenderer::init(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        error = fmt::format("shader program: {}", log);
        return false;
    }
    u_mvp_ = glGetUniformLocation(program_, "mvp");
    u_model_ = glGetUniformLocation(program_, "model");
    u_normal_matrix_ = glGetUniformLocation(program_, "normal_matrix");
    u_colour_ = glGetUniformLocation(program_, "colour");
    u_light_dir_ = glGetUniformLocation(program_, "light_dir");
    u_light_pos_ = glGetUniformLocation(program_, "light_pos");
    u_point_light_ = glGetUniformLocation(program_, "point_light");
    u_light_colour_ = glGetUniformLocation(program_, "light_colour");
    u_ambient_ = glGetUniformLocation(program_, "ambient");
    for (auto shape : {"box", "cylinder", "sphere", "plane"}) upload(shape);
    return true;
}

SceneRenderer::~SceneRenderer() {
    for (auto& [name, mesh] : meshes_) {
        glDeleteBuffers(1, &mesh.buffer);
        glDeleteVertexArrays(1, &mesh.vertex_array);
    }
    if (program_) glDeleteProgram(program_);
}

void SceneRenderer::upload(std::string_view shape) {
    MeshData data;
    if (!make_primitive(shape, data)) return;
    GpuMesh mesh;
    mesh.vertex_count = static_cast<int>(data.vertices.size());
    glGenVertexArrays(1, &mesh.vertex_array);
    glGenBuffers(1, &mesh.buffer);
    glBindVertexArray(mesh.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    meshes_.emplace(std::string(shape), mesh);
}

void SceneRenderer::warn_unknown_shape(const std::string& shape) {
    if (warned_shapes_.insert(shape).second)
        eng::Log::warning(fmt::format("shape \"{}\" is neither a primitive nor a model: drawn as a box", shape));
}

void SceneRenderer::draw(const eng::World& world, int width, int height) {
    glClearColor(sky_colour.r, sky_colour.g, sky_colour.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawn_ = 0;

    if (eng::Camera* camera = eng::Camera::active(world)) {
        const eng::Transform& t = camera->transform();
        view_ = {t.position(), t.rotation(), camera->field_of_view, camera->near_clip, camera->far_clip};
    } else {
        view_ = default_view();
    }
    glm::mat4 view_projection = projection_matrix(view_, width, height) * view_matrix(view_.position, view_.rotation);

    vec3 light_dir = glm::normalize(vec3{0.4f, -1.0f, 0.3f});
    vec3 light_colour{1, 0.97f, 0.9f};
    vec3 light_pos{0};
    bool point_light = false;
    auto lights = world.find_objects_of_type<eng::Light>();
    if (!lights.empty()) {
        const eng::Light& light = *lights.front();
        light_colour = vec3{light.color.r, light.color.g, light.color.b} * light.intensity;
        light_dir = light.transform().forward();
        light_pos = light.transform().position();
        point_light = light.kind != "directional";
    }

    glEnable(GL_DEPTH_TEST);
    // Our frame is left-handed while the GPU's is right-handed, which flips every winding; the
    // shapes are closed, so drawing both sides costs little and needs no winding convention.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform3fv(u_light_dir_, 1, glm::value_ptr(light_dir));
    glUniform3fv(u_light_pos_, 1, glm::value_ptr(light_pos));
    glUniform1i(u_point_light_, point_light ? 1 : 0);
    glUniform3fv(u_light_colour_, 1, glm::value_ptr(light_colour));
    glUniform1f(u_ambient_, ambient_light);

    for (eng::MeshRenderer* renderer : world.find_objects_of_type<eng::MeshRenderer>()) {
        if (!eng::MeshRenderer::is_primitive(renderer->shape) && !ModelLibrary::is_model(renderer->shape))
            warn_unknown_shape(renderer->shape);
        eng::Color c = renderer->color();
        glm::mat4 object_to_world = renderer->transform().local_to_world();
        for (const ModelPart& part : ModelLibrary::parts(renderer->shape)) {
            auto mesh = meshes_.find(part.shape);
            if (mesh == meshes_.end()) continue;
            glm::mat4 model = object_to_world * part.local;
            glm::mat4 mvp = view_projection * model;
            glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(model)));
            vec4 colour{c.r * part.shade, c.g * part.shade, c.b * part.shade, c.a};
            glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniformMatrix4fv(u_model_, 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(u_normal_matrix_, 1, GL_FALSE, glm::value_ptr(normal_matrix));
            glUniform4fv(u_colour_, 1, glm::value_ptr(colour));
            glBindVertexArray(mesh->second.vertex_array);
            glDrawArrays(GL_TRIANGLES, 0, mesh->second.vertex_count);
        }
        ++drawn_;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace app::window
