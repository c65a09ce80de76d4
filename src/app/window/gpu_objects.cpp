/*
 * Creates and deletes OpenGL objects by kind while keeping a live count for each kind. Both paths
 * share one array of counters, indexed by the enum's value, so an object made here has to be freed
 * here under the same kind for the counts to balance. LostContext objects raise a second counter
 * that makes freeing skip the driver call but not the bookkeeping.
 */
#include "app/window/gpu_objects.hpp"

#include <epoxy/gl.h>

#include <numeric>

namespace app::window {

namespace {
GpuObjectCounts live_objects{};
// A count rather than a flag, so nested LostContext scopes work: with two alive, ending the inner
// one leaves 1 and deletion stays off.
int lost_context_scopes = 0;

// The kind must be a real one, since GpuKind::count would index one past the end.
int& live_count_of(GpuKind kind) { return live_objects[static_cast<std::size_t>(kind)]; }
}  // namespace

const char* gpu_kind_name(GpuKind kind) {
    switch (kind) {
        case GpuKind::buffer: return "buffer";
        case GpuKind::vertex_array: return "vertex array";
        case GpuKind::texture: return "texture";
        case GpuKind::framebuffer: return "framebuffer";
        case GpuKind::renderbuffer: return "renderbuffer";
        case GpuKind::program: return "program";
        case GpuKind::query: return "query";
        case GpuKind::count: break;
    }
    return "?";
}

unsigned make_gpu_object(GpuKind kind) {
    GLuint name = 0;
    switch (kind) {
        case GpuKind::buffer: glGenBuffers(1, &name); break;
        case GpuKind::vertex_array: glGenVertexArrays(1, &name); break;
        case GpuKind::texture: glGenTextures(1, &name); break;
        case GpuKind::framebuffer: glGenFramebuffers(1, &name); break;
        case GpuKind::renderbuffer: glGenRenderbuffers(1, &name); break;
        case GpuKind::program: name = glCreateProgram(); break;
        case GpuKind::query: glGenQueries(1, &name); break;
        case GpuKind::count: break;
    }
    // A name of 0 means nothing was created, so it is not counted, which matches free_gpu_object
    // ignoring 0.
    if (name) ++live_count_of(kind);
    return name;
}

void free_gpu_object(GpuKind kind, unsigned& name) {
    if (!name) return;
    if (lost_context_scopes == 0) {
        GLuint id = name;
        switch (kind) {
            case GpuKind::buffer: glDeleteBuffers(1, &id); break;
            case GpuKind::vertex_array: glDeleteVertexArrays(1, &id); break;
            case GpuKind::texture: glDeleteTextures(1, &id); break;
            case GpuKind::framebuffer: glDeleteFramebuffers(1, &id); break;
            case GpuKind::renderbuffer: glDeleteRenderbuffers(1, &id); break;
            case GpuKind::program: glDeleteProgram(id); break;
            case GpuKind::query: glDeleteQueries(1, &id); break;
            case GpuKind::count: break;
        }
    }
    // Runs for a lost context too, because the object is gone either way; clearing the name then
    // makes a second call harmless.
    --live_count_of(kind);
    name = 0;
}

GpuObjectCounts live_gpu_objects() { return live_objects; }

int live_gpu_object_total() { return std::accumulate(live_objects.begin(), live_objects.end(), 0); }

LostContext::LostContext() { ++lost_context_scopes; }
LostContext::~LostContext() { --lost_context_scopes; }

}  // namespace app::window
