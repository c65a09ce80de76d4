#pragma once
// Composed models: a few named shapes built from primitives, for renderers whose shape is a
// model name. A name that is neither a primitive nor a model is drawn as a box.
#include <string_view>
#include <vector>

#include "app/window/window_math.hpp"

namespace app::window {

struct ModelPart {
    std::string_view shape;  // a primitive
    glm::mat4 local;         // placement within the model
    float shade = 1;         // multiplies the renderer's colour (dark tyres, bright glass)
};

class ModelLibrary {
public:
    // The parts that draw `shape`: the primitive itself, a model's parts, or a box.
    static const std::vector<ModelPart>& parts(std::string_view shape);
    static bool is_model(std::string_view name);
    static std::vector<std::string_view> model_names();
};

}  // namespace app::window
