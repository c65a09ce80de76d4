/*
 * Keeps two records of a voice: the clock, which answers whether it plays and how far it got, and
 * an OpenAL source, which makes it heard. The source sits in sources_ until stop moves it on, to
 * ending_ if the clock had already ended the voice, else straight to spare_. Each advance moves
 * ending sources that no longer play to spare_, and start looks there before it asks OpenAL for a
 * new one.
 */
#include "openal_backend.hpp"

#include <AL/al.h>
#include <AL/alc.h>

namespace eng {

namespace {
// Listener space has z forward; OpenAL looks down -z.
void set_position(ALuint source, vec3 p) { alSource3f(source, AL_POSITION, p.x, p.y, -p.z); }

void apply(ALuint source, const VoiceParams& p) {
    alSourcef(source, AL_GAIN, p.gain);
    alSourcef(source, AL_PITCH, p.pitch);
    alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    set_position(source, p.position);
}
}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string& problem) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        problem = "no audio device opens";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // A failure here undoes the earlier steps, the context before its device, so a null return
    // leaves nothing open.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        problem = "the audio device refused a context";
        return nullptr;
    }
    std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
    backend->device_ = device;
    backend->context_ = context;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    backend->device_name_ = name ? name : "";
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0, 0, 0);
    return backend;
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, so sources go
// first. Both need the context current, so it is let go only afterwards and destroyed before its
// device closes.
OpenAlBackend::~OpenAlBackend() {
    for (auto& [id, source] : sources_) ending_.push_back(source);
    ending_.insert(ending_.end(), spare_.begin(), spare_.end());
    for (ALuint source : ending_) {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    for (auto& [clip, entry] : buffers_) alDeleteBuffers(1, &entry.second);
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(static_cast<ALCcontext*>(context_));
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Uploads a clip on first use and hands the same buffer to later voices. The map is keyed by
// address, and the ClipRef held beside the buffer keeps that address from passing to another clip.
unsigned OpenAlBackend::buffer_for(const ClipRef& clip) {
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.second;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                 static_cast<ALsizei>(clip->samples.size() * sizeof(std::int16_t)), clip->sample_rate);
    buffers_[clip.get()] = {clip, buffer};
    return buffer;
}

// Returns 0 for a null or empty clip; the clock counts its ids from 1, so 0 does not name a voice.
VoiceId OpenAlBackend::start(const ClipRef& clip, const VoiceParams& params) {
    if (!clip || clip->samples.empty()) return 0;
    // The voice exists for the game even when the device has no source left for it: it is then
    // not heard, but the game goes on as it would anywhere else.
    const VoiceId id = clock_.start(clip, params);
    // Clears any earlier error, so that the check after alGenSources sees that call's alone.
    alGetError();
    ALuint source = 0;
    if (!spare_.empty()) {
        source = spare_.back();
        spare_.pop_back();
    } else {
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return id;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer_for(clip)));
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    apply(source, params);
    // A voice started while paused waits for the others to play on.
    if (!clock_.paused()) alSourcePlay(source);
    sources_[id] = source;
    return id;
}

void OpenAlBackend::update(VoiceId voice, const VoiceParams& params) {
    clock_.update(voice, params);
    if (auto it = sources_.find(voice); it != sources_.end()) apply(it->second, params);
}

void OpenAlBackend::stop(VoiceId voice) {
    // Asked before the clock forgets the voice, since an erased voice always reads as not playing.
    const bool over = !clock_.playing(voice);
    clock_.stop(voice);
    auto it = sources_.find(voice);
    if (it == sources_.end()) return;
    if (over) {
        // The device runs a little behind the frames; its last samples still play.
        ending_.push_back(it->second);
    } else {
        release(it->second);
    }
    sources_.erase(it);
}

void OpenAlBackend::release(unsigned source) {
    // Rewound, it starts its next voice from that voice's first sample, as a new source would.
    alSourceRewind(source);
    // OpenAL refuses to change the buffer of a playing or paused source, so the rewind has to come
    // first.
    alSourcei(source, AL_BUFFER, 0);
    spare_.push_back(source);
}

bool OpenAlBackend::playing(VoiceId voice) const { return clock_.playing(voice); }

float OpenAlBackend::offset(VoiceId voice) const { return clock_.offset(voice); }

void OpenAlBackend::advance(float seconds) {
    clock_.advance(seconds);
    std::erase_if(ending_, [this](ALuint source) {
        // Preset so that a failed query counts as finished and the source is still reclaimed.
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return false;
        release(source);
        return true;
    });
}

void OpenAlBackend::set_paused(bool paused) {
    // A repeated call must not reach OpenAL: playing a source that already plays starts it again
    // from its beginning.
    if (paused == clock_.paused()) return;
    clock_.set_paused(paused);
    std::vector<ALuint> sources(ending_.begin(), ending_.end());
    for (const auto& [id, source] : sources_) sources.push_back(source);
    if (sources.empty()) return;
    // Paused sources keep their place; playing them again goes on from there.
    if (paused) alSourcePausev(static_cast<ALsizei>(sources.size()), sources.data());
    else alSourcePlayv(static_cast<ALsizei>(sources.size()), sources.data());
}

VoiceParams OpenAlBackend::applied(VoiceId voice) const {
    VoiceParams p;
    auto it = sources_.find(voice);
    if (it == sources_.end()) return clock_.applied(voice);
    ALint looping = AL_FALSE;
    alGetSourcef(it->second, AL_GAIN, &p.gain);
    alGetSourcef(it->second, AL_PITCH, &p.pitch);
    alGetSourcei(it->second, AL_LOOPING, &looping);
    alGetSource3f(it->second, AL_POSITION, &p.position.x, &p.position.y, &p.position.z);
    // Undoes the flip made in set_position: a voice placed at z = 5 is stored at -5 and reads back
    // as 5.
    p.position.z = -p.position.z;
    p.loop = looping == AL_TRUE;
    return p;
}

}  // namespace eng
