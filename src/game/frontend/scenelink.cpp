/*
 * Loads the scene named by scene_name when Open is called; the registered rule reports an empty
 * name during validation, before anyone clicks.
 */
#include "game/frontend/scenelink.hpp"

#include "platform/registration.hpp"
#include "platform/world.hpp"

ENG_TYPE(scenelink,
         t.field("scene_name", &scenelink::scene_name);
         t.op("Open", &scenelink::Open);
         t.rule([](const scenelink& link, eng::Validation& v) {
             if (link.scene_name.empty()) v.fail("scene_name is empty");
         });)

void scenelink::Open() { world().load_scene(scene_name); }
