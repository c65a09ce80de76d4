#include <algorithm>
#include <cmath>

#include "platform/navigation.hpp"
#include "platform/registration.hpp"
#include "platform/vehicles.hpp"
#include "platform/world.hpp"

namespace eng {

ENG_TYPE_AS(NavCarDriver, NavCarDriver,
            t.field("cruise_speed", &NavCarDriver::cruise_speed);
            t.field("corner_speed", &NavCarDriver::corner_speed);
            t.field("arrive_distance", &NavCarDriver::arrive_distance);
            t.field("steer_gain", &NavCarDriver::steer_gain);
            t.field("stuck_seconds", &NavCarDriver::stuck_seconds);
            t.field("reverse_seconds", &NavCarDriver::reverse_seconds);
            t.state("arrived", &NavCarDriver::arrived);
            t.state("stuck_timer", &NavCarDriver::stuck_timer);
            t.state("reversing_timer", &NavCarDriver::reversing_timer);
            t.rule([](const NavCarDriver& d, Validation& v) {
                if (d.cruise_speed <= 0 || d.corner_speed <= 0) v.fail("cruise_speed and corner_speed must be above 0");
                if (d.arrive_distance < 0 || d.steer_gain <= 0) v.fail("arrive_distance must be 0 or more, steer_gain above 0");
                if (!vehicles::car_of(d.game_object())) v.fail("needs a CarController on its object or a parent");
                const auto* agent = d.game_object().get_component<NavMeshAgent>();
                if (!agent) v.fail("needs a NavMeshAgent on its object");
                else if (agent->moves_object) v.fail("its NavMeshAgent must have moves_object false: the car moves itself");
            });)

namespace {
// Signed angle in radians from `from` to `to` about the world's up axis, positive to the right.
float heading_error(vec3 from, vec3 to) {
    from.y = 0;
    to.y = 0;
    const float cross = from.z * to.x - from.x * to.z;
    const float dot = from.x * to.x + from.z * to.z;
    return std::atan2(cross, dot);
}
}  // namespace

void NavCarDriver::physics_step() {
    if (!car_) car_ = vehicles::car_of(game_object());
    if (!agent_) agent_ = game_object().get_component<NavMeshAgent>();
    CarController* car = car_.get();
    NavMeshAgent* agent = agent_.get();
    if (!car || !agent) return;
    const float dt = world().fixed_delta_time();
    const vec3 at = transform().position();
    DriveInput in;

    const vec3 goal = agent->destination();
    const vec3 flat_to_goal(goal.x - at.x, 0, goal.z - at.z);
    arrived = agent->has_destination() && glm::length(flat_to_goal) <= arrive_distance;
    if (!agent->has_destination() || arrived || !agent->has_path()) {
        // Nowhere to go: come to rest and stay there.
        in.brake = car->speed > 0.3f ? 1.0f : 0.0f;
        in.handbrake = std::fabs(car->speed) < 1.0f;
        car->input = in;
        stuck_timer = reversing_timer = 0;
        return;
    }

    vec3 aim = agent->steering_target() - at;
    aim.y = 0;
    aim = glm::length(aim) > 1e-3f ? glm::normalize(aim) : transform().forward();
    // The crowd's velocity already bends round other agents; lean on it when it says something.
    const vec3 crowd_velocity = agent->velocity();
    const vec3 crowd(crowd_velocity.x, 0, crowd_velocity.z);
    if (glm::length(crowd) > 0.5f) aim = aim + glm::normalize(crowd);
    const float error = heading_error(transform().forward(), aim);

    if (reversing_timer > 0) {
        // Backing out: steer the other way so the nose swings towards the path.
        reversing_timer -= dt;
        in.brake = 1;
        in.steer = error > 0 ? -1.0f : 1.0f;
        car->input = in;
        return;
    }

    const float remaining = agent->remaining_distance();
    const float turn_share = std::clamp(std::fabs(error) / 1.5f, 0.0f, 1.0f);
    float wanted = cruise_speed + (corner_speed - cruise_speed) * turn_share;
    // Brake early enough for the end of the path: v^2 = 2 a d with a gentle 4 m/s^2.
    wanted = std::min(wanted, std::sqrt(2.0f * 4.0f * std::max(remaining - arrive_distance * 0.5f, 0.0f)) + 1.0f);

    in.steer = std::clamp(error * steer_gain, -1.0f, 1.0f);
    const float gap = wanted - car->speed;
    if (gap > 0)
        in.throttle = std::clamp(gap * 0.4f, 0.15f, 1.0f);
    else if (gap < -1.5f)
        in.brake = std::clamp(-gap * 0.2f, 0.0f, 1.0f);
    // A car pointing away from its path at a crawl turns faster by backing up first.
    const bool facing_away = std::fabs(error) > 2.0f && car->speed < 2.0f;

    if (in.throttle > 0 && std::fabs(car->speed) < 0.5f)
        stuck_timer += dt;
    else
        stuck_timer = 0;
    if (stuck_timer >= stuck_seconds || facing_away) {
        stuck_timer = 0;
        reversing_timer = reverse_seconds;
    }
    car->input = in;
}

}  // namespace eng
