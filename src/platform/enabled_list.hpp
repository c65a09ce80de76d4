#pragma once
// The enabled components of one type in one world, for lookups asked every frame (the active
// camera, the audio listener, open checkpoints) that must not search every object.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/world.hpp"

namespace eng {

// A component adds itself in on_enabled and removes itself in on_disabled; the list lives with
// its world, so it never outlives the components it points at. Entries keep the order they
// were enabled in.
template <class T>
class EnabledList {
public:
    static const std::vector<T*>& of(const World& world) {
        static const std::vector<T*> none;
        const auto* list = world.service<EnabledList>();
        return list ? list->items_ : none;
    }
    static void add(T& item) {
        auto& items = list(item.world()).items_;
        if (std::find(items.begin(), items.end(), &item) == items.end()) items.push_back(&item);
    }
    // Never creates the list: a component disabled as its world empties finds nothing to do.
    static void remove(T& item) {
        if (auto* list = item.world().template service<EnabledList>()) std::erase(list->items_, &item);
    }

private:
    static EnabledList& list(World& world) {
        if (auto* existing = world.service<EnabledList>()) return *existing;
        world.set_service(std::make_shared<EnabledList>());
        return *world.service<EnabledList>();
    }
    std::vector<T*> items_;
};

}  // namespace eng
