/*
 * Owns the Detour mesh, query and crowd of one world and steers the registered agents with them.
 * Loading a scene runs rebuild, which takes the tile from the shipped meshes, the disk cache or a
 * fresh bake, installs it and places the agents in the new crowd. Each physics step feeds
 * positions and settings into the crowd, updates it, then moves the objects it is in charge of and
 * marks arrivals. An entry pairs an agent with a weak handle that tells whether the pointer may
 * still be used; a crowd index of -1 means no place in the crowd.
 */
#include "nav_system.hpp"

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "nav_baker.hpp"
#include "platform/file_source.hpp"
#include "nav_cache.hpp"

#include <chrono>
#include "platform/assets.hpp"
#include "platform/log.hpp"

namespace eng {

namespace {
constexpr int max_agents = 256;
constexpr float max_agent_radius = 4;
// Half sizes of the search box round a requested point: 5 units each way along x and z, 10 up and
// down, so a destination 8 units above a road still lands on it.
constexpr float destination_half_extents[3] = {5, 10, 5};
// The agents' velocity sampling: 11 directions and speeds (5 divisions on 2 rings and the
// centre), refined twice round the best. Detour's own setting (7 divisions, five refinements)
// samples three times as often, and was most of the crowd's cost with a hundred cars; the cars
// read only the direction it picks.
constexpr int avoidance_type = 0;
constexpr unsigned char avoidance_divisions = 5, avoidance_rings = 2, avoidance_depth = 2;
// Each agent shortens its corridor to the corners it can see (a navigation-mesh ray) on every
// fourth step, the agents taking turns, instead of all of them on every step.
constexpr int visibility_period = 4;

// After physics (20), so within a step the crowd reads the bodies where the physics left them.
const SystemFactories nav_factory("navigation", 25, [](World& world, const SystemOptions&) -> std::unique_ptr<System> {
    if (world.system<NavSystem>()) return nullptr;
    return std::make_unique<NavSystem>(world);
});

const float* raw(const vec3& v) { return &v.x; }
vec3 from_raw(const float* p) { return {p[0], p[1], p[2]}; }
}  // namespace

NavSystem::NavSystem(World& world, NavBakeSettings settings) : world_(world), settings_(settings) {}

// Living agents can outlast the system, so their pointers back to it are cleared; expired ones
// must not be touched.
NavSystem::~NavSystem() {
    release_mesh();
    for (auto& e : entries_)
        if (!e.alive.expired()) e.agent->system_ = nullptr;
}

NavSystem& NavSystem::ensure(World& world) {
    if (auto* s = world.system<NavSystem>()) return *s;
    return world.add_system(std::make_unique<NavSystem>(world));
}

NavSystem* NavSystem::find(const World& world) { return world.system<NavSystem>(); }

// Also cleans up after a half-finished install, as Detour's free functions accept null. The
// agents' indexes are reset as well, because a number from this crowd could name another agent in
// the next one.
void NavSystem::release_mesh() {
    for (auto& e : entries_)
        if (e.agent && !e.alive.expired()) e.agent->crowd_index_ = -1;
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(nav_);
    crowd_ = nullptr;
    query_ = nullptr;
    nav_ = nullptr;
    polygons_ = 0;
}

// Makes mesh, query and crowd together or none of them, so code that finds `query_` set may use
// `crowd_` too. The tile is copied because Detour keeps the block and later frees it with its own
// allocator.
bool NavSystem::install_tile(const std::vector<unsigned char>& tile) {
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    std::memcpy(data, tile.data(), tile.size());
    nav_ = dtAllocNavMesh();
    if (!nav_ || dtStatusFailed(nav_->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
        // A failed init has not taken over the block, so it is freed here; after a successful one
        // DT_TILE_FREE_DATA leaves that to the mesh.
        dtFree(data);
        release_mesh();
        return false;
    }
    query_ = dtAllocNavMeshQuery();
    crowd_ = dtAllocCrowd();
    if (!query_ || dtStatusFailed(query_->init(nav_, 2048)) || !crowd_ ||
        !crowd_->init(max_agents, max_agent_radius, nav_)) {
        release_mesh();
        return false;
    }
    dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(avoidance_type);
    avoidance.adaptiveDivs = avoidance_divisions;
    avoidance.adaptiveRings = avoidance_rings;
    avoidance.adaptiveDepth = avoidance_depth;
    crowd_->setObstacleAvoidanceParams(avoidance_type, &avoidance);
    const dtMeshTile* t = static_cast<const dtNavMesh*>(nav_)->getTile(0);
    polygons_ = t && t->header ? t->header->polyCount : 0;
    return true;
}

std::filesystem::path NavSystem::shipped_dir() {
    const auto& root = Assets::root();
    return root.empty() ? std::filesystem::path{} : root / "navmesh";
}

// Tries the shipped mesh, then the cache, then a bake, and stops at the first tile that installs;
// a null `nav_` is the sign that the next source is needed. False means that the world has no
// walkable geometry, which is not logged here, or that the bake failed, which is. The old mesh is
// gone in both cases.
bool NavSystem::rebuild() {
    const auto started = std::chrono::steady_clock::now();
    struct Timer {
        std::chrono::steady_clock::time_point started;
        double& out;
        ~Timer() { out = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }
    } timer{started, last_rebuild_seconds_};
    release_mesh();
    NavGeometry geometry = NavGeometry::collect(world_);
    if (geometry.empty()) return false;
    key_ = nav_content_key(geometry, settings_);

    // The shipped meshes are read only: a damaged or missing one falls through to the cache.
    if (auto dir = shipped_dir(); !dir.empty()) {
        std::string problem;
        if (auto tile = NavMeshCache(dir, asset_files()).load(key_, problem); tile && install_tile(*tile)) ++shipped_loads_;
    }
    std::optional<NavMeshCache> cache;
    if (!nav_ && !world_.data_dir().empty()) cache.emplace(world_.data_dir() / "navmesh");
    if (cache) {
        std::string problem;
        if (auto tile = cache->load(key_, problem)) {
            // A cached tile that reads well but is refused by Detour leaves `nav_` null; the bake
            // below then overwrites the file.
            if (install_tile(*tile)) {
                ++cache_loads_;
            }
        } else if (!problem.empty()) {
            Log::warning(fmt::format("navigation mesh cache {}; baking again", problem));
        }
    }
    if (!nav_) {
        NavBaker::Result baked = NavBaker::bake(geometry, settings_);
        ++bakes_;
        if (!baked.error.empty() || !install_tile(baked.tile)) {
            Log::error(fmt::format("navigation mesh of scene \"{}\" was not baked: {}", world_.scene_name(),
                                   baked.error.empty() ? "Detour refused the tile" : baked.error));
            release_mesh();
            return false;
        }
        if (cache) {
            std::string problem;
            if (!cache->store(key_, baked.tile, problem)) Log::warning("navigation mesh not cached: " + problem);
        }
    }
    // The old indexes were reset by release_mesh, so place adds each agent anew and asks again for
    // a destination it had not reached.
    for (auto& e : entries_)
        if (!e.alive.expired()) place(e);
    return true;
}

std::optional<vec3> NavSystem::nearest_point(vec3 point, vec3 half_extents) const {
    if (!query_) return std::nullopt;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success with a zero reference when the box holds no polygon, hence the second
    // test.
    if (dtStatusFailed(query_->findNearestPoly(raw(point), raw(half_extents), crowd_->getFilter(0), &ref, nearest)) ||
        !ref)
        return std::nullopt;
    return from_raw(nearest);
}

// ---------------- agents ----------------

NavSystem::Entry* NavSystem::entry_of(const NavMeshAgent& agent) {
    // Drivers ask several times a step for every agent: try where the entry was last time
    // (entries shift only when one before them goes) before a walk over all of them.
    if (const auto hint = static_cast<std::size_t>(agent.entry_slot_); agent.entry_slot_ >= 0 && hint < entries_.size()) {
        Entry& e = entries_[hint];
        // The liveness test matters because a new agent may be given the address of a dead one
        // whose entry is still listed.
        if (e.agent == &agent && !e.alive.expired()) return &e;
    }
    // The remembered slot was stale: when entry 1 of four goes, the agent from slot 3 sits in slot
    // 2, and this walk finds it there and stores 2 for the next call.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (Entry& e = entries_[i]; e.agent == &agent && !e.alive.expired()) {
            agent.entry_slot_ = static_cast<int>(i);
            return &e;
        }
    return nullptr;
}

const NavSystem::Entry* NavSystem::entry_of(const NavMeshAgent& agent) const {
    return const_cast<NavSystem*>(this)->entry_of(agent);
}

// Sent again before each crowd update, so changes to the agent's fields take effect in the next
// step. Needs a crowd and a valid index. Values are clamped, so a field outside its rule's range
// still gives the crowd a usable number.
void NavSystem::sync_parameters(const Entry& e) {
    const NavMeshAgent& a = *e.agent;
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius, 0.01f, max_agent_radius);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // A car that has arrived, or has nowhere to go, is held by its driver and reads nothing of
    // the crowd: it stays a neighbour that the others steer round, but plans and samples nothing.
    if (!a.moves_object && (e.arrived || !a.has_destination_)) p.updateFlags = 0;
    // Index plus step count spreads the rays: agent 0 keeps the flag on steps 4 and 8, agent 1 on
    // steps 3 and 7. Flags already cleared above stay cleared.
    if ((static_cast<std::uint64_t>(a.crowd_index_) + steps_) % visibility_period != 0) p.updateFlags &= ~DT_CROWD_OPTIMIZE_VIS;
    p.obstacleAvoidanceType = avoidance_type;
    p.separationWeight = 2;
    crowd_->updateAgentParameters(a.crowd_index_, &p);
}

// Puts the agent into the crowd at its object's position, giving up an old place first, so its
// crowd velocity and path start afresh. Without a crowd nothing happens, and rebuild places the
// agent later.
void NavSystem::place(Entry& e) {
    NavMeshAgent& a = *e.agent;
    if (!crowd_) return;
    if (a.crowd_index_ >= 0) crowd_->removeAgent(a.crowd_index_);
    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2;
    const vec3 position = a.transform().position();
    a.crowd_index_ = crowd_->addAgent(raw(position), &p);
    if (a.crowd_index_ < 0) {
        Log::error(fmt::format("navigation agent \"{}\" not added: the crowd is full ({} agents)",
                               a.game_object().path(), max_agents));
        return;
    }
    sync_parameters(e);
    // The present version counts as seen, so the next step does not take it for a move by other
    // code.
    e.written_version = a.transform().version();
    // An arrived agent does not set off again when it is placed anew; a pending or unfinished
    // destination is requested again.
    if (e.wants_target || (a.has_destination_ && !e.arrived)) request_target(e);
}

void NavSystem::request_target(Entry& e) {
    NavMeshAgent& a = *e.agent;
    // Set before the checks, so the request stays pending when the agent has no crowd place yet,
    // and place repeats it.
    e.wants_target = true;
    if (!crowd_ || a.crowd_index_ < 0) return;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(raw(a.destination_), destination_half_extents, crowd_->getFilter(0),
                                               &ref, nearest)) ||
        !ref) {
        Log::warning(fmt::format("navigation agent \"{}\": destination ({}, {}, {}) is not near the navigation mesh",
                                 a.game_object().path(), a.destination_.x, a.destination_.y, a.destination_.z));
        e.wants_target = false;
        a.has_destination_ = false;
        return;
    }
    e.target = from_raw(nearest);
    e.arrived = false;
    e.wants_target = false;
    crowd_->requestMoveTarget(a.crowd_index_, ref, nearest);
}

void NavSystem::add_agent(NavMeshAgent& agent) {
    // Entries of dead agents are dropped here and in physics_step, so loops elsewhere must test
    // for them.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.alive.expired(); }),
                   entries_.end());
    if (entry_of(agent)) return;
    Entry e;
    e.alive = agent.weak_from_this();
    e.agent = &agent;
    agent.system_ = this;
    entries_.push_back(e);
    place(entries_.back());
}

void NavSystem::remove_agent(NavMeshAgent& agent) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->agent == &agent) {
            if (crowd_ && agent.crowd_index_ >= 0) crowd_->removeAgent(agent.crowd_index_);
            agent.crowd_index_ = -1;
            agent.system_ = nullptr;
            entries_.erase(it);
            return;
        }
}

// The agent itself holds the destination, so it survives being disabled; the entry holds the
// progress towards it. With no crowd place yet, the request is marked pending and reported as
// accepted.
bool NavSystem::set_destination(NavMeshAgent& agent, vec3 destination) {
    agent.destination_ = destination;
    agent.has_destination_ = true;
    Entry* e = entry_of(agent);
    if (!e) return true;  // a disabled agent takes the destination when it is enabled again
    e->arrived = false;
    if (!crowd_ || agent.crowd_index_ < 0) {
        e->wants_target = true;
        return true;
    }
    request_target(*e);
    return !e->wants_target && crowd_->getAgent(agent.crowd_index_)->targetState != DT_CROWDAGENT_TARGET_NONE;
}

void NavSystem::reset_path(NavMeshAgent& agent) {
    agent.has_destination_ = false;
    if (Entry* e = entry_of(agent)) {
        e->wants_target = false;
        e->arrived = false;
        if (crowd_ && agent.crowd_index_ >= 0) crowd_->resetMoveTarget(agent.crowd_index_);
    }
}

bool NavSystem::has_path(const NavMeshAgent& agent) const {
    const Entry* e = entry_of(agent);
    if (!e || !crowd_ || agent.crowd_index_ < 0 || !agent.has_destination_) return false;
    // Arrival resets the crowd's target, so the state tested below would say there is no path.
    if (e->arrived) return true;
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowd_index_);
    return a->targetState == DT_CROWDAGENT_TARGET_VALID && a->corridor.getPathCount() > 0;
}

// Sums the corners ahead when the path is ready: from (0, 0, 0) over (3, 0, 0) to (3, 0, 4) gives
// 3 + 4 = 7, and if that last corner is not the path's end and the target is (3, 0, 10), 6 more
// make 13. While the path is being planned, or after arrival, it is the straight distance. Without
// a crowd place or a destination it is 0, so 0 alone does not mean arrived.
float NavSystem::remaining_distance(const NavMeshAgent& agent) const {
    const Entry* e = entry_of(agent);
    if (!e || !crowd_ || agent.crowd_index_ < 0 || !agent.has_destination_) return 0;
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowd_index_);
    const vec3 position = from_raw(a->npos);
    if (e->arrived || a->targetState != DT_CROWDAGENT_TARGET_VALID || a->ncorners == 0)
        return glm::length(e->target - position);
    float total = 0;
    vec3 from = position;
    for (int i = 0; i < a->ncorners; ++i) {
        const vec3 corner = from_raw(&a->cornerVerts[i * 3]);
        total += glm::length(corner - from);
        from = corner;
    }
    // The corners reach only a few turns ahead; the rest is counted as a straight line.
    if (!(a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END)) total += glm::length(e->target - from);
    return total;
}

bool NavSystem::on_navmesh(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0 || !entry_of(agent)) return false;
    return crowd_->getAgent(agent.crowd_index_)->state == DT_CROWDAGENT_STATE_WALKING;
}

vec3 NavSystem::velocity(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0 || !entry_of(agent)) return vec3(0);
    return from_raw(crowd_->getAgent(agent.crowd_index_)->vel);
}

vec3 NavSystem::steering_target(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0 || !entry_of(agent)) return agent.transform().position();
    const dtCrowdAgent* a = crowd_->getAgent(agent.crowd_index_);
    if (a->ncorners > 0) return from_raw(&a->cornerVerts[0]);
    return from_raw(a->npos);
}

// Plans with the shared query and touches no agent. Both ends are snapped to the mesh first, so
// the corners start at the snapped point, not at `from`. Detour counts a partial path as success,
// so true does not prove that the last corner lies at `to`.
bool NavSystem::find_path(vec3 from, vec3 to, std::vector<vec3>& corners) const {
    corners.clear();
    if (!query_) return false;
    constexpr int max_polys = 256;
    const dtQueryFilter* filter = crowd_->getFilter(0);
    dtPolyRef start = 0, end = 0;
    float start_point[3], end_point[3];
    if (dtStatusFailed(query_->findNearestPoly(raw(from), destination_half_extents, filter, &start, start_point)) || !start ||
        dtStatusFailed(query_->findNearestPoly(raw(to), destination_half_extents, filter, &end, end_point)) || !end)
        return false;
    dtPolyRef polys[max_polys];
    int poly_count = 0;
    if (dtStatusFailed(query_->findPath(start, end, start_point, end_point, filter, polys, &poly_count, max_polys)) ||
        poly_count == 0)
        return false;
    float points[max_polys * 3];
    int point_count = 0;
    if (dtStatusFailed(query_->findStraightPath(start_point, end_point, polys, poly_count, points, nullptr, nullptr,
                                                &point_count, max_polys)))
        return false;
    corners.reserve(point_count);
    for (int i = 0; i < point_count; ++i) corners.push_back(from_raw(&points[i * 3]));
    return !corners.empty();
}

// ---------------- frame ----------------

void NavSystem::scene_unloading() { release_mesh(); }

void NavSystem::scene_loaded() { rebuild(); }

// The crowd advances with the physics, by its fixed step, after the world has moved the bodies:
// the same number of updates for the same game time at any frame rate, and the cars' drivers in
// the next step read a plan made from where the cars now are.
void NavSystem::physics_step(float dt) {
    if (!crowd_ || dt <= 0) return;
    ++steps_;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.alive.expired(); }),
                   entries_.end());
    for (auto& e : entries_) {
        if (e.agent->crowd_index_ < 0 || e.agent->destroyed()) continue;
        if (!e.agent->moves_object) {
            // The object moves itself (a car): the agent plans from where the object is now. A
            // jump (a car put back on the road) starts the agent again from there.
            dtCrowdAgent* a = crowd_->getEditableAgent(e.agent->crowd_index_);
            const vec3 at = e.agent->transform().position();
            // Measured in three dimensions: an object 3 units off is followed by shifting the
            // agent, one 5 units off starts it anew.
            if (a->state != DT_CROWDAGENT_STATE_WALKING || glm::length(at - from_raw(a->npos)) > 4.0f) {
                place(e);
            } else {
                a->npos[0] = at.x, a->npos[2] = at.z;  // height stays on the mesh
            }
        } else if (e.agent->transform().version() != e.written_version) {
            // Code moved the object since the crowd last did: the agent starts again from there.
            place(e);
        }
        if (e.agent->crowd_index_ >= 0) sync_parameters(e);
    }
    crowd_->update(dt, nullptr);
    for (auto& e : entries_) {
        NavMeshAgent& agent = *e.agent;
        if (agent.crowd_index_ < 0 || agent.destroyed()) continue;
        const dtCrowdAgent* a = crowd_->getAgent(agent.crowd_index_);
        if (a->state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (!agent.moves_object) {
            // Waits for a valid path: while one is being planned the distance is a straight line,
            // which can be short across a wall. The floor of 0.01 lets a stopping distance of 0 be
            // met.
            if (!e.arrived && agent.has_destination_ && a->targetState == DT_CROWDAGENT_TARGET_VALID &&
                remaining_distance(agent) <= std::max(agent.stopping_distance, 0.01f)) {
                e.arrived = true;
                crowd_->resetMoveTarget(agent.crowd_index_);
            }
            continue;
        }
        Transform& t = agent.transform();
        const vec3 flat_velocity(a->vel[0], 0, a->vel[2]);
        // Facing ignores height, and it is left alone at 0.05 units per second or less, where the
        // velocity gives no dependable direction.
        if (agent.update_rotation && glm::length(flat_velocity) > 0.05f)
            t.set_position_and_rotation(from_raw(a->npos), math::look_rotation(flat_velocity));
        else
            t.set_position(from_raw(a->npos));
        // Read after the write, so the crowd's own move is not taken for one by other code in the
        // next step, which would place the agent again.
        e.written_version = t.version();
        if (!e.arrived && agent.has_destination_ && a->targetState == DT_CROWDAGENT_TARGET_VALID &&
            remaining_distance(agent) <= std::max(agent.stopping_distance, 0.01f)) {
            e.arrived = true;
            crowd_->resetMoveTarget(agent.crowd_index_);
        }
    }
}

void NavSystem::dump(nlohmann::json& state) const {
    nlohmann::json agents = nlohmann::json::array();
    for (const auto& e : entries_) {
        if (e.alive.expired() || e.agent->destroyed()) continue;
        const NavMeshAgent& a = *e.agent;
        const vec3 d = a.destination();
        agents.push_back({{"object", a.game_object().path()},
                          {"has_destination", a.has_destination()},
                          {"destination", {d.x, d.y, d.z}},
                          {"has_path", has_path(a)},
                          {"arrived", e.arrived},
                          {"on_navmesh", on_navmesh(a)},
                          {"remaining_distance", remaining_distance(a)}});
    }
    // `key_` outlives a released mesh or a failed bake, so it is shown only while there is a mesh
    // to go with it.
    state["navigation"] = {{"navmesh", has_navmesh()},
                           {"key", has_navmesh() ? nlohmann::json(nav_key_text(key_)) : nlohmann::json(nullptr)},
                           {"polygons", polygons_},
                           {"bakes", bakes_},
                           {"cache_loads", cache_loads_},
                           {"shipped_loads", shipped_loads_},
                           {"agents", std::move(agents)}};
}

}  // namespace eng
