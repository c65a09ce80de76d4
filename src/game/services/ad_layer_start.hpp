#pragma once
// The level controller and the main menu reach the ad layer's class-wide references from their
// own start, so the layer's parts start first in every start pass, wherever they sit in a scene.
inline constexpr int ad_layer_start_order = -100;
