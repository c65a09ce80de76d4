#pragma once
#include "platform/behaviour.hpp"
#include "platform/visuals.hpp"

// Animates the light on its own object: fading out at a fixed rate, or flashing between two
// limits, with an optional blackout at the start, a reversal, a hold and an end of flashing.
class Lighting : public eng::Behaviour {
public:
    float lighting = 1;
    eng::Ref<eng::Light> lightPower;
    bool flashFlg = false;
    float flashTimer = 0.3f;
    bool lightKeepFlg = false;
    float revOnTime = 0;
    float keepOnTime = 0;
    float keepTime = 0;
    bool flashingFlg = false;
    float minLight = 0;
    float maxLight = 1;
    bool lightOffFlg = false;
    float flashingOff = 0;
    float flashingOffPower = 0;
    float flashingOffIntensity = 1;

    void start() override;
    void frame() override;

    eng::Sequence flash();
    eng::Sequence setRev();
    eng::Sequence keepOn();
    eng::Sequence setFlashingOff();
};
