/*
 * Forwards the agent's calls to the navigation system of its world, which holds the path, velocity
 * and mesh state, and registers the agent's fields with their rules. Enabling adds the agent to
 * that system and disabling takes it out. Questions asked with no system present get a neutral
 * answer instead of creating one.
 */
#include "nav_system.hpp"
#include "platform/registration.hpp"

namespace eng {

// The pointer is set while the agent is registered, which spares the world lookup; a disabled
// agent falls back to the lookup.
NavSystem* NavMeshAgent::system() const { return system_ ? system_ : NavSystem::find(world()); }

void NavMeshAgent::on_enabled() { NavSystem::ensure(world()).add_agent(*this); }

void NavMeshAgent::on_disabled() {
    if (auto* s = NavSystem::find(world())) s->remove_agent(*this);
}

// Creates the system if need be. A destination given while the agent is disabled is kept and taken
// up when it is enabled.
bool NavMeshAgent::set_destination(vec3 destination) { return NavSystem::ensure(world()).set_destination(*this, destination); }

void NavMeshAgent::reset_path() {
    // Cleared here too, so the destination goes even in a world with no system.
    has_destination_ = false;
    if (auto* s = NavSystem::find(world())) s->reset_path(*this);
}

bool NavMeshAgent::has_path() const {
    auto* s = system();
    return s && s->has_path(*this);
}

float NavMeshAgent::remaining_distance() const {
    auto* s = system();
    return s ? s->remaining_distance(*this) : 0.0f;
}

bool NavMeshAgent::is_on_navmesh() const {
    auto* s = system();
    return s && s->on_navmesh(*this);
}

vec3 NavMeshAgent::velocity() const {
    auto* s = system();
    return s ? s->velocity(*this) : vec3(0);
}

vec3 NavMeshAgent::steering_target() const {
    auto* s = system();
    return s ? s->steering_target(*this) : transform().position();
}

bool navigation::find_path(const World& world, vec3 from, vec3 to, std::vector<vec3>& corners) {
    corners.clear();
    auto* s = NavSystem::find(world);
    return s && s->find_path(from, to, corners);
}

struct NavMeshAgentFields {
    static void describe(TypeBuilder<NavMeshAgent>& t) {
        t.field("speed", &NavMeshAgent::speed);
        t.field("acceleration", &NavMeshAgent::acceleration);
        t.field("radius", &NavMeshAgent::radius);
        t.field("height", &NavMeshAgent::height);
        t.field("stopping_distance", &NavMeshAgent::stopping_distance);
        t.field("update_rotation", &NavMeshAgent::update_rotation);
        t.field("moves_object", &NavMeshAgent::moves_object);
        t.state("destination", &NavMeshAgent::destination_);
        t.state("has_destination", &NavMeshAgent::has_destination_);
        t.rule([](const NavMeshAgent& a, Validation& v) {
            if (a.speed < 0) v.fail("speed must be 0 or more");
            if (a.acceleration <= 0) v.fail("acceleration must be greater than 0");
            // The upper bound equals the largest radius the crowd is set up for.
            if (a.radius <= 0 || a.radius > 4) v.fail("radius must lie above 0 and at most 4");
            if (a.height <= 0) v.fail("height must be greater than 0");
            if (a.stopping_distance < 0) v.fail("stopping_distance must be 0 or more");
        });
    }
};

ENG_TYPE_AS(NavMeshAgent, NavMeshAgent, NavMeshAgentFields::describe(t););

}  // namespace eng
