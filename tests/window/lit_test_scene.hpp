#pragma once
// The small lit scene the window's picture tests draw: a camera looking down at a floor, a box
// on it that the sun shadows onto the floor, and a red point light beside the box. Each test adds
// what it needs on top (a texture on the floor, a model, fog, a GUI probe).
#include "platform/visuals.hpp"
#include "platform/world.hpp"

namespace test_support {

struct LitTestScene {
    eng::GameObject& floor;
    eng::GameObject& box;
};

inline LitTestScene build_lit_test_scene(eng::World& world, eng::vec3 floor_scale = {12, 0.2f, 12},
                                         eng::vec3 box_position = {0, 1, 0}) {
    auto& camera = world.create_object("Camera");
    camera.add_component<eng::Camera>();
    camera.transform().set_position({0, 4, -8});
    camera.transform().look_at({0, 0, 0});
    auto& floor = world.create_object("Floor");
    floor.transform().set_local_scale(floor_scale);
    floor.add_component<eng::MeshRenderer>().set_color({0.5f, 0.7f, 0.4f, 1});
    auto& box = world.create_object("Box");
    box.transform().set_position(box_position);
    box.add_component<eng::MeshRenderer>().set_color({0.2f, 0.3f, 0.9f, 1});
    auto& sun = world.create_object("Sun");
    sun.transform().look_at({0.5f, -1, 0.3f});
    sun.add_component<eng::Light>().kind = "directional";
    auto& lamp = world.create_object("Lamp");
    lamp.transform().set_position({2, 1, -1});
    auto& point = lamp.add_component<eng::Light>();
    point.color = {1, 0.2f, 0.2f, 1};
    point.range = 5;
    return {floor, box};
}

}  // namespace test_support
