/*
 * Describes shapes as lists of primitive meshes, each with a matrix that places it. A lookup tries
 * the four primitives first, then the composed models, and falls back to a box. Both tables are
 * built on first use and never changed, so references and names handed out stay valid while the
 * program runs.
 */
#include "app/window/model_library.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>

#include "platform/visuals.hpp"

namespace app::window {

namespace {

// Scale applies first, then rotation, then translation, so the scale is along the primitive's own
// axes and the position is not affected by either.
glm::mat4 place(vec3 position, vec3 scale, vec3 euler_degrees = {0, 0, 0}) {
    glm::mat4 m = glm::translate(glm::mat4(1), position);
    m = m * glm::mat4_cast(eng::math::euler(euler_degrees));
    return glm::scale(m, scale);
}

using Models = std::map<std::string, std::vector<ModelPart>, std::less<>>;

const Models& models() {
    static const Models all = [] {
        Models m;
        // About 2 m wide and 4 m long, resting on y = 0, nose along +z.
        std::vector<ModelPart> car = {
            {"box", place({0, 0.75f, 0}, {2.0f, 0.7f, 4.2f})},
            {"box", place({0, 1.35f, -0.3f}, {1.7f, 0.55f, 2.0f}), 0.75f},
        };
        // Four wheels, one for each pair of x and z. The 90 degree turn about z lays the
        // cylinder's y axis along x, so 0.15 scales the wheel's width. For a cylinder one unit
        // across, 0.9 with its centre at 0.45 just touches y = 0.
        for (float x : {-1.0f, 1.0f})
            for (float z : {-1.35f, 1.35f})
                car.push_back({"cylinder", place({x, 0.45f, z}, {0.9f, 0.15f, 0.9f}, {0, 0, 90}), 0.15f});
        m.emplace("car", std::move(car));
        // The last cylinder is turned about x, so its length runs along z, the way a car's nose
        // points.
        m.emplace("turret", std::vector<ModelPart>{
                                {"cylinder", place({0, 0.25f, 0}, {1.2f, 0.25f, 1.2f})},
                                {"box", place({0, 0.7f, 0}, {0.8f, 0.4f, 0.9f}), 0.85f},
                                {"cylinder", place({0, 0.7f, 0.9f}, {0.18f, 0.6f, 0.18f}, {90, 0, 0}), 0.5f},
                            });
        m.emplace("tree", std::vector<ModelPart>{
                              {"cylinder", place({0, 1.0f, 0}, {0.35f, 1.0f, 0.35f}), 0.45f},
                              {"sphere", place({0, 2.8f, 0}, {2.4f, 2.4f, 2.4f})},
                          });
        return m;
    }();
    return all;
}

}  // namespace

const std::vector<ModelPart>& ModelLibrary::parts(std::string_view shape) {
    static const std::map<std::string_view, std::vector<ModelPart>> primitives = {
        {"box", {{"box", glm::mat4(1)}}},
        {"cylinder", {{"cylinder", glm::mat4(1)}}},
        {"sphere", {{"sphere", glm::mat4(1)}}},
        {"plane", {{"plane", glm::mat4(1)}}},
    };
    if (auto it = primitives.find(shape); it != primitives.end()) return it->second;
    if (auto it = models().find(shape); it != models().end()) return it->second;
    // An unknown name still gives something to draw; is_model tells whether a name is a composed
    // model.
    return primitives.at("box");
}

bool ModelLibrary::is_model(std::string_view name) { return models().find(name) != models().end(); }

// The views point into the map's own keys, and come in its sorted order: car, tree, turret.
std::vector<std::string_view> ModelLibrary::model_names() {
    std::vector<std::string_view> names;
    for (auto& [name, parts_of_model] : models()) names.push_back(name);
    return names;
}

}  // namespace app::window
