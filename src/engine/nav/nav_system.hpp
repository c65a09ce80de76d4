#pragma once
// The navigation backend: bakes (or reads from the cache) the navigation mesh of each scene
// when it has loaded, and moves every agent through a Detour crowd once per physics step.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "nav_geometry.hpp"
#include "platform/navigation.hpp"
#include "platform/world.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace eng {

class NavSystem : public System {
public:
    explicit NavSystem(World& world, NavBakeSettings settings = {});
    ~NavSystem() override;

    // The world's navigation backend, installed on first use when the application did not.
    static NavSystem& ensure(World& world);
    static NavSystem* find(const World& world);

    // Makes the mesh of the world's current surfaces and obstacles: from the meshes shipped
    // with the assets (assets/navmesh, made by the build) when one holds this content, else from
    // the cache in the data directory, else by baking (and then caching). False when there is
    // nothing walkable.
    bool rebuild();
    // Where the meshes shipped with the assets live.
    static std::filesystem::path shipped_dir();
    bool has_navmesh() const { return nav_ != nullptr; }
    int bake_count() const { return bakes_; }
    int cache_load_count() const { return cache_loads_; }
    int shipped_load_count() const { return shipped_loads_; }
    // Wall-clock seconds the last rebuild took (reading or baking), for benchmark reports.
    double last_rebuild_seconds() const { return last_rebuild_seconds_; }
    std::uint64_t key() const { return key_; }
    int polygon_count() const { return polygons_; }
    const NavBakeSettings& settings() const { return settings_; }
    // The nearest point of the mesh within `half_extents` of `point`.
    std::optional<vec3> nearest_point(vec3 point, vec3 half_extents) const;

    // ---- the agents' side ----
    void add_agent(NavMeshAgent& agent);
    void remove_agent(NavMeshAgent& agent);
    bool set_destination(NavMeshAgent& agent, vec3 destination);
    void reset_path(NavMeshAgent& agent);
    bool has_path(const NavMeshAgent& agent) const;
    float remaining_distance(const NavMeshAgent& agent) const;
    bool on_navmesh(const NavMeshAgent& agent) const;
    vec3 velocity(const NavMeshAgent& agent) const;
    vec3 steering_target(const NavMeshAgent& agent) const;
    // One path query: nearest polygons of both ends, the polygon path, its corners.
    bool find_path(vec3 from, vec3 to, std::vector<vec3>& corners) const;
    dtNavMeshQuery* query() const { return query_; }
    dtNavMesh* mesh() const { return nav_; }

    void scene_unloading() override;
    void scene_loaded() override;
    void physics_step(float dt) override;
    void dump(nlohmann::json& state) const override;

private:
    struct Entry {
        std::weak_ptr<Component> alive;
        NavMeshAgent* agent = nullptr;
        std::uint64_t written_version = 0;
        vec3 target{0};        // the destination's nearest point on the mesh
        bool wants_target = false;  // a destination waits for the agent's slot or the mesh
        bool arrived = false;
    };
    Entry* entry_of(const NavMeshAgent& agent);
    const Entry* entry_of(const NavMeshAgent& agent) const;
    void release_mesh();
    bool install_tile(const std::vector<unsigned char>& tile);
    void place(Entry& entry);
    void request_target(Entry& entry);
    void sync_parameters(const Entry& entry);

    World& world_;
    NavBakeSettings settings_;
    dtNavMesh* nav_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    std::vector<Entry> entries_;
    std::uint64_t key_ = 0;
    std::uint64_t steps_ = 0;  // crowd updates so far: whose turn it is to shorten its corridor
    int polygons_ = 0;
    int bakes_ = 0;
    int cache_loads_ = 0;
    int shipped_loads_ = 0;
    double last_rebuild_seconds_ = 0;
};

}  // namespace eng
