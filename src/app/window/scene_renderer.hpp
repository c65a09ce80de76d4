#pragma once
// Draws the world as the player sees it through its active camera: a sky gradient, every mesh
// renderer (primitive shapes, composed shapes or model files) in its material's colour and
// texture, lit by the sun (the first directional light) with shadows from a shadow map, by the
// other lights within their range and by the sky all round, faded into the distance fog of the
// scene's atmosphere, and then the particles of every live particle system. Meshes outside the
// view (or the sun's map) are skipped; opaque ones are drawn nearest first so hidden pixels are
// rejected by depth before they are shaded, see-through ones farthest first.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/camera_view.hpp"
#include "app/window/gl_program.hpp"
#include "app/window/gpu_mesh.hpp"
#include "app/window/model_cache.hpp"
#include "app/window/particle_batch.hpp"
#include "app/window/pass_timer.hpp"
#include "app/window/texture_cache.hpp"
#include "app/window/view_frustum.hpp"
#include "platform/visuals.hpp"
#include "platform/world.hpp"

namespace app::window {

// The sun's shadow map: a square depth picture of what the sun sees around the view's focus.
struct ShadowSetup {
    glm::mat4 light_matrix{1};  // world to the map's clip space
    float texel = 0;            // one map pixel in the map's 0..1 coordinates
};

// An orthographic view along `sun_direction` (where the light goes) covering `radius` metres
// about `focus`, moved in whole map pixels so the shadows' edges do not crawl as the view moves.
ShadowSetup fit_shadow(vec3 focus, vec3 sun_direction, float radius, int map_size);

// How the sun's shadow map is made and read.
struct ShadowDetail {
    int map_size = 1024;  // pixels each way
    bool smooth = true;   // four map pixels blended at every look-up, else the nearest one
};
// For a shadow quality of the player's settings ("low", "medium", "high"; anything else reads as
// medium).
ShadowDetail shadow_detail(std::string_view shadow_quality);

// Where the lit program works out the light: per pixel (the look the game always had) or, at
// the lower qualities, per vertex where that is exact or nearly so on a flat face (the light
// from far away, texture coordinates, the place in the sun's map), leaving the pixel the look-ups,
// the fog and the point lights.
enum class Shading { per_pixel, per_vertex };
// For a graphics quality of the player's settings ("low", "medium", "high"; anything else reads
// as medium).
Shading shading_for(std::string_view graphics_quality);

// A program's two stages as written, below the version line that the profile puts first.
struct ShaderSources {
    std::string name;
    std::string vertex, fragment;
};

class SceneRenderer {
public:
    // Every program the renderer builds, each variant of the lit one on its own.
    static std::vector<ShaderSources> shader_sources();

    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context; false with `error` when the shaders fail.
    // Again after release_gpu(), in a new context.
    bool init(std::string& error);
    // Frees every GPU object (programs, meshes, textures, the shadow map, buffers); what they
    // were made from stays (pictures, model triangles, a road's mesh with its renderer), so
    // init() in a new context and the next frames make them again without reading a file.
    void release_gpu();

    // Draws into the framebuffer bound now (restored after the shadow pass), `width` x `height`;
    // each pass timed by `timer` when given, every colour it draws times `brightness` (a modal
    // panel's dimming of what lies behind it).
    void draw(const eng::World& world, int width, int height, PassTimer* timer = nullptr, float brightness = 1);
    // The sun's shadow map (1024 pixels, smooth, unless set).
    void set_shadow_detail(const ShadowDetail& detail);
    const ShadowDetail& shadow_detail() const { return shadow_detail_; }
    // Per pixel unless set.
    void set_shading(Shading shading) { shading_ = shading; }
    Shading shading() const { return shading_; }

    // Where the view stood in the last frame drawn (the active camera's or the default one).
    const ViewSetup& last_view() const { return view_; }
    int renderers_drawn() const { return drawn_; }
    // Mesh parts that reached the rasteriser in the last frame, in the view and in the sun's map.
    int parts_in_view() const { return parts_in_view_; }
    int parts_in_shadow() const { return parts_in_shadow_; }
    int particles_drawn() const { return particles_.particles; }
    int lights_used() const { return lights_used_; }

private:
    struct DrawItem {
        const GpuMesh* mesh;
        glm::mat4 model;
        vec4 colour;
        unsigned texture;
        bool world_uv;
        float uv_scale;
        bool casts_shadow;
        BoundingSphere bounds{};  // in the world
        float distance = 0;       // from the view to the centre
        unsigned points = 0;      // the point lights that reach it, a bit per light
        int variant = 0;          // of the lit program
        bool mirrored = false;    // placed with a negative scale, which turns its faces inside out
    };
    // Copies of one mesh drawn in one call: the same program, texture and lights.
    struct Batch {
        const GpuMesh* mesh;
        int variant;
        unsigned texture;
        float uv_scale;
        unsigned points;
        bool slab;
        bool mirrored;
        float distance;  // of its nearest copy
        int first, count;  // in instances_
        bool see_through = false;  // blended over what lies behind; opaque ones write without reading
    };
    // One variant of the lit program with the locations it is fed through.
    struct LitVariant {
        GlProgram program;
        int uv_scale = -1, point_count = -1, point_position = -1, point_colour = -1;
        unsigned lights_sent = ~0u;  // the point-light set last uploaded (a bit per light), ~0: none yet
    };
    static constexpr int max_points_per_mesh = 4;
    static constexpr int lit_variants = 24;
    static int variant_of(const DrawItem& item, bool lit_by_points, bool in_sun_map, Shading shading) {
        int surface = item.texture ? (item.world_uv ? 2 : 1) : 0;
        return surface + (lit_by_points ? 3 : 0) + (in_sun_map ? 6 : 0) + (shading == Shading::per_vertex ? 12 : 0);
    }
    void collect(const eng::World& world);
    void plan_shadows(const ShadowSetup& shadow, const glm::mat4& view_projection);
    void plan_view(const glm::mat4& view_projection, const ShadowSetup& shadow, int height);
    void add_instance(const DrawItem& item);
    void draw_shadows(const ShadowSetup& shadow);
    void set_face_culling(const Batch& batch, bool view_mirrors);
    void draw_sky(int width, int height);
    void set_frame_uniforms(GlProgram& program, const glm::mat4& view_projection, const ShadowSetup& shadow);
    unsigned points_reaching(const BoundingSphere& bounds) const;
    void draw_items(const glm::mat4& view_projection, const ShadowSetup& shadow);
    void draw_particles(const glm::mat4& view_projection);
    void warn_unknown_shape(const std::string& shape);
    // The GPU copy of a mesh made by code, uploaded on its first draw.
    const GpuMesh& generated_mesh(const std::shared_ptr<const eng::GeneratedMesh>& source);
    struct GeneratedGpuMesh {
        std::weak_ptr<const eng::GeneratedMesh> source;
        GpuMesh mesh;
    };

    LitVariant lit_[lit_variants];
    GlProgram shadow_, sky_, particles_program_;
    std::map<std::string, GpuMesh, std::less<>> primitives_;
    std::map<const eng::GeneratedMesh*, GeneratedGpuMesh> generated_;
    TextureCache textures_;
    ModelCache models_{textures_};
    std::set<std::string, std::less<>> warned_shapes_;
    std::vector<const eng::Light*> lights_in_order_;
    std::vector<DrawItem> items_;
    std::vector<DrawItem*> opaque_, see_through_, casters_;
    std::vector<MeshInstance> instances_;  // this frame's, uploaded once to instance_buffer_
    std::vector<Batch> shadow_batches_, view_batches_;
    ParticleBatch particles_;

    unsigned shadow_framebuffer_ = 0, shadow_texture_ = 0;
    ShadowDetail shadow_detail_;
    Shading shading_ = Shading::per_pixel;
    unsigned empty_vertex_array_ = 0;
    unsigned particle_array_ = 0, particle_buffer_ = 0;
    unsigned instance_buffer_ = 0;

    // Per frame: the view, the sun and the air.
    ViewSetup view_;
    vec3 sun_direction_{0.4f, -1, 0.3f};
    vec3 sun_colour_{1, 0.97f, 0.9f};
    vec3 zenith_{0.28f, 0.5f, 0.85f}, horizon_{0.72f, 0.82f, 0.92f}, fog_colour_{0.72f, 0.8f, 0.88f};
    float fog_density_ = 0.004f;
    static constexpr int max_lights = 8;
    vec4 light_position_[max_lights]{};  // w = 0: a direction (another directional light)
    vec4 light_colour_[max_lights]{};    // rgb times intensity, w = range
    int lights_used_ = 0;
    int far_lights_ = 0;  // directional ones other than the sun, first in the arrays
    float brightness_ = 1;
    int drawn_ = 0;
    int parts_in_view_ = 0, parts_in_shadow_ = 0;
};

}  // namespace app::window
