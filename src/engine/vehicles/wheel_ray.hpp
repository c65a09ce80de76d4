#pragma once
// The wheel ray's test of a box, shared by the cars and by benchmarks that must cast the same
// rays as they do.
#include <btBulletCollisionCommon.h>

namespace eng {

// Exact ray against a box: Bullet's general convex ray test loses precision on the long boxes
// that roads are made of, and a wheel that misses the road for a step drops through it. Returns
// the entry fraction along from..to and the world normal of the face entered; a ray that starts
// inside the box does not hit it, as in Bullet.
bool ray_hits_box(const btBoxShape& box, const btTransform& frame, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal);

}  // namespace eng
