/*
 * Swings limbs according to the state of an Animator, either back and forth or once to an end
 * pose. Each frame reads the state, restarts the clock when it has changed, and turns each limb
 * named in the motions towards its target. Targets are built on a rest rotation remembered at
 * first use, so motions do not add up over time. A codec carries the motions to and from JSON.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

std::string FieldCodec<LimbMotion>::kind() { return "limb_motion"; }

json FieldCodec<LimbMotion>::dump(const LimbMotion& m) {
    return {{"state", m.state},
            {"limb", FieldCodec<ObjectRef>::dump(m.limb)},
            {"from", FieldCodec<vec3>::dump(m.from)},
            {"to", FieldCodec<vec3>::dump(m.to)},
            {"period", m.period},
            {"once", m.once}};
}

std::string FieldCodec<LimbMotion>::load(LimbMotion& m, const json& value, LoadContext& ctx) {
    if (!value.is_object())
        return detail::expected("an object {\"state\", \"limb\", \"from\", \"to\", \"period\", \"once\"}", value);
    LimbMotion parsed;
    for (auto& [key, v] : value.items()) {
        std::string err;
        if (key == "state")
            err = FieldCodec<std::string>::load(parsed.state, v, ctx);
        else if (key == "limb")
            err = FieldCodec<ObjectRef>::load(parsed.limb, v, ctx);
        else if (key == "from")
            err = FieldCodec<vec3>::load(parsed.from, v, ctx);
        else if (key == "to")
            err = FieldCodec<vec3>::load(parsed.to, v, ctx);
        else if (key == "period")
            err = FieldCodec<float>::load(parsed.period, v, ctx);
        else if (key == "once")
            err = FieldCodec<bool>::load(parsed.once, v, ctx);
        else
            err = "unknown key (a limb motion has \"state\", \"limb\", \"from\", \"to\", \"period\" and \"once\")";
        // Nested errors that already start with a path are joined directly, so "/1: ..." under
        // "from" becomes "/from/1: ...".
        if (!err.empty()) return "/" + key + (err[0] == '/' ? "" : ": ") + err;
    }
    m = std::move(parsed);
    return {};
}

// The rest is whatever rotation the limb has on the first call, so this must run before frame()
// first turns that limb.
quat LimbAnimation::rest_of(GameObject& limb) {
    for (auto& r : rests_)
        if (r.limb.get() == &limb) return r.rotation;
    rests_.push_back({Ref<GameObject>(limb), limb.transform().local_rotation()});
    return rests_.back().rotation;
}

void LimbAnimation::frame() {
    Animator* source = animator ? animator.get() : game_object().get_component<Animator>();
    if (!source) return;
    const std::string& state = source->state();
    const bool changed = state != posed_state_;
    if (changed) {
        posed_state_ = state;
        time_in_state_ = 0;
    } else {
        // A frozen game holds every pose, the blend into a new state too.
        if (world().delta_time() <= 0) return;
        time_in_state_ += world().delta_time();
    }
    // Right after a change the time is 0, so with a blend time set the limb keeps its pose for
    // that frame. With 0.2 seconds to blend, 0.1 seconds gives 0.5.
    const float blend = blend_seconds > 0 ? std::min(1.0f, time_in_state_ / blend_seconds) : 1.0f;

    // Each limb once: the first motion of the current state that names it, or its rest.
    std::vector<GameObject*> done;
    for (const LimbMotion& m : motions) {
        GameObject* limb = m.limb.get();
        if (!limb || std::find(done.begin(), done.end(), limb) != done.end()) continue;
        const LimbMotion* now = nullptr;
        // Searches all motions again, because the entry that brought up this limb may belong to
        // another state.
        for (const LimbMotion& other : motions)
            if (other.limb.get() == limb && other.state == state) {
                now = &other;
                break;
            }
        done.push_back(limb);
        const quat rest = rest_of(*limb);
        quat target = rest;
        if (now) {
            const float period = std::max(now->period, 1e-3f);
            float t = 0;
            if (now->once) {
                t = std::min(1.0f, time_in_state_ / period);
                // Eases in and out: a quarter of the period gives about 0.16, half gives 0.5, and
                // the end holds at 1.
                t = t * t * (3 - 2 * t);
            } else {
                // Starts at 0, reaches 1 at half the period and returns: with a period of 2
                // seconds the limb is at "to" after 1 second.
                t = 0.5f - 0.5f * std::cos(6.2831853f * time_in_state_ / period);
            }
            // Multiplied on the right of the rest, so the angles turn the limb about its own
            // resting axes.
            target = rest * math::euler(now->from + (now->to - now->from) * t);
        }
        // The pose at the change of state fades into the new one instead of jumping.
        Transform& tr = limb->transform();
        tr.set_local_rotation(blend >= 1 ? target : math::slerp(tr.local_rotation(), target, blend));
    }
}

struct LimbAnimationFields {
    static void describe(TypeBuilder<LimbAnimation>& t) {
        t.field("animator", &LimbAnimation::animator);
        t.field("motions", &LimbAnimation::motions);
        t.field("blend_seconds", &LimbAnimation::blend_seconds);
        t.state("posed_state", &LimbAnimation::posed_state_);
        t.state("time_in_state", &LimbAnimation::time_in_state_);
        t.rule([](const LimbAnimation& a, Validation& v) {
            if (!a.animator && !a.game_object().get_component<Animator>())
                v.fail("needs an Animator: on this object or in the animator field");
            for (std::size_t i = 0; i < a.motions.size(); ++i) {
                const std::string where = "motions/" + std::to_string(i) + ": ";
                if (!a.motions[i].limb) v.fail(where + "limb is not set");
                if (a.motions[i].state.empty()) v.fail(where + "state is empty");
                // Written as a negation so that NaN is rejected as well.
                if (!(a.motions[i].period > 0)) v.fail(where + "period must be above 0");
            }
        });
    }
};

ENG_TYPE_AS(LimbAnimation, LimbAnimation, LimbAnimationFields::describe(t););

template struct ErasedCodec<LimbMotion>;

}  // namespace eng
