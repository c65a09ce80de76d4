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
    if (detail::TagEntry* last = impl_->last_searched; last && !last->dirty && last->current && last->tag == tag)
        return last->current;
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
    impl_->last_searched = &entry;
    if (entry.dirty || !entry.current) {
        if (entry.current)
            for (const ObjectRef& left : entry.current->refs_)
                if (GameObject* o = left.get(); o && o->tag_entry_ == &entry) o->tag_index_ = -1;
        auto list = std::make_shared<TaggedObjects>();
        entry.positions.clear();
        for (auto& o : objects_)
            if (o->active_in_hierarchy_ && !o->destroyed_ && o->tag_ == tag) {
                o->tag_index_ = static_cast<int>(list->raw_.size());
                list->refs_.emplace_back(o.get());
                list->raw_.push_back(o.get());
                entry.positions.push_back(o->transform().position());
            }
        entry.unread.clear();
        entry.is_unread.assign(entry.positions.size(), 0);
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
    detail::TagEntry& entry = *entry_;
    for (int unread : entry.unread) {
        const auto i = static_cast<std::size_t>(unread);
        entry.positions[i] = raw_[i]->transform().position();
        entry.is_unread[i] = 0;
    }
    entry.unread.clear();
    const std::vector<vec3>& positions = entry.positions;
    const std::size_t n = positions.size();
    float min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
    for (const vec3& p : positions) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
    }
    constexpr int max_cells_per_axis = 256;
    const float extent = std::max(max_x - min_x, max_z - min_z);
    g.cell = std::max({radius, extent / max_cells_per_axis, 1.0f});
    g.inverse_cell = 1.0f / g.cell;
    g.min_x = min_x, g.min_z = min_z;
    g.nx = std::clamp(static_cast<int>((max_x - min_x) * g.inverse_cell) + 1, 1, max_cells_per_axis);
    g.nz = std::clamp(static_cast<int>((max_z - min_z) * g.inverse_cell) + 1, 1, max_cells_per_axis);
    const auto cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.nz);
    std::vector<int>& cell_of = g.cell_of;
    cell_of.resize(n);
    g.starts.assign(cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const int cx = std::clamp(static_cast<int>((positions[i].x - g.min_x) * g.inverse_cell), 0, g.nx - 1);
        const int cz = std::clamp(static_cast<int>((positions[i].z - g.min_z) * g.inverse_cell), 0, g.nz - 1);
        cell_of[i] = cz * g.nx + cx;
        ++g.starts[static_cast<std::size_t>(cell_of[i]) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) g.starts[c + 1] += g.starts[c];
    // Filled back to front from each cell's end, so `starts` ends up holding the cells' starts.
    g.members.resize(n);
    for (std::size_t c = 0; c < cells; ++c) g.starts[c] = g.starts[c + 1];
    for (std::size_t i = n; i-- > 0;) {
        const auto c = static_cast<std::size_t>(cell_of[i]);
        g.members[static_cast<std::size_t>(--g.starts[c])] = {positions[i], static_cast<int>(i)};
    }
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
    Grid& g = grid_;
    if (g.limit_radius != radius) {
        g.limit_radius = radius;
        g.limit = squared_limit(radius);
    }
    const float limit = g.limit;
    // A margin keeps every entry whose distance rounds to within the radius inside the cells read.
    const float reach = radius * 1.001f + 1e-3f;
    auto cell_x = [&](float x) { return std::clamp(static_cast<int>(std::floor((x - g.min_x) * g.inverse_cell)), 0, g.nx - 1); };
    auto cell_z = [&](float z) { return std::clamp(static_cast<int>(std::floor((z - g.min_z) * g.inverse_cell)), 0, g.nz - 1); };
    const int x0 = cell_x(center.x - reach), x1 = cell_x(center.x + reach);
    const int z0 = cell_z(center.z - reach), z1 = cell_z(center.z + reach);
    const float reach_squared = reach * reach;
    int best = -1;
    for (int cz = z0; cz <= z1; ++cz) {
        // How far the centre lies from this row of cells along z (0 inside it).
        const float row_low = g.min_z + static_cast<float>(cz) * g.cell;
        const float dz = std::max({row_low - center.z, center.z - (row_low + g.cell), 0.0f});
        const int* row = g.starts.data() + cz * g.nx;
        for (int cx = x0; cx <= x1; ++cx) {
            const int first = row[cx], end = row[cx + 1];
            // A cell whose greatest index cannot beat the best so far, or that lies out of reach
            // (the corners of the square read), holds no answer. The edge cells are open on
            // their far side (members past the bounds are clamped in), so only inner ones are cut.
            if (first == end || g.members[static_cast<std::size_t>(end - 1)].index <= best) continue;
            if (cx > 0 && cx < g.nx - 1 && cz > 0 && cz < g.nz - 1) {
                const float column_low = g.min_x + static_cast<float>(cx) * g.cell;
                const float dx = std::max({column_low - center.x, center.x - (column_low + g.cell), 0.0f});
                if (dx * dx + dz * dz > reach_squared) continue;
            }
            // Indexes ascend within a cell: read from the back and stop at the first hit.
            for (int k = end - 1; k >= first; --k) {
                const Grid::Slot& slot = g.members[static_cast<std::size_t>(k)];
                if (slot.index <= best) break;
                const vec3 d = slot.position - center;
                if (glm::dot(d, d) <= limit) {
                    best = slot.index;
                    break;
                }
            }
        }
    }
    return best;
}

}  // namespace eng
