/*
 * Records in the bound vertex array object how float attributes are laid out in the buffer bound
 * to GL_ARRAY_BUFFER when the call is made.
 */
#include "app/window/gl_attributes.hpp"

#include <epoxy/gl.h>

namespace app::window {

void point_float_attribute(unsigned location, int components, std::size_t stride, std::size_t offset) {
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
}

void enable_float_attribute(unsigned location, int components, std::size_t stride, std::size_t offset) {
    glEnableVertexAttribArray(location);
    point_float_attribute(location, components, stride, offset);
}

void enable_per_instance_attributes(unsigned first, unsigned last) {
    // `last` is included: 3 and 6 switch on four locations, 3, 4, 5 and 6.
    for (unsigned location = first; location <= last; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribDivisor(location, 1);
    }
}

}  // namespace app::window
