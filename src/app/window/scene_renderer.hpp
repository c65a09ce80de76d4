#pragma once
// Draws the world's mesh renderers through its active camera, lit by its first enabled light
// (or a default sun): one colour per renderer, Lambert shading over a sky-lit ambient.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app/window/camera_view.hpp"
#include "platform/world.hpp"

namespace app::window {

class SceneRenderer {
public:
    // Needs a current OpenGL 3.3 core context; false with `error` when the shaders fail.
    bool init(std::string& error);
    ~SceneRenderer();

    void draw(const eng::World& world, int width, int height);

    // Where the view stood in the last frame drawn (the active camera's or the default one).
    const ViewSetup& last_view() const { return view_; }
    int renderers_drawn() const { return drawn_; }

private:
    struct GpuMesh {
        unsigned vertex_array = 0, buffer = 0;
        int vertex_count = 0;
    };
    void upload(std::string_view shape);
    void warn_unknown_shape(const std::string& shape);

    unsigned program_ = 0;
    int u_mvp_ = -1, u_model_ = -1, u_normal_matrix_ = -1, u_colour_ = -1, u_light_dir_ = -1, u_light_pos_ = -1,
        u_point_light_ = -1, u_light_colour_ = -1, u_ambient_ = -1;
    std::map<std::string, GpuMesh, std::less<>> meshes_;
    std::set<std::string, std::less<>> warned_shapes_;
    ViewSetup view_;
    int drawn_ = 0;
};

}  // namespace app::window
