// Every program the renderer builds compiles for both GL profiles: each stage, with the profile's
// header put first, is checked by the reference GLSL compiler (glslangValidator) as GLSL 330 core
// and as GLSL ES 3.00, with no display and no driver in between.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window/frame_target.hpp"
#include "app/window/gl_profile.hpp"
#include "app/window/scene_renderer.hpp"
#include "support/scratch_dir.hpp"

namespace {

using app::window::GlProfile;

struct Verdict {
    bool accepted = false;
    std::string log;
};

// The stage comes from the file's extension: ".vert" or ".frag".
Verdict validate(const test_support::ScratchDir& dir, const std::string& file, const std::string& source) {
    const auto path = dir.path() / file;
    test_support::write_file(path, source);
    Verdict verdict;
    FILE* out = popen(("glslangValidator '" + path.string() + "' 2>&1").c_str(), "r");
    if (!out) return {false, "cannot run glslangValidator"};
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), out)) verdict.log += chunk.data();
    const int status = pclose(out);
    verdict.accepted = status == 0;
    return verdict;
}

bool have_validator() { return std::system("glslangValidator --version >/dev/null 2>&1") == 0; }

TEST(ShaderProfiles, EveryProgramCompilesAsDesktopAndAsEs) {
    ASSERT_TRUE(have_validator()) << "glslangValidator (Debian's glslang-tools) is missing: run scripts/install-deps.sh";
    test_support::ScratchDir dir("tr-shaders");
    auto programs = app::window::SceneRenderer::shader_sources();
    // twelve lit variants per pixel and twelve per vertex, the shadow, the sky and the particles
    ASSERT_EQ(programs.size(), 27u);
    programs.push_back(app::window::FrameTarget::shader_sources());
    for (GlProfile profile : {GlProfile::desktop, GlProfile::es}) {
        const std::string header = app::window::shader_header(profile);
        const std::string tag = app::window::gl_profile_name(profile);
        for (const auto& program : programs) {
            const Verdict vertex = validate(dir, program.name + "-" + tag + ".vert", header + program.vertex);
            EXPECT_TRUE(vertex.accepted) << program.name << " vertex as " << tag << ":\n" << vertex.log;
            const Verdict fragment = validate(dir, program.name + "-" + tag + ".frag", header + program.fragment);
            EXPECT_TRUE(fragment.accepted) << program.name << " fragment as " << tag << ":\n" << fragment.log;
        }
    }
}

// The check above means something only if the validator holds ES to its own rules: a fragment
// stage without default precisions, or with a desktop-only call, is refused as ES and accepted
// as 330 core.
TEST(ShaderProfiles, TheValidatorRefusesWhatEsLacks) {
    ASSERT_TRUE(have_validator()) << "glslangValidator (Debian's glslang-tools) is missing: run scripts/install-deps.sh";
    test_support::ScratchDir dir("tr-shaders");
    struct Case {
        const char* name;
        std::string source;
        bool accepted;
    } cases[] = {
        {"es-without-precision", "#version 300 es\nout vec4 frag;\nvoid main() { frag = vec4(1.0); }\n", false},
        {"es-with-header",
         std::string(app::window::shader_header(GlProfile::es)) + "out vec4 frag;\nvoid main() { frag = vec4(1.0); }\n",
         true},
        {"es-desktop-only-call",
         std::string(app::window::shader_header(GlProfile::es)) +
             "uniform sampler2D t;\nout vec4 frag;\nvoid main() { frag = texture2D(t, vec2(0.5)); }\n",
         false},
        {"desktop-without-precision",
         std::string(app::window::shader_header(GlProfile::desktop)) +
             "out vec4 frag;\nvoid main() { frag = vec4(1.0); }\n",
         true},
    };
    for (const auto& c : cases) {
        const Verdict verdict = validate(dir, std::string(c.name) + ".frag", c.source);
        EXPECT_EQ(verdict.accepted, c.accepted) << c.name << ":\n" << verdict.log;
    }
}

TEST(ShaderProfiles, ProfileNamesReadBackAndOthersAreRefused) {
    for (GlProfile profile : {GlProfile::desktop, GlProfile::es}) {
        GlProfile read = profile == GlProfile::es ? GlProfile::desktop : GlProfile::es;
        ASSERT_TRUE(app::window::parse_gl_profile(app::window::gl_profile_name(profile), read));
        EXPECT_EQ(read, profile);
    }
    for (const char* bad : {"", "GL", "gles2", "es", "core", "gl "}) {
        GlProfile read = GlProfile::es;
        EXPECT_FALSE(app::window::parse_gl_profile(bad, read)) << '"' << bad << '"';
        EXPECT_EQ(read, GlProfile::es) << "a refused name leaves the profile as it was";
    }
}

}  // namespace
