#include "engine/physics/bullet_physics.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics/mesh_shape_cache.hpp"
#include "engine/physics/round_shapes.hpp"
#include "platform/drawn_pose.hpp"
#include "platform/log.hpp"

namespace eng {

namespace {

constexpr btScalar resting_seconds_before_sleep = 0.4f;

// What a Bullet collision object's user pointer holds.
enum ObjectKind : int { lone_part = 1, body_object = 2 };

btVector3 to_bt(vec3 v) { return {v.x, v.y, v.z}; }
vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion to_bt(quat q) { return {q.x, q.y, q.z, q.w}; }
quat to_quat(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

btTransform object_frame(const Transform& t) { return btTransform(to_bt(t.rotation()), to_bt(t.position())); }

// btTransform holds no scale, so the scale goes into the shapes in rebuild_shape() and here
// affects only where the centre lands.
btTransform collider_frame(const Collider& c) {
    return btTransform(to_bt(c.transform().rotation()), to_bt(c.transform().transform_point(c.center)));
}

vec3 abs_scale(const Transform& t) {
    vec3 s = t.lossy_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Bullet misbehaves on zero-sized shapes; code that sets a zero size gets a sliver instead.
float at_least_tiny(float v) { return std::max(v, 1e-4f); }

// Wakes the sleeping bodies whose bounds meet an object's.
struct WakeTouching : btBroadphaseAabbCallback {
    const btCollisionObject* self = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other != self && !other->isStaticOrKinematicObject() && !other->isActive()) other->activate(true);
        return true;
    }
};

void log_callback_failure(const Component& c, const char* what) {
    Log::error(fmt::format("exception in {}.trigger_enter on \"{}\": {}", c.type_name(), c.game_object().path(), what));
}

}  // namespace

struct BulletPhysics::Part {
    Collider* collider = nullptr;
    std::weak_ptr<Component> alive;
    std::shared_ptr<btCollisionShape> shape;  // a mesh's is shared through MeshShapeCache
    std::unique_ptr<btCollisionObject> lone;  // a static solid or a trigger volume
    Body* body = nullptr;                     // set when the part is compounded into a body
    GameObject* struck = nullptr;             // what a ray query reports
    bool in_world = false;
    vec3 built_scale{-1};
    std::uint64_t version = ~0ull;            // the object's transform version when last placed
    std::vector<Part*> inside;                // a trigger's overlapping solids after the last step
};

struct BulletPhysics::Body {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> object;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<Part*> parts;
    bool kinematic = false;
    bool gravity = true;
    // Placed at rest to start asleep: rebuilding it (its colliders arriving) keeps it asleep
    // until the first step, or until the game pushes it.
    bool asleep_until_stepped = false;
    std::uint64_t version = ~0ull;
};

namespace {
// Backends enter this list in their constructor and leave it in their destructor, which lets of()
// find the one for a world. Being local to the function, the list exists from its first use.
std::vector<BulletPhysics*>& live_physics() {
    static std::vector<BulletPhysics*> all;
    return all;
}
}  // namespace

BulletPhysics::BulletPhysics(World& world)
    : world_(world),
      drawn_poses_(DrawnPoses::record(world)),
      configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          configuration_.get())) {
    dynamics_->setGravity(btVector3(0, -9.81f, 0));
    // Bodies at rest keep their bounds; whatever moves a sleeping body wakes it, and static
    // solids are brought up to date when their objects move.
    dynamics_->setForceUpdateAllAabbs(false);
    // A body that has stayed still for 0.4 s sleeps (Bullet waits 2 s by default): a level's
    // piles of crates settle in a few dozen frames instead of being solved for two seconds.
    // Bullet keeps this time for the whole process; every world sets the same value.
    gDeactivationTime = resting_seconds_before_sleep;
    live_physics().push_back(this);
    // Objects that were already live when the backend arrived: bodies first, so their colliders
    // compound straight into them.
    for (auto& o : world.objects())
        for (auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->is_active_and_enabled()) body_enabled(*rb);
    for (auto& o : world.objects())
        for (auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->is_active_and_enabled()) collider_enabled(*col);
}

BulletPhysics::~BulletPhysics() {
    // Watchers hear of each body while it is still in the Bullet world, so they can take off what
    // they attached to it.
    for (auto& [rb, body] : bodies_) {
        auto watchers = body_watchers_;
        for (auto& [ticket, gone] : watchers) gone(*rb);
    }
    auto& all = live_physics();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The Bullet world touches its objects while it goes, so they leave it first.
    for (auto& [collider, part] : parts_) {
        if (part->in_world) dynamics_->removeCollisionObject(part->lone.get());
        part->collider->set_backend(nullptr);
    }
    for (auto& [rb, body] : bodies_) {
        if (body->object->isInWorld()) dynamics_->removeRigidBody(body->object.get());
        body->rb->set_backend(nullptr);
    }
}

BulletPhysics* BulletPhysics::of(const World* world) {
    for (auto* p : live_physics())
        if (&p->world_ == world) return p;
    return nullptr;
}

// The bounds come from the broadphase and show where Bullet last had the object, so update_lone()
// calls this before and after a move to reach both places. An object outside the world has no
// proxy and wakes nothing.
void BulletPhysics::wake_touching(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy) return;
    // A little past the bounds, so a body resting exactly on a face is among them.
    const btVector3 reach(0.05f, 0.05f, 0.05f);
    WakeTouching wake;
    wake.self = &o;
    broadphase_->aabbTest(proxy->m_aabbMin - reach, proxy->m_aabbMax + reach, wake);
}

// ---------------- colliders ----------------

void BulletPhysics::collider_enabled(Collider& collider) {
    if (parts_.count(&collider)) return;
    auto part = std::make_unique<Part>();
    part->collider = &collider;
    part->alive = collider.weak_from_this();
    Part& ref = *part;
    parts_[&collider] = std::move(part);
    collider.set_backend(this);
    place(ref);
}

void BulletPhysics::collider_disabled(Collider& collider) {
    auto it = parts_.find(&collider);
    if (it == parts_.end()) return;
    // Must come before the erase: the trigger and solid lists, a body's part list and the
    // triggers' overlap lists hold raw pointers to the part.
    unplace(*it->second);
    parts_.erase(it);
    collider.set_backend(nullptr);
}

void BulletPhysics::rebuild_shape(Part& part) {
    const Collider& c = *part.collider;
    vec3 s = abs_scale(c.transform());
    part.shape.reset();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        vec3 half = box->size * 0.5f * s;
        part.shape = std::make_unique<btBoxShape>(btVector3(at_least_tiny(half.x), at_least_tiny(half.y), at_least_tiny(half.z)));
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        part.shape = std::make_unique<btSphereShape>(at_least_tiny(physics_detail::world_size(*sphere).radius));
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        auto size = physics_detail::world_size(*capsule);
        part.shape = std::make_unique<btCapsuleShape>(at_least_tiny(size.radius), size.half_cylinder * 2);
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        const int count = static_cast<int>(mesh->vertices.size());
        std::vector<float> corners;
        corners.reserve(mesh->triangles.size() * 3);
        for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
            int a = mesh->triangles[i], b = mesh->triangles[i + 1], d = mesh->triangles[i + 2];
            if (a < 0 || b < 0 || d < 0 || a >= count || b >= count || d >= count) continue;
            for (int k : {a, b, d}) {
                const vec3 p = mesh->vertices[static_cast<std::size_t>(k)] * s;
                corners.insert(corners.end(), {p.x, p.y, p.z});
            }
        }
        if (corners.empty()) {
            Log::error(fmt::format("MeshCollider on \"{}\" has no valid triangle and collides with nothing", c.game_object().path()));
        } else {
            part.shape = MeshShapeCache::shape(std::move(corners));
        }
    }
    // A mesh shape may be shared with other colliders: only a part's own shape names it.
    if (part.shape && !dynamic_cast<const MeshCollider*>(&c)) part.shape->setUserPointer(&part);
    part.built_scale = s;
}

// Chooses how the collider takes part: a trigger, a mesh or a collider with no body above becomes
// a lone object; the rest join the nearest body, which is rebuilt to include them. The part must
// not be placed already, so unplace() comes first when it changes its place.
void BulletPhysics::place(Part& part) {
    Collider& c = *part.collider;
    rebuild_shape(part);
    Body* body = nearest_body(c);
    part.struck = body ? &body->rb->game_object() : &c.game_object();
    part.version = c.transform().version();
    if (!part.shape) return;
    const bool is_mesh = dynamic_cast<const MeshCollider*>(&c) != nullptr;
    if (c.is_trigger || !body || is_mesh) {
        if (body && is_mesh && !c.is_trigger)
            Log::error(fmt::format("MeshCollider on \"{}\" is static only: it stays where its object is and does not move "
                                   "with the Rigidbody of \"{}\"", c.game_object().path(), body->rb->game_object().path()));
        part.lone = std::make_unique<btCollisionObject>();
        part.lone->setCollisionShape(part.shape.get());
        part.lone->setUserPointer(&part);
        part.lone->setUserIndex(lone_part);
        // The layer bit rides on the Bullet object itself, so a ray's layer test reads memory
        // that the ray has already touched.
        part.lone->setUserIndex2(static_cast<int>(1u << (c.layer & 31)));
        part.lone->setWorldTransform(collider_frame(c));
        if (c.is_trigger) {
            // Trigger volumes stay out of the Bullet world: rays pass them and nothing bounces
            // off them; each step tests them against the world on their own.
            part.lone->setCollisionFlags(part.lone->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            triggers_.push_back(&part);
        } else {
            part.lone->setCollisionFlags(part.lone->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            // Statics do not meet statics: a pair of solids that never move by themselves needs no
            // contact test.
            dynamics_->addCollisionObject(part.lone.get(), btBroadphaseProxy::StaticFilter,
                                          btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            // As Bullet does for its own static bodies: a solid that never moves by itself
            // counts as asleep, so a body asleep on it costs no contact test each step.
            part.lone->setActivationState(ISLAND_SLEEPING);
            part.in_world = true;
            lone_solids_.push_back(&part);
        }
        return;
    }
    part.body = body;
    body->parts.push_back(&part);
    rebuild_body(*body);
}

void BulletPhysics::unplace(Part& part) {
    forget_overlaps(part);
    if (part.lone) {
        if (part.in_world) {
            wake_touching(*part.lone);
            dynamics_->removeCollisionObject(part.lone.get());
        }
        part.in_world = false;
        // is_trigger may have changed since placing: look in both lists.
        triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), &part), triggers_.end());
        lone_solids_.erase(std::remove(lone_solids_.begin(), lone_solids_.end(), &part), lone_solids_.end());
        part.lone.reset();
    }
    if (Body* body = part.body) {
        body->parts.erase(std::remove(body->parts.begin(), body->parts.end(), &part), body->parts.end());
        part.body = nullptr;
        rebuild_body(*body);
    }
    part.shape.reset();
}

void BulletPhysics::forget_overlaps(const Part& part) {
    for (Part* t : triggers_) t->inside.erase(std::remove(t->inside.begin(), t->inside.end(), &part), t->inside.end());
    const_cast<Part&>(part).inside.clear();
}

std::vector<BulletPhysics::Part*> BulletPhysics::parts_under(const GameObject& root) const {
    std::vector<Part*> out;
    for (Collider* c : root.get_components_in_children<Collider>(true))
        if (auto it = parts_.find(c); it != parts_.end()) out.push_back(it->second.get());
    return out;
}

// Walks up from the collider's own object and takes the first Rigidbody registered here. A
// disabled one has no entry in bodies_, so the search goes on above it.
BulletPhysics::Body* BulletPhysics::nearest_body(const Collider& collider) const {
    for (const Transform* t = &collider.transform(); t; t = t->parent()) {
        for (auto& c : t->game_object().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
                if (auto it = bodies_.find(rb); it != bodies_.end()) return it->second.get();
    }
    return nullptr;
}

// ---------------- bodies ----------------

void BulletPhysics::body_enabled(Rigidbody& rb) {
    if (bodies_.count(&rb)) return;
    auto body = std::make_unique<Body>();
    body->rb = &rb;
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &body->empty);
    body->object = std::make_unique<btRigidBody>(info);
    body->object->setUserPointer(body.get());
    body->object->setUserIndex(body_object);
    Body& ref = *body;
    bodies_[&rb] = std::move(body);
    body_order_.push_back(&ref);
    rb.set_backend(this);
    // A stack placed at rest would otherwise spend its first half second settling, every body
    // awake against its neighbours; asleep, its island wakes as soon as anything active meets it.
    if (rb.starts_asleep && !rb.is_kinematic && rb.pending_velocity() == vec3(0)) {
        ref.asleep_until_stepped = true;
        starting_asleep_.push_back(&ref);
    }
    // Colliders beneath that were static, or parts of a body further up, now belong here.
    for (Part* p : parts_under(rb.game_object())) {
        if (p->collider->is_trigger) {
            p->struck = nearest_body(*p->collider) == &ref ? &rb.game_object() : p->struck;
            continue;
        }
        if (p->body == &ref || nearest_body(*p->collider) != &ref) continue;
        unplace(*p);
        place(*p);
    }
    rebuild_body(ref);
    ref.object->setLinearVelocity(to_bt(rb.pending_velocity()));
    pair_with_nested_bodies(ref, true);
    drawn_poses_.track(rb.transform());
}

namespace {
// The body of the nearest ancestor object that has one.
Rigidbody* body_above(const Rigidbody& rb) {
    for (Transform* t = rb.transform().parent(); t; t = t->parent())
        if (auto* up = t->game_object().get_component<Rigidbody>()) return up;
    return nullptr;
}
}  // namespace

void BulletPhysics::pair_with_nested_bodies(Body& body, bool ignore) {
    // A body beneath another body's object (a hitbox riding on a car) never collides with it.
    auto pair = [ignore](Body& a, Body& b) {
        a.object->setIgnoreCollisionCheck(b.object.get(), ignore);
        b.object->setIgnoreCollisionCheck(a.object.get(), ignore);
    };
    if (Rigidbody* up = body_above(*body.rb))
        if (auto it = bodies_.find(up); it != bodies_.end()) pair(body, *it->second);
    // Looks down as well as up, because the two bodies of a pair can be enabled in either order.
    for (Body* other : body_order_)
        if (other != &body && body_above(*other->rb) == body.rb) pair(body, *other);
}

void BulletPhysics::body_disabled(Rigidbody& rb) {
    auto it = bodies_.find(&rb);
    if (it == bodies_.end()) return;
    auto watchers = body_watchers_;  // a watcher may unwatch itself
    for (auto& [ticket, gone] : watchers) gone(rb);
    drawn_poses_.forget(rb.transform());
    Body& body = *it->second;
    pair_with_nested_bodies(body, false);
    std::vector<Part*> moving = body.parts;
    for (Part* p : moving) unplace(*p);
    if (body.object->isInWorld()) {
        wake_touching(*body.object);
        dynamics_->removeRigidBody(body.object.get());
    }
    body_order_.erase(std::remove(body_order_.begin(), body_order_.end(), &body), body_order_.end());
    starting_asleep_.erase(std::remove(starting_asleep_.begin(), starting_asleep_.end(), &body), starting_asleep_.end());
    auto owned = std::move(it->second);
    bodies_.erase(it);
    rb.set_backend(nullptr);
    for (Part* p : moving) place(*p);
    for (Part* p : parts_under(rb.game_object()))
        if (p->collider->is_trigger) {
            Body* next = nearest_body(*p->collider);
            p->struck = next ? &next->rb->game_object() : &p->collider->game_object();
        }
}

namespace {

// Inverting the body's frame and multiplying it by the collider's leaves rounding errors, so
// rotation entries may be off by 1e-6 and the origin by 1e-5 m. An exact test could turn a centred
// collider into a compound.
bool is_identity(const btTransform& t) {
    constexpr btScalar tolerance = 1e-6f;
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(b[r][c] - (r == c ? 1 : 0)) > tolerance) return false;
    constexpr btScalar offset = 1e-5f;  // metres: well under what a collision margin hides
    return t.getOrigin().length2() < offset * offset;
}

// The inertia a compound of this one shape at the body's origin would have (the box of its
// bounds), so a body keeps the same feel whichever way its shape is held.
btVector3 bounds_inertia(const btCollisionShape& shape, btScalar mass) {
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    shape.getAabb(identity, lo, hi);
    const btVector3 size = hi - lo;
    const btScalar x2 = size.x() * size.x(), y2 = size.y() * size.y(), z2 = size.z() * size.z();
    // This is the formula for a solid box: bounds of 2 x 1 x 1 with mass 12 give (1 + 1, 4 + 1, 4
    // + 1) = (2, 5, 5).
    return btVector3(y2 + z2, x2 + z2, x2 + y2) * (mass / btScalar(12));
}

}  // namespace

bool BulletPhysics::holds_lone_shape(const Body& body) const {
    if (body.parts.size() != 1) return false;
    const Part& p = *body.parts[0];
    return is_identity(object_frame(body.rb->transform()).inverse() * collider_frame(*p.collider));
}

void BulletPhysics::rebuild_body(Body& body) {
    btRigidBody& o = *body.object;
    Rigidbody& rb = *body.rb;
    if (o.isInWorld()) {
        wake_touching(o);
        dynamics_->removeRigidBody(&o);
    }

    btTransform frame = object_frame(rb.transform());
    btTransform to_body = frame.inverse();
    body.compound.reset();
    if (holds_lone_shape(body)) {
        // One collider at the body's own origin (a crate, a drum) collides as its own shape:
        // Bullet's compound pairs cost several times a plain box pair.
        Part* p = body.parts[0];
        o.setCollisionShape(p->shape.get());
        p->version = p->collider->transform().version();
    } else if (!body.parts.empty()) {
        body.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(body.parts.size()));
        for (Part* p : body.parts) {
            body.compound->addChildShape(to_body * collider_frame(*p->collider), p->shape.get());
            p->version = p->collider->transform().version();
        }
        o.setCollisionShape(body.compound.get());
    } else {
        o.setCollisionShape(&body.empty);
    }

    body.kinematic = rb.is_kinematic;
    body.gravity = rb.use_gravity;
    int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A kinematic body riding on a moving one (a car's hitbox) is there for rays and triggers: as
    // a solid it would shove whatever it met with infinite mass, while the body it rides on felt
    // nothing of the blow.
    const Rigidbody* carrier = body_above(rb);
    if (rb.is_kinematic && carrier && !carrier->is_kinematic) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (rb.is_kinematic) {
        o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        o.setMassProps(0, btVector3(0, 0, 0));
        o.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        o.setCollisionFlags(flags);
        btScalar mass = rb.mass > 0 ? rb.mass : 1;
        btVector3 inertia(mass, mass, mass);
        if (body.compound)
            body.compound->calculateLocalInertia(mass, inertia);
        else if (!body.parts.empty())
            inertia = bounds_inertia(*body.parts[0]->shape, mass);
        o.setMassProps(mass, inertia);
        if (body.asleep_until_stepped) {
            o.forceActivationState(ISLAND_SLEEPING);
        } else {
            o.forceActivationState(ACTIVE_TAG);
            o.activate(true);
        }
    }
    if (rb.use_gravity && !rb.is_kinematic)
        o.setFlags(o.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
        o.setFlags(o.getFlags() | BT_DISABLE_WORLD_GRAVITY), o.setGravity(btVector3(0, 0, 0));
    o.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), 0.05f);
    o.updateInertiaTensor();
    o.setWorldTransform(frame);
    o.setInterpolationWorldTransform(frame);
    dynamics_->addRigidBody(&o);
    body.version = rb.transform().version();
}

void BulletPhysics::body_changed(Rigidbody& rb) {
    auto it = bodies_.find(&rb);
    if (it == bodies_.end()) return;
    Body& body = *it->second;
    body.asleep_until_stepped = false;
    if (body.kinematic != rb.is_kinematic || body.gravity != rb.use_gravity) rebuild_body(body);
    body.object->setLinearVelocity(to_bt(rb.pending_velocity()));
    body.object->activate(true);
}

vec3 BulletPhysics::body_velocity(const Rigidbody& rb) const {
    auto it = bodies_.find(&rb);
    return it == bodies_.end() ? rb.pending_velocity() : to_vec(it->second->object->getLinearVelocity());
}

void BulletPhysics::body_push(Rigidbody& rb, vec3 impulse, vec3 velocity_change) {
    auto it = bodies_.find(&rb);
    if (it == bodies_.end() || rb.is_kinematic) return;
    it->second->asleep_until_stepped = false;
    btRigidBody& o = *it->second->object;
    o.applyCentralImpulse(to_bt(impulse));
    o.setLinearVelocity(o.getLinearVelocity() + to_bt(velocity_change));
    o.activate(true);
}

btRigidBody* BulletPhysics::bullet_body(const Rigidbody& rb) const {
    auto it = bodies_.find(&rb);
    return it == bodies_.end() ? nullptr : it->second->object.get();
}

// Maps a Bullet hit back to its collider. The child number counts only for a compound; a body
// without one holds a single shape, so its first part is the answer. The result is null for an
// object of neither kind, a body without parts or a child number out of range.
const Collider* BulletPhysics::struck_collider(const btCollisionObject& o, int child) {
    if (o.getUserIndex() == lone_part) return static_cast<const Part*>(o.getUserPointer())->collider;
    if (o.getUserIndex() != body_object) return nullptr;
    const auto* body = static_cast<const Body*>(o.getUserPointer());
    if (!body->compound) return body->parts.empty() ? nullptr : body->parts[0]->collider;
    if (child < 0 || child >= static_cast<int>(body->parts.size())) return nullptr;
    return body->parts[child]->collider;
}

int BulletPhysics::watch_bodies(std::function<void(const Rigidbody&)> gone) {
    body_watchers_.emplace_back(next_watch_ticket_, std::move(gone));
    return next_watch_ticket_++;
}

void BulletPhysics::unwatch_bodies(int ticket) {
    body_watchers_.erase(std::remove_if(body_watchers_.begin(), body_watchers_.end(),
                                        [ticket](const auto& w) { return w.first == ticket; }),
                         body_watchers_.end());
}

// ---------------- following objects ----------------

bool BulletPhysics::update_lone(Part& part) {
    const Collider& c = *part.collider;
    std::uint64_t version = c.transform().version();
    if (version == part.version) return false;
    // A move may be a new parent: a solid that now sits under a body joins it.
    Body* body = nearest_body(c);
    if (c.is_trigger) {
        part.struck = body ? &body->rb->game_object() : &part.collider->game_object();
    } else if (body && !dynamic_cast<const MeshCollider*>(&c)) {
        return true;
    }
    part.version = version;
    if (abs_scale(c.transform()) != part.built_scale) {
        rebuild_shape(part);
        if (!part.shape) {  // cannot happen for a shape that was built once, but stay safe
            part.built_scale = vec3(-1);
            return false;
        }
        part.lone->setCollisionShape(part.shape.get());
    }
    // Bodies asleep against a solid never see it move or resize by themselves: those at its old
    // place and at its new one wake.
    if (part.in_world) wake_touching(*part.lone);
    part.lone->setWorldTransform(collider_frame(c));
    // Bullet was told not to refresh the bounds of sleeping objects, and lone solids count as
    // asleep, so the bounds are refreshed by hand.
    if (part.in_world) {
        dynamics_->updateSingleAabb(part.lone.get());
        wake_touching(*part.lone);
    }
    return false;
}

void BulletPhysics::update_body(Body& body, std::vector<Part*>& replaced) {
    Rigidbody& rb = *body.rb;
    bool moved = rb.transform().version() != body.version;
    bool parts_moved = false, rescaled = false;
    const std::size_t replaced_before = replaced.size();
    for (Part* p : body.parts) {
        if (p->collider->transform().version() == p->version) continue;
        parts_moved = true;
        if (abs_scale(p->collider->transform()) != p->built_scale) rescaled = true;
        if (nearest_body(*p->collider) != &body) replaced.push_back(p);
    }
    if (replaced.size() != replaced_before) return;  // the caller re-places them, then updates again
    if (!moved && !parts_moved) return;
    // A lone part that left the body's origin, or parts that now sit there alone, change how
    // the body holds its shape.
    if (!rescaled && parts_moved && !body.parts.empty() && holds_lone_shape(body) != (body.compound == nullptr)) {
        btVector3 velocity = body.object->getLinearVelocity();
        rebuild_body(body);
        body.object->setLinearVelocity(velocity);
        return;
    }
    if (rescaled) {
        for (Part* p : body.parts) rebuild_shape(*p);
        btVector3 velocity = body.object->getLinearVelocity();
        rebuild_body(body);
        body.object->setLinearVelocity(velocity);
        return;
    }
    btTransform frame = object_frame(rb.transform());
    if (parts_moved && body.compound) {
        btTransform to_body = frame.inverse();
        for (int i = 0; i < static_cast<int>(body.parts.size()); ++i) {
            Part* p = body.parts[i];
            body.compound->updateChildTransform(i, to_body * collider_frame(*p->collider), false);
            p->version = p->collider->transform().version();
        }
        body.compound->recalculateLocalAabb();
    } else {
        for (Part* p : body.parts) p->version = p->collider->transform().version();
    }
    btRigidBody& o = *body.object;
    if (moved) {
        // What rested on a teleported body is left without it.
        if (!body.kinematic) wake_touching(o);
        o.setWorldTransform(frame);
        // A kinematic body takes its velocity from the move; a dynamic one is teleported.
        if (!body.kinematic) {
            o.setInterpolationWorldTransform(frame);
            o.activate(true);
            drawn_poses_.snap(rb.transform());
        }
    }
    dynamics_->updateSingleAabb(&o);
    body.version = rb.transform().version();
}

// Copies the pose of an awake dynamic body to its object. The versions are read after the write,
// so the next sync does not take Bullet's own move for a teleport by other code.
void BulletPhysics::write_back(Body& body) {
    btRigidBody& o = *body.object;
    if (body.kinematic || !o.isActive()) return;
    const btTransform& t = o.getWorldTransform();
    Transform& tr = body.rb->transform();
    tr.set_position_and_rotation(to_vec(t.getOrigin()), to_quat(t.getRotation()));
    body.version = tr.version();
    for (Part* p : body.parts) p->version = p->collider->transform().version();
}

// Parts that change owner are only collected in the loops, because unplace() and place() alter the
// very lists being walked. All of them leave their old place before the first is placed again.
void BulletPhysics::sync_transforms() {
    std::vector<Part*> replaced;
    for (Part* p : lone_solids_)
        if (update_lone(*p)) replaced.push_back(p);
    for (Part* p : triggers_) update_lone(*p);
    for (Body* b : body_order_) update_body(*b, replaced);
    if (replaced.empty()) return;
    for (Part* p : replaced) unplace(*p);
    for (Part* p : replaced) place(*p);
    // The bodies that lost or gained parts rebuilt themselves; bring the rest up to date.
    std::vector<Part*> none;
    for (Body* b : body_order_) update_body(*b, none);
}

// ---------------- stepping and triggers ----------------

void BulletPhysics::physics_step(float dt) {
    sync_transforms();
    // From the first step on, bodies that started asleep wake like any other.
    for (Body* b : starting_asleep_) b->asleep_until_stepped = false;
    starting_asleep_.clear();
    dynamics_->stepSimulation(dt, 0);
    for (Body* b : body_order_) write_back(*b);
    // Before the trigger entries: a respawn they cause is code moving the body, drawn at once.
    drawn_poses_.step_ended();
    dispatch_trigger_entries();
}

namespace {

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(std::vector<BulletPhysics::Part*>& into) : found(into) { found.clear(); }
    const btCollisionObject* self = nullptr;
    std::vector<BulletPhysics::Part*>& found;
    BulletPhysics::Part* (*resolve)(const btCollisionObjectWrapper&) = nullptr;

    // Runs for each contact point, so a part touched at several points is listed once. The trigger
    // may be on either side of the pair.
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const btCollisionObjectWrapper* other = a->getCollisionObject() == self ? b : a;
        if (auto* part = resolve(*other)) {
            if (std::find(found.begin(), found.end(), part) == found.end()) found.push_back(part);
        }
        return 0;
    }
};

}  // namespace

void BulletPhysics::dispatch_trigger_entries() {
    struct Entry {
        std::weak_ptr<Component> trigger, other;
    };
    std::vector<Entry> entries;
    auto resolve = +[](const btCollisionObjectWrapper& w) -> Part* {
        const btCollisionObject* o = w.getCollisionObject();
        if (o->getUserIndex() == lone_part) return static_cast<Part*>(o->getUserPointer());
        if (o->getUserIndex() != body_object) return nullptr;
        auto* body = static_cast<Body*>(o->getUserPointer());
        for (Part* p : body->parts)
            if (p->shape.get() == w.getCollisionShape()) return p;
        return nullptr;
    };
    for (Part* trigger : triggers_) {
        update_lone(*trigger);
        // Scratch lists kept across steps: a step with things in triggers allocates nothing.
        OverlapCollector collector(overlap_scratch_);
        collector.self = trigger->lone.get();
        collector.resolve = resolve;
        dynamics_->contactTest(trigger->lone.get(), collector);
        // Parts of the trigger's own body never enter it.
        GameObject* own_body = trigger->struck != &trigger->collider->game_object() ? trigger->struck : nullptr;
        std::vector<Part*>& now = inside_scratch_;
        now.clear();
        for (Part* p : collector.found)
            if (!(own_body && p->body && p->struck == own_body)) now.push_back(p);
        std::stable_sort(now.begin(), now.end(), [](const Part* a, const Part* b) {
            return a->collider->game_object().serial() < b->collider->game_object().serial();
        });
        for (Part* p : now)
            if (std::find(trigger->inside.begin(), trigger->inside.end(), p) == trigger->inside.end())
                entries.push_back({trigger->alive, p->alive});
        trigger->inside.assign(now.begin(), now.end());
    }

    auto deliver = [](GameObject& receiver, Collider& with) {
        auto components = receiver.components();
        for (auto& c : components) {
            if (c->destroyed() || !c->is_active_and_enabled()) continue;
            try {
                c->trigger_enter(with);
            } catch (const std::exception& e) {
                log_callback_failure(*c, e.what());
            } catch (...) {
                log_callback_failure(*c, "unknown exception");
            }
        }
    };
    auto live = [this](const std::shared_ptr<Component>& c) {
        auto* collider = static_cast<Collider*>(c.get());
        return c && !c->destroyed() && c->is_active_and_enabled() && collider->backend() == this;
    };
    for (auto& e : entries) {
        auto trigger = e.trigger.lock();
        auto other = e.other.lock();
        if (!trigger || !other || !live(trigger) || !live(other)) continue;
        auto& trigger_collider = static_cast<Collider&>(*trigger);
        auto& other_collider = static_cast<Collider&>(*other);
        ++trigger_entries_;
        deliver(trigger_collider.game_object(), other_collider);
        deliver(other_collider.game_object(), trigger_collider);
        GameObject& other_body = other_collider.struck_object();
        if (&other_body != &other_collider.game_object() && !other_body.destroyed()) deliver(other_body, trigger_collider);
    }
}

// ---------------- queries ----------------

namespace {

// Keeps the nearest hit that the query accepts. Lone solids are filtered in needsCollision(),
// before the costlier shape test; the parts of one body can differ in layer, so they are filtered
// in addSingleResult().
struct NearestSolid : btCollisionWorld::RayResultCallback {
    const physics::RayQuery* options = nullptr;
    BulletPhysics::Part* part = nullptr;
    btVector3 normal{0, 0, 0};

    bool accepts(const BulletPhysics::Part& p) const;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RayResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == lone_part) {
            if (!(static_cast<std::uint32_t>(o->getUserIndex2()) & options->layer_mask)) return false;
            return !options->ignore || accepts(*static_cast<const BulletPhysics::Part*>(o->getUserPointer()));
        }
        return true;  // a body's parts are judged one by one as they are struck
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override;
};

}  // namespace

bool NearestSolid::accepts(const BulletPhysics::Part& p) const {
    if (!((options->layer_mask >> (p.collider->layer & 31)) & 1u)) return false;
    // The walk upward means that ignoring an object also ignores everything beneath it.
    if (options->ignore)
        for (const Transform* t = &p.struck->transform(); t; t = t->parent())
            if (&t->game_object() == options->ignore) return false;
    return true;
}

// Returning the unchanged closest fraction refuses a hit: the ray keeps its length, and things
// farther along can still be struck. An accepted hit returns its own fraction, which shortens the
// ray. A body holding one shape directly reports no child number, so part 0 is meant; for a
// compound, Bullet passes the child number in m_triangleIndex.
btScalar NearestSolid::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) {
    const btCollisionObject* o = r.m_collisionObject;
    BulletPhysics::Part* struck = nullptr;
    if (o->getUserIndex() == lone_part) {
        struck = static_cast<BulletPhysics::Part*>(o->getUserPointer());
    } else if (o->getUserIndex() == body_object) {
        auto* body = static_cast<BulletPhysics::Body*>(o->getUserPointer());
        int child = !body->compound ? 0 : r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        if (child < 0 || child >= static_cast<int>(body->parts.size())) return m_closestHitFraction;
        struck = body->parts[child];
        if (!accepts(*struck)) return m_closestHitFraction;
    }
    if (!struck) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = o;
    part = struck;
    normal = normal_in_world ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
}

// Refuses a direction of almost no length, a distance that is not positive and finite, and an
// origin with a NaN or infinite coordinate, which the sum of the three brings out. The direction
// need not have unit length. Bullet reports hits as fractions of the whole segment: a fraction of
// 0.25 with a max_distance of 40 is a hit at distance 10.
bool BulletPhysics::raycast(const physics::RayQuery& query, RaycastHit& hit) const {
    const vec3 origin = query.origin, direction = query.direction;
    const float max_distance = query.max_distance;
    float length = glm::length(direction);
    if (!(length > 1e-12f) || !(max_distance > 0) || !std::isfinite(max_distance) || !std::isfinite(origin.x + origin.y + origin.z))
        return false;
    vec3 unit = direction / length;
    btVector3 from = to_bt(origin), to = to_bt(origin + unit * max_distance);
    NearestSolid nearest;
    nearest.options = &query;
    dynamics_->rayTest(from, to, nearest);
    if (!nearest.part) return false;
    hit.object = nearest.part->struck;
    hit.collider = nearest.part->collider;
    hit.distance = nearest.m_closestHitFraction * max_distance;
    hit.point = origin + unit * hit.distance;
    vec3 n = to_vec(nearest.normal);
    float n_length = glm::length(n);
    // A normal without length cannot be normalized, so the direction back along the ray is given
    // instead.
    hit.normal = n_length > 0 ? n / n_length : -unit;
    return true;
}

vec3 BulletPhysics::gravity() const { return to_vec(dynamics_->getGravity()); }

void BulletPhysics::set_gravity(vec3 g) {
    dynamics_->setGravity(to_bt(g));
    // Bullet's own setGravity() passes the value on to awake bodies only. Sleeping ones are set
    // here and woken, as they may no longer be at rest under the new pull.
    for (Body* b : body_order_)
        if (b->gravity && !b->kinematic) {
            b->object->setGravity(to_bt(g));
            b->object->activate(true);
        }
}

std::vector<Collider*> BulletPhysics::colliders() const {
    std::vector<Collider*> out;
    for (auto& [c, part] : parts_) out.push_back(part->collider);
    // Ordering by object serial keeps the result independent of the order in which the parts are
    // stored.
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) {
        return a->game_object().serial() < b->game_object().serial();
    });
    return out;
}

void BulletPhysics::dump(nlohmann::json& state) const {
    vec3 g = gravity();
    state["physics"] = {
        {"colliders", parts_.size()},
        {"static_colliders", lone_solids_.size()},
        {"triggers", triggers_.size()},
        {"bodies", bodies_.size()},
        {"trigger_entries", trigger_entries_},
        {"gravity", {g.x, g.y, g.z}},
    };
}

static const SystemFactories bullet_physics_factory("physics", 20, [](World& world, const SystemOptions&) {
    return std::make_unique<BulletPhysics>(world);
});

}  // namespace eng
