#pragma once
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

// The level seen from above, north up and centred on the player car, drawn with the widgets of
// its own rect: the chosen level's road as a dotted line, the player as a larger dot and every
// active enemy as a red one. Anything beyond the map's edge is left out.
class minimapview : public eng::Behaviour {
public:
    // One per level, indexed by "Selected_level": the object with the level's Road, or one
    // whose children, in order, are the pieces of that level's road.
    std::vector<eng::ObjectRef> roads;
    float metres_across = 240;  // how much of the world the map shows, edge to edge
    float road_dot_spacing = 6;  // metres between the dots of the road line
    int max_enemy_dots = 16;
    eng::Color road_color{0.85f, 0.85f, 0.8f, 1};
    eng::Color player_color{0.2f, 0.9f, 1, 1};
    eng::Color enemy_color{1, 0.25f, 0.2f, 1};

    // The world points the road line passes through (one per road dot), kept for the dump.
    std::vector<eng::vec3> road_points;

    void start() override;
    void late_frame() override;

private:
    eng::Ref<eng::RectTransform> add_dot(const char* name, eng::Color color, float size);
    // Puts a dot at a world point, or hides it when the point is off the map.
    void place(eng::RectTransform& dot, eng::vec3 world, eng::vec3 centre);

    std::vector<eng::Ref<eng::RectTransform>> road_dots_;
    std::vector<eng::Ref<eng::RectTransform>> enemy_dots_;
    eng::Ref<eng::RectTransform> player_dot_;
};
