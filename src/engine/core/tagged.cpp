// Shared tag searches: one immutable list per searched tag, rebuilt only when an object with that
// tag is created, switched on or off, re-tagged or destroyed, and a grid over its members'
// positions that answers "the last entry within range" without a full scan. The grid follows the
// members that moved since its last use, each to its new cell, and is made again only when one
// leaves its bounds or a search reaches much further than its cells.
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

// A cell coordinate held to 0..count-1; one that is not a number counts as 0.
int clamped_cell(float at, int count) {
    if (!(at >= 0)) return 0;
    return at < static_cast<float>(count) ? std::min(static_cast<int>(at), count - 1) : count - 1;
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

TaggedList World::tagged(std::string_view tag) const { return current_tagged(tag); }

void World::keep_tagged(TaggedList& list, std::string_view tag) const {
    const TaggedList& current = current_tagged(tag);
    if (list != current) list = current;
}

const TaggedList& World::current_tagged(std::string_view tag) const {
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
        entry.changed.clear();
        entry.change.assign(entry.positions.size(), detail::TagEntry::unchanged);
        ++entry.generation;
        list->entry_ = it->second;
        list->generation_ = entry.generation;
        entry.current = std::move(list);
        entry.dirty = false;
    }
    return entry.current;
}

// Cells over x and z; each lists its members' indexes in ascending order. Positions stay in the
// entry's flat array, so a member that moves within its cell changes nothing here.
struct TaggedObjects::Grid {
    std::uint64_t moves = 0;  // the entry's count of moves the cells have followed
    float min_x = 0, min_z = 0, cell = 1, inverse_cell = 1;
    int nx = 0, nz = 0;
    std::vector<std::vector<int>> cells;  // nx * nz, row by row along z
    std::vector<int> cell_last;           // each cell's greatest index, -1 when empty: most cells
                                          // are passed over on this flat array alone
    std::vector<int> cell_of;             // by index
    std::vector<int> next_cell;           // scratch of an update, kept for its storage
    float limit_radius = -1, limit = 0;   // the last radius searched and its squared limit

    // The cell a position falls in, or -1 past the bounds (which a rebuild left one cell wide
    // around every member, so a member moving on rarely crosses them).
    // Without branches, so a pass over every member runs straight through.
    int cell_at(vec3 p) const {
        const float fx = (p.x - min_x) * inverse_cell, fz = (p.z - min_z) * inverse_cell;
        const bool inside = (fx >= 0) & (fx < static_cast<float>(nx)) & (fz >= 0) & (fz < static_cast<float>(nz));
        const int cx = static_cast<int>(inside ? fx : 0.0f), cz = static_cast<int>(inside ? fz : 0.0f);
        return inside ? cz * nx + cx : -1;
    }
    // Moves member `index` from its cell to cell `to`, keeping both in ascending order.
    void move(int index, int to) {
        const auto from = static_cast<std::size_t>(cell_of[static_cast<std::size_t>(index)]);
        auto& from_cell = cells[from];
        from_cell.erase(std::lower_bound(from_cell.begin(), from_cell.end(), index));
        cell_last[from] = from_cell.empty() ? -1 : from_cell.back();
        auto& to_cell = cells[static_cast<std::size_t>(to)];
        to_cell.insert(std::lower_bound(to_cell.begin(), to_cell.end(), index), index);
        cell_last[static_cast<std::size_t>(to)] = to_cell.back();
        cell_of[static_cast<std::size_t>(index)] = to;
    }
};

TaggedObjects::TaggedObjects(std::vector<ObjectRef> objects) : refs_(std::move(objects)) {}
TaggedObjects::~TaggedObjects() = default;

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
    if (!grid_) grid_ = std::make_unique<Grid>();
    Grid& g = *grid_;
    detail::TagEntry& entry = *entry_;
    for (int changed : entry.changed) {
        const auto i = static_cast<std::size_t>(changed);
        if (entry.change[i] == detail::TagEntry::read_back) entry.positions[i] = raw_[i]->transform().position();
        entry.change[i] = detail::TagEntry::unchanged;
    }
    entry.changed.clear();
    const std::vector<vec3>& positions = entry.positions;
    const std::size_t n = positions.size();
    // The bounds of the finite positions only: an infinite one would make the cell infinite and
    // the cell counts not a number. A member without a finite place goes to an edge cell below.
    float min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
    for (const vec3& p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
    }
    if (min_x > max_x) min_x = max_x = min_z = max_z = 0;
    constexpr int max_cells_per_axis = 256;
    const float extent = std::max(max_x - min_x, max_z - min_z);
    // Room for the members' extent and a spare cell on either side.
    g.cell = std::max({2 * radius, extent / (max_cells_per_axis - 3), 1.0f});
    g.inverse_cell = 1.0f / g.cell;
    g.min_x = min_x - g.cell, g.min_z = min_z - g.cell;
    // Through clamped_cell, so a span too wide for a float still gives a count, never a cast of
    // infinity or not-a-number.
    g.nx = clamped_cell((max_x - min_x) * g.inverse_cell, max_cells_per_axis - 2) + 3;
    g.nz = clamped_cell((max_z - min_z) * g.inverse_cell, max_cells_per_axis - 2) + 3;
    const auto cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.nz);
    // Emptied, not freed: cells keep their storage from one rebuild to the next.
    if (g.cells.size() > cells) g.cells.resize(cells);
    for (auto& c : g.cells) c.clear();
    g.cells.resize(cells);
    g.cell_of.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A member the bounds cannot hold (a position that is not finite) goes to an edge cell.
        int c = g.cell_at(positions[i]);
        if (c < 0)
            c = clamped_cell((positions[i].z - g.min_z) * g.inverse_cell, g.nz) * g.nx +
                clamped_cell((positions[i].x - g.min_x) * g.inverse_cell, g.nx);
        g.cell_of[i] = c;
        g.cells[static_cast<std::size_t>(c)].push_back(static_cast<int>(i));
    }
    g.cell_last.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) g.cell_last[c] = g.cells[c].empty() ? -1 : g.cells[c].back();
    g.moves = entry.moves;
}

bool TaggedObjects::update_grid() const {
    Grid& g = *grid_;
    detail::TagEntry& entry = *entry_;
    const std::vector<vec3>& positions = entry.positions;
    const bool most_moved = entry.changed.size() * 4 > positions.size();
    if (most_moved) {
        // Straight through the marks rather than by the list's indexes.
        for (std::size_t i = 0; i < entry.change.size(); ++i)
            if (entry.change[i] == detail::TagEntry::read_back) entry.positions[i] = raw_[i]->transform().position();
        std::fill(entry.change.begin(), entry.change.end(), detail::TagEntry::unchanged);
    } else {
        for (int changed : entry.changed) {
            const auto i = static_cast<std::size_t>(changed);
            if (entry.change[i] == detail::TagEntry::read_back) entry.positions[i] = raw_[i]->transform().position();
            entry.change[i] = detail::TagEntry::unchanged;
        }
    }
    bool within_bounds = true;
    auto follow = [&](std::size_t i) {
        const int to = g.cell_at(positions[i]);
        if (to == g.cell_of[i]) return;
        if (to < 0)
            within_bounds = false;
        else
            g.move(static_cast<int>(i), to);
    };
    // When most members moved, one pass in order over all of them reads memory straight through
    // and finds their cells first, then moves the few that crossed into another.
    if (most_moved) {
        const std::size_t n = positions.size();
        g.next_cell.resize(n);
        int* next = g.next_cell.data();
        for (std::size_t i = 0; i < n; ++i) next[i] = g.cell_at(positions[i]);
        for (std::size_t i = 0; i < n && within_bounds; ++i)
            if (next[i] != g.cell_of[i]) {
                if (next[i] < 0)
                    within_bounds = false;
                else
                    g.move(static_cast<int>(i), next[i]);
            }
    } else
        for (std::size_t k = 0; k < entry.changed.size() && within_bounds; ++k) follow(static_cast<std::size_t>(entry.changed[k]));
    entry.changed.clear();
    g.moves = entry.moves;
    return within_bounds;
}

int TaggedObjects::last_within(vec3 center, float radius, int hint) const {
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
    if (!grid_ || radius > grid_->cell * 4)
        build_grid(radius);
    else if (grid_->moves != entry_->moves && !update_grid())
        build_grid(radius);
    Grid& g = *grid_;
    if (g.limit_radius != radius) {
        g.limit_radius = radius;
        g.limit = squared_limit(radius);
    }
    const float limit = g.limit;
    const std::vector<vec3>& positions = entry_->positions;
    int best = -1;
    if (hint >= 0 && static_cast<std::size_t>(hint) < positions.size()) {
        const vec3 d = positions[static_cast<std::size_t>(hint)] - center;
        if (glm::dot(d, d) <= limit) best = hint;
    }
    // A margin keeps every entry whose distance rounds to within the radius inside the cells read.
    const float reach = radius * 1.001f + 1e-3f;
    auto cell_x = [&](float x) { return clamped_cell((x - g.min_x) * g.inverse_cell, g.nx); };
    auto cell_z = [&](float z) { return clamped_cell((z - g.min_z) * g.inverse_cell, g.nz); };
    const int x0 = cell_x(center.x - reach), x1 = cell_x(center.x + reach);
    const int z0 = cell_z(center.z - reach), z1 = cell_z(center.z + reach);
    const float reach_squared = reach * reach;
    for (int cz = z0; cz <= z1; ++cz) {
        // How far the centre lies from this row of cells along z (0 inside it).
        const float row_low = g.min_z + static_cast<float>(cz) * g.cell;
        const float dz = std::max({row_low - center.z, center.z - (row_low + g.cell), 0.0f});
        const std::vector<int>* row = g.cells.data() + static_cast<std::ptrdiff_t>(cz) * g.nx;
        const int* row_last = g.cell_last.data() + static_cast<std::ptrdiff_t>(cz) * g.nx;
        for (int cx = x0; cx <= x1; ++cx) {
            // A cell whose greatest index cannot beat the best so far (an empty one included), or
            // that lies out of reach (the corners of the square read), holds no answer. The edge
            // cells may hold members past the bounds, so only inner ones are cut by distance.
            if (row_last[cx] <= best) continue;
            const std::vector<int>& members = row[cx];
            if (cx > 0 && cx < g.nx - 1 && cz > 0 && cz < g.nz - 1) {
                const float column_low = g.min_x + static_cast<float>(cx) * g.cell;
                const float dx = std::max({column_low - center.x, center.x - (column_low + g.cell), 0.0f});
                if (dx * dx + dz * dz > reach_squared) continue;
            }
            // Indexes ascend within a cell: read from the back and stop at the first hit.
            for (auto index = members.rbegin(); index != members.rend() && *index > best; ++index) {
                const vec3 d = positions[static_cast<std::size_t>(*index)] - center;
                if (glm::dot(d, d) <= limit) {
                    best = *index;
                    break;
                }
            }
        }
    }
    return best;
}

}  // namespace eng
