// Shared tag searches: one immutable list per searched tag, rebuilt only when an object with that
// tag is created, switched on or off, re-tagged or destroyed, and a grid over its members'
// positions that answers "the last entry within range" without a full scan.
#include <algorithm>
#include <cmath>

#include "engine/core/world_impl.hpp"

namespace eng {

namespace {
// The greatest float whose square root rounds to at most `radius`: a squared length compared
// with it decides exactly as math::distance <= radius does, without the root.
float squared_limit(float radius) {
    float limit = radius * radius;
    if (!std::isfinite(limit)) return limit;
    while (limit > 0 && std::sqrt(limit) > radius) limit = std::nextafter(limit, 0.0f);
    while (std::sqrt(std::nextafter(limit, INFINITY)) <= radius) limit = std::nextafter(limit, INFINITY);
    return limit;
}
}  // namespace

void World::Impl::tag_set_changed(GameObject& object) {
    if (object.tag_entry_) object.tag_entry_->dirty = true;
}

void GameObject::set_tag(std::string tag) {
    if (tag == tag_) return;
    World::Impl::tag_set_changed(*this);
    tag_ = std::move(tag);
    tag_entry_ = WorldAccess::impl(world_).tag_entry_of(tag_);
    World::Impl::tag_set_changed(*this);
}

TaggedList World::tagged(std::string_view tag) const {
    auto& entries = impl_->tag_entries;
    auto it = entries.find(tag);
    if (it == entries.end()) {
        auto entry = std::make_shared<detail::TagEntry>();
        entry->tag = std::string(tag);
        it = entries.emplace(entry->tag, entry).first;
        // Objects tagged before the first search learn their entry now; later ones in set_tag.
        for (auto& o : objects_)
            if (o->tag_ == tag) o->tag_entry_ = entry.get();
    }
    detail::TagEntry& entry = *it->second;
    if (entry.dirty || !entry.current) {
        auto list = std::make_shared<TaggedObjects>();
        for (auto& o : objects_)
            if (o->active_in_hierarchy_ && !o->destroyed_ && o->tag_ == tag) {
                list->refs_.emplace_back(o.get());
                list->raw_.push_back(o.get());
            }
        ++entry.generation;
        list->entry_ = it->second;
        list->generation_ = entry.generation;
        entry.current = std::move(list);
        entry.dirty = false;
    }
    return entry.current;
}

TaggedObjects::TaggedObjects(std::vector<ObjectRef> objects) : refs_(std::move(objects)) {}

bool TaggedObjects::is_current() const {
    return entry_ && !entry_->dirty && entry_->generation == generation_;
}

int TaggedObjects::scan(vec3 center, float radius) const {
    int best = -1;
    for (std::size_t i = 0; i < refs_.size(); ++i)
        if (GameObject* o = refs_[i].get(); o && math::distance(center, o->transform().position()) <= radius)
            best = static_cast<int>(i);
    return best;
}

void TaggedObjects::build_grid(float radius) const {
    Grid& g = grid_;
    const std::size_t n = raw_.size();
    g.positions.resize(n);
    float min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
        vec3 p = raw_[i]->transform().position();
        g.positions[i] = p;
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
    }
    constexpr int max_cells_per_axis = 256;
    float extent = std::max(max_x - min_x, max_z - min_z);
    g.cell = std::max({radius, extent / max_cells_per_axis, 1.0f});
    g.min_x = min_x, g.min_z = min_z;
    g.nx = std::clamp(static_cast<int>((max_x - min_x) / g.cell) + 1, 1, max_cells_per_axis);
    g.nz = std::clamp(static_cast<int>((max_z - min_z) / g.cell) + 1, 1, max_cells_per_axis);
    const auto cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.nz);
    std::vector<int>& cell_of = g.cell_of;
    cell_of.resize(n);
    g.starts.assign(cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        int cx = std::clamp(static_cast<int>((g.positions[i].x - g.min_x) / g.cell), 0, g.nx - 1);
        int cz = std::clamp(static_cast<int>((g.positions[i].z - g.min_z) / g.cell), 0, g.nz - 1);
        cell_of[i] = cz * g.nx + cx;
        ++g.starts[static_cast<std::size_t>(cell_of[i]) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) g.starts[c + 1] += g.starts[c];
    g.members.resize(n);
    std::vector<int>& fill = g.fill;
    fill.assign(g.starts.begin(), g.starts.end() - 1);
    for (std::size_t i = 0; i < n; ++i) g.members[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of[i])]++)] = static_cast<int>(i);
    g.moves = entry_->moves;
}

int TaggedObjects::last_within(vec3 center, float radius) const {
    if (refs_.empty() || !(radius >= 0)) return -1;
    if (!is_current()) return scan(center, radius);
    // A list too short for a grid to pay is scanned through its raw pointers (all alive: a
    // destroyed member would have made the list stale).
    if (raw_.size() < 32) {
        int best = -1;
        for (std::size_t i = 0; i < raw_.size(); ++i)
            if (math::distance(center, raw_[i]->transform().position()) <= radius) best = static_cast<int>(i);
        return best;
    }
    if (grid_.moves != entry_->moves || radius > grid_.cell * 4) build_grid(radius);
    const Grid& g = grid_;
    // A margin keeps every entry whose distance rounds to within the radius inside the cells read.
    const float reach = radius * 1.001f + 1e-3f;
    auto cell_x = [&](float x) { return std::clamp(static_cast<int>(std::floor((x - g.min_x) / g.cell)), 0, g.nx - 1); };
    auto cell_z = [&](float z) { return std::clamp(static_cast<int>(std::floor((z - g.min_z) / g.cell)), 0, g.nz - 1); };
    const int x0 = cell_x(center.x - reach), x1 = cell_x(center.x + reach);
    const int z0 = cell_z(center.z - reach), z1 = cell_z(center.z + reach);
    const float limit = squared_limit(radius);
    int best = -1;
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
            const auto c = static_cast<std::size_t>(cz * g.nx + cx);
            // Indexes ascend within a cell: read from the back and stop at the first hit.
            for (int k = g.starts[c + 1] - 1; k >= g.starts[c]; --k) {
                int i = g.members[static_cast<std::size_t>(k)];
                if (i <= best) break;
                const vec3 d = g.positions[static_cast<std::size_t>(i)] - center;
                if (glm::dot(d, d) <= limit) {
                    best = i;
                    break;
                }
            }
        }
    return best;
}

}  // namespace eng
