#pragma once
// Float vertex attributes read from the buffer bound to GL_ARRAY_BUFFER: one call per attribute
// instead of the enable, the pointer and its cast written out each time.
#include <cstddef>

namespace app::window {

// `components` floats at `offset` bytes into each record of `stride` bytes, for `location`.
// Sets the pointer only; `enable_float_attribute` also switches the attribute on.
void point_float_attribute(unsigned location, int components, std::size_t stride, std::size_t offset);
void enable_float_attribute(unsigned location, int components, std::size_t stride, std::size_t offset);
// Switches the attributes `first`..`last` on, each advancing once per instance drawn rather
// than per vertex.
void enable_per_instance_attributes(unsigned first, unsigned last);

}  // namespace app::window
