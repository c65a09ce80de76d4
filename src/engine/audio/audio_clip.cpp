// Clips: the "clip" asset kind, read from assets/sounds/<name>.wav, and the scene codecs of clips
// and roll-off modes.
#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/registration.hpp"
#include "wav_reader.hpp"

namespace eng {

namespace {
// A separator in the name is refused, so a clip is always looked up directly in the sounds folder.
// On failure the result is null and `error` says why.
std::shared_ptr<const void> load_clip(const std::filesystem::path& root, std::string_view name, std::string& error) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        error = "clip name \"" + std::string(name) + "\" is not a plain file name";
        return nullptr;
    }
    const std::string shown = "sounds/" + std::string(name) + ".wav";
    auto clip = WavReader::read(root / "sounds" / (std::string(name) + ".wav"), shown, error);
    if (!clip) {
        // Relies on the exact wording of the reader's message: only "sounds/<name>.wav is missing"
        // becomes "no clip named ...", while other problems pass through unchanged.
        if (error == shown + " is missing") error = "no clip named \"" + std::string(name) + "\" (" + error + ")";
        return nullptr;
    }
    // The scene codec and the audio dump write this name, so it must be the one the clip can be
    // loaded by again.
    clip->name = std::string(name);
    return clip;
}

// Runs during static initialisation, so the kind is known without a call from elsewhere.
const bool clip_kind_registered = [] {
    Assets::register_kind("clip", load_clip);
    return true;
}();
}  // namespace

std::string FieldCodec<ClipRef>::kind() { return "clip"; }

json FieldCodec<ClipRef>::dump(const ClipRef& clip) { return clip ? json(clip->name) : json(nullptr); }

// Null and the empty string both mean "no clip". On an error the field keeps its earlier value.
std::string FieldCodec<ClipRef>::load(ClipRef& clip, const json& value, LoadContext& ctx) {
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
        clip = nullptr;
        return {};
    }
    if (!value.is_string()) return detail::expected("a clip name", value);
    auto asset = ctx.asset("clip", value.get<std::string>());
    if (!asset) return "no clip named \"" + value.get<std::string>() + "\"";
    // load_clip() hands clips out as pointers to void, so this cast holds only while the "clip"
    // kind yields AudioClip objects.
    clip = std::static_pointer_cast<const AudioClip>(asset);
    return {};
}

std::string FieldCodec<AudioRolloff>::kind() { return "rolloff"; }

json FieldCodec<AudioRolloff>::dump(AudioRolloff r) { return r == AudioRolloff::linear ? "linear" : "logarithmic"; }

// Comparing a non-string with text is simply false, so numbers and null end in the error branch
// too, where only a string is quoted back. `r` is then left unchanged.
std::string FieldCodec<AudioRolloff>::load(AudioRolloff& r, const json& value, LoadContext&) {
    if (value == "linear")
        r = AudioRolloff::linear;
    else if (value == "logarithmic")
        r = AudioRolloff::logarithmic;
    else
        return detail::expected("\"linear\" or \"logarithmic\"", value) +
               (value.is_string() ? " \"" + value.get<std::string>() + "\"" : "");
    return {};
}

template struct ErasedCodec<ClipRef>;
template struct ErasedCodec<AudioRolloff>;

}  // namespace eng
