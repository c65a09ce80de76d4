/*
 * Runs a small state machine driven by named triggers, and describes it to the type system for
 * loading, saving and checking. The current state is chosen lazily from the defaults, then moved
 * by the first transition that fits a trigger. Transitions travel as JSON objects through their
 * own codec, and the rule reports transitions that name unknown states.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/registration.hpp"
#include "platform/visuals.hpp"

namespace eng {

std::string FieldCodec<AnimatorTransition>::kind() { return "transition"; }

json FieldCodec<AnimatorTransition>::dump(const AnimatorTransition& t) {
    return {{"from", t.from}, {"trigger", t.trigger}, {"to", t.to}};
}

std::string FieldCodec<AnimatorTransition>::load(AnimatorTransition& t, const json& value, LoadContext&) {
    if (!value.is_object()) return detail::expected("an object {\"from\", \"trigger\", \"to\"}", value);
    // Filled separately and moved over at the end, so a failed load leaves the target as it was.
    // Missing keys keep their defaults.
    AnimatorTransition parsed;
    for (auto& [key, v] : value.items()) {
        std::string* target = key == "from" ? &parsed.from : key == "trigger" ? &parsed.trigger : key == "to" ? &parsed.to : nullptr;
        if (!target) return "/" + key + ": unknown key (a transition has \"from\", \"trigger\" and \"to\")";
        if (!v.is_string()) return "/" + key + ": " + detail::expected("a string", v);
        *target = v.get<std::string>();
    }
    t = std::move(parsed);
    return {};
}

void Animator::on_created() { state(); }

const std::string& Animator::state() const {
    // Falls back from default_state to the first listed state. With neither, it stays empty and
    // the choice is tried again on the next call.
    if (state_.empty()) state_ = !default_state.empty() ? default_state : states.empty() ? std::string() : states.front();
    return state_;
}

void Animator::set_trigger(const std::string& trigger) {
    // Settles the starting state first, since transitions with a source are compared against
    // state_ directly.
    state();
    last_trigger_ = trigger;
    ++trigger_count_;
    // List order decides: the first match wins, and an empty source matches from any state.
    // Without a match the state stays, though the trigger is still recorded and counted.
    for (const auto& t : transitions)
        if (t.trigger == trigger && (t.from.empty() || t.from == state_)) {
            state_ = t.to;
            return;
        }
}

struct AnimatorFields {
    static void describe(TypeBuilder<Animator>& t) {
        t.field("states", &Animator::states);
        t.field("default_state", &Animator::default_state);
        t.field("transitions", &Animator::transitions);
        t.state("state", &Animator::state_);
        t.state("last_trigger", &Animator::last_trigger_);
        t.op("set_trigger", &Animator::set_trigger);
        t.rule([](const Animator& a, Validation& v) {
            auto known = [&](const std::string& s) { return std::find(a.states.begin(), a.states.end(), s) != a.states.end(); };
            if (!a.default_state.empty() && !known(a.default_state))
                v.fail("default_state \"" + a.default_state + "\" is not one of the states");
            for (std::size_t i = 0; i < a.transitions.size(); ++i) {
                const auto& tr = a.transitions[i];
                const std::string where = "transitions/" + std::to_string(i) + ": ";
                if (tr.trigger.empty()) v.fail(where + "trigger must not be empty");
                if (!known(tr.to)) v.fail(where + "target state \"" + tr.to + "\" is not one of the states");
                // An empty source is valid because it means any state.
                if (!tr.from.empty() && !known(tr.from))
                    v.fail(where + "source state \"" + tr.from + "\" is not one of the states");
            }
        });
    }
};

ENG_TYPE_AS(Animator, Animator, AnimatorFields::describe(t););

template struct ErasedCodec<AnimatorTransition>;

}  // namespace eng
