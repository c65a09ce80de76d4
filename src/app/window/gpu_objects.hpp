#pragma once
// Every OpenGL object the window's renderer keeps is made and freed through here, so the window
// knows how many are alive: a context dropped and rebuilt must end with as many as before, and
// none once the window has closed. Once the driver has lost a context its names mean nothing,
// and freeing one would reach no context or a new one that reuses the number; while a
// `LostContext` lives, freeing only forgets the name.
#include <array>

namespace app::window {

enum class GpuKind { buffer, vertex_array, texture, framebuffer, renderbuffer, program, query, count };
constexpr int gpu_kind_count = static_cast<int>(GpuKind::count);
const char* gpu_kind_name(GpuKind kind);

// A new object of the kind in the current context (glGen*, glCreateProgram).
unsigned make_gpu_object(GpuKind kind);
// Deletes it (unless its context is lost) and sets `name` to 0; 0 is left alone.
void free_gpu_object(GpuKind kind, unsigned& name);

using GpuObjectCounts = std::array<int, gpu_kind_count>;
GpuObjectCounts live_gpu_objects();
int live_gpu_object_total();

class LostContext {
public:
    LostContext();
    ~LostContext();
    LostContext(const LostContext&) = delete;
    LostContext& operator=(const LostContext&) = delete;
};

}  // namespace app::window
