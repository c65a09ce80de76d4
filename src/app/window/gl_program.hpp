#pragma once
// A linked OpenGL shader program from a vertex and a fragment source, with its uniforms looked up
// by name once.
#include <map>
#include <string>

namespace app::window {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // The sources start below the version line: the profile's header goes first.
    // False with `error` (the stage and the driver's log) when a stage does not compile or link.
    bool build(const char* name, const char* vertex_source, const char* fragment_source, std::string& error);
    // Frees the program (its context lost or not, see gpu_objects.hpp); build() makes it again.
    void release();
    unsigned id() const { return id_; }
    // -1 for a uniform the program does not use (setting it is then a no-op for OpenGL).
    int uniform(const char* name);

private:
    unsigned id_ = 0;
    std::map<std::string, int, std::less<>> uniforms_;
};

}  // namespace app::window
