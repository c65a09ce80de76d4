#pragma once
#include <array>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/visuals.hpp"

// Applies the weather the menu chose to a mode-2 scene, once: 1 desert, 2 rain.
class mmode2 : public eng::Behaviour {
public:
    eng::Ref<eng::MeshRenderer> ground_tx;
    eng::MaterialRef desert_materail;
    eng::ObjectRef rain_ob;
    std::vector<eng::ObjectRef> off_objs;

    // The weathers that change the scene; every other value leaves it as built.
    static constexpr std::array<int, 2> changing_weathers{1, 2};

    void start() override;
    void startgame();
};
