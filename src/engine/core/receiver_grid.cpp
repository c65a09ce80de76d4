// The world's grid of objects that carry a damage receiver: a blast asks it for the few objects
// near the burst instead of visiting every object of the world.
#include <algorithm>
#include <cmath>

#include "engine/core/world_impl.hpp"

namespace eng {

namespace {
int cell_index(float v) {
    const float c = std::floor(v / World::Impl::ReceiverGrid::cell);
    // Far-off or broken positions share the outermost cells rather than overflowing.
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    return static_cast<int>(c);
}
}  // namespace

void World::Impl::ReceiverGrid::add(GameObject& object) {
    int slot;
    if (!free_slots.empty()) {
        slot = free_slots.back();
        free_slots.pop_back();
    } else {
        slot = static_cast<int>(members.size());
        members.emplace_back();
    }
    members[static_cast<std::size_t>(slot)] = Member{&object};
    object.receiver_slot_ = slot;
    mark_moved(slot);
}

void World::Impl::ReceiverGrid::unfile(Member& m) {
    if (!m.cell) return;
    Cell& list = *m.cell;
    const Filed last = list.back();
    list[static_cast<std::size_t>(m.in_cell)] = last;
    members[static_cast<std::size_t>(last.slot)].in_cell = m.in_cell;
    list.pop_back();
    if (list.empty()) cells.erase(m.key);
    m.cell = nullptr;
    --filed;
}

void World::Impl::ReceiverGrid::remove(GameObject& object) {
    const int slot = object.receiver_slot_;
    Member& m = members[static_cast<std::size_t>(slot)];
    unfile(m);
    m.object = nullptr;  // a pending entry in `moved` skips it; the slot is free once that is read
    object.receiver_slot_ = -1;
    if (!m.moved) free_slots.push_back(slot);
}

void World::Impl::ReceiverGrid::file(int slot, vec3 position) {
    Member& m = members[static_cast<std::size_t>(slot)];
    const std::int64_t key = key_of(cell_index(position.x), cell_index(position.z));
    if (m.cell && key == m.key) {
        (*m.cell)[static_cast<std::size_t>(m.in_cell)].position = position;
        return;
    }
    unfile(m);
    Cell& list = cells[key];
    m.key = key;
    m.cell = &list;
    m.in_cell = static_cast<int>(list.size());
    list.push_back({position, slot});
    ++filed;
}

void World::Impl::ReceiverGrid::file_moved() {
    for (int slot : moved) {
        Member& m = members[static_cast<std::size_t>(slot)];
        m.moved = false;
        if (!m.object) {
            free_slots.push_back(slot);
            continue;
        }
        file(slot, m.object->transform().position());
    }
    moved.clear();
}

void World::receivers_near(vec3 centre, float radius, std::vector<GameObject*>& out) const {
    out.clear();
    if (!(radius >= 0)) return;
    auto& grid = impl_->receivers;
    grid.file_moved();
    // A margin keeps everything whose distance rounds to within the radius in the cells read.
    const float reach = radius * 1.001f + 1e-3f;
    const int x0 = cell_index(centre.x - reach), x1 = cell_index(centre.x + reach);
    const int z0 = cell_index(centre.z - reach), z1 = cell_index(centre.z + reach);
    const double cells_read = (static_cast<double>(x1) - x0 + 1) * (static_cast<double>(z1) - z0 + 1);
    const float reach_squared = reach * reach;
    auto read = [&](const Impl::ReceiverGrid::Cell& list) {
        for (const auto& f : list) {
            const float dx = f.position.x - centre.x, dz = f.position.z - centre.z;
            if (dx * dx + dz * dz <= reach_squared) out.push_back(grid.members[static_cast<std::size_t>(f.slot)].object);
        }
    };
    if (cells_read > static_cast<double>(grid.cells.size())) {
        // A blast wider than the occupied cells: read those instead.
        for (const auto& [key, list] : grid.cells) read(list);
    } else {
        for (int cz = z0; cz <= z1; ++cz)
            for (int cx = x0; cx <= x1; ++cx)
                if (auto it = grid.cells.find(Impl::ReceiverGrid::key_of(cx, cz)); it != grid.cells.end()) read(it->second);
    }
    std::sort(out.begin(), out.end(), [](const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); });
}

}  // namespace eng
