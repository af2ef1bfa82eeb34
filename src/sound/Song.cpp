/*
 * Wraps one decoded stream on a sound device's audio output as a beat-based clock. Both open paths
 * end in fromDecoded, which creates the stream and fills in the song; the other methods act only
 * when a stream exists. Beats, seconds and bytes convert through beatsPerMillisecond and the
 * output, and beatsPerMillisecond stays 0 until a tempo is set. A loop is kept by a position sync
 * whose callback moves the mixer back to loopStart.
 */
#include "sound/Song.h"

#include "core/Logger.h"
#include "sound/audio/AudioOutput.h"

namespace ember {

Ref<Song> Song::open(const std::string& path, SoundDevice* device) {
    // Nothing is decoded for a device that cannot play it.
    const bool playable = device && device->isInitialised();
    // For an unplayable device an empty DecodedFile is passed, and fromDecoded logs and returns
    // null before using it.
    return fromDecoded(playable ? audio::AudioOutput::decodeFile(path) : audio::AudioOutput::DecodedFile(),
                       path, device);
}

std::future<audio::AudioOutput::DecodedFile> Song::decodeAhead(const std::string& path) {
    // path is captured by value because the worker can outlive the caller's string.
    return std::async(std::launch::async, [path] { return audio::AudioOutput::decodeFile(path); });
}

Ref<Song> Song::open(std::future<audio::AudioOutput::DecodedFile> decoding, const std::string& path,
                     SoundDevice* device) {
    audio::AudioOutput::DecodedFile decoded;
    // An invalid future (default-constructed or already consumed) must not be read, so an error
    // text is recorded instead.
    if (decoding.valid())
        decoded = decoding.get();
    else
        decoded.error = "\"" + path + "\" was never decoded";
    return fromDecoded(std::move(decoded), path, device);
}

Ref<Song> Song::fromDecoded(audio::AudioOutput::DecodedFile decoded, const std::string& path,
                            SoundDevice* device) {
    if (!device || !device->isInitialised()) {
        Logger::instance().writeLocated("src/sound/Song", "Song::open", __LINE__,
                                        "No audio output for \"" + path + "\"");
        return Ref<Song>();
    }
    audio::AudioOutput* output = device->output();
    // 0 means the stream could not be created, and the output's lastError holds the reason.
    const uint32_t stream = output->createStreamFromDecoded(std::move(decoded), audio::kStreamPrescan);
    if (stream == 0) {
        Logger::instance().writeLocated("src/sound/Song", "Song::open", __LINE__, output->lastError());
        return Ref<Song>();
    }
    Ref<Song> song(new Song());
    song->stream_ = stream;
    // The latency is copied once; later changes on the device do not reach this song.
    song->latency_ = device->latency();
    song->device_ = device;
    return song;
}

Song::~Song() {
    if (stream_ != 0) {
        output()->freeStream(stream_);
        stream_ = 0;
        syncHandle_ = 0;
    }
}

audio::AudioOutput* Song::output() const {
    return device_->output();
}

void Song::play() {
    // true starts from the beginning; resume passes false to continue from the current position.
    if (stream_ != 0) output()->play(stream_, true);
}

void Song::pause() {
    if (stream_ != 0) output()->pause(stream_);
}

void Song::resume() {
    if (stream_ != 0) output()->play(stream_, false);
}

bool Song::isPlaying() const {
    return stream_ != 0 && output()->isPlaying(stream_);
}

bool Song::seekToBeat(float beat) {
    if (stream_ == 0) return false;
    // Example: at 120 bpm beatsPerMillisecond is 0.002, so beat 8 is 8 / 2 = 4 seconds.
    const float seconds = beat / (beatsPerMillisecond_ * 1000.0f);
    const uint64_t bytes = output()->secondsToBytes(stream_, seconds);
    return output()->setPosition(stream_, bytes);
}

bool Song::seekToBytes(uint64_t bytes) {
    if (stream_ == 0) return false;
    return output()->setPosition(stream_, bytes);
}

void Song::setLoop(float startBeat, float endBeat) {
    if (stream_ == 0) return;
    audio::AudioOutput* out = output();
    const uint64_t length = out->length(stream_);
    // The length is converted to seconds only to clamp the end; a start beyond it is left to
    // setLoopInBytes, which resets it to 0.
    const float lengthSeconds = static_cast<float>(out->bytesToSeconds(stream_, length));
    const float secondsPerBeat = 1.0f / (beatsPerMillisecond_ * 1000.0f);
    float startSeconds = secondsPerBeat * startBeat;
    if (startSeconds < 0.0f) startSeconds = 0.0f;
    float endSeconds = secondsPerBeat * endBeat;
    if (endSeconds > lengthSeconds) endSeconds = lengthSeconds;
    setLoopInBytes(out->secondsToBytes(stream_, startSeconds), out->secondsToBytes(stream_, endSeconds));
}

void Song::setLoopInBytes(uint64_t start, uint64_t end) {
    if (stream_ == 0) return;
    audio::AudioOutput* out = output();
    const uint64_t length = out->length(stream_);
    if (start > length) start = 0;
    if (end > length) end = length;
    // The release store pairs with the callback's acquire load. It happens before the new sync is
    // installed, so the new end never jumps to an old start.
    loopStart_.store(start, std::memory_order_release);
    loopEnd_ = end;
    if (syncHandle_ != 0) {
        // The old sync is removed first, so at most one loop callback is registered.
        out->removeSync(stream_, syncHandle_);
        syncHandle_ = 0;
    }
    syncHandle_ =
        out->setSync(stream_, audio::kSyncPos | audio::kSyncMixTime, loopEnd_, &Song::loopEndCallback, this);
    out->setPosition(stream_, start);
    out->setFlags(stream_, audio::kSampleLoop, audio::kSampleLoop);
}

void Song::loopEndCallback(uint32_t /*sync*/, uint32_t channel, uint32_t /*data*/, void* user) {
    Song* song = static_cast<Song*>(user);
    audio::AudioOutput* out = song->output();
    // If the jump to loopStart fails, playback falls back to position 0.
    if (!out->setPosition(channel, song->loopStart_.load(std::memory_order_acquire)))
        out->setPosition(channel, 0);
}

void Song::update() {
    // Goes through device_ and not the stream, so it runs even when no stream was created.
    if (device_ && device_->output()) device_->output()->update();
}

uint64_t Song::positionInBytes() const {
    if (stream_ == 0) return 0;
    return output()->position(stream_);
}

uint64_t Song::lengthInBytes() const {
    if (stream_ == 0) return 0;
    return output()->length(stream_);
}

double Song::bytesToSeconds(uint64_t bytes) const {
    if (stream_ == 0) return 0.0;
    return output()->bytesToSeconds(stream_, bytes);
}

uint64_t Song::secondsToBytes(double seconds) const {
    if (stream_ == 0) return 0;
    return output()->secondsToBytes(stream_, seconds);
}

double Song::positionInSeconds() const {
    return bytesToSeconds(positionInBytes());
}

float Song::positionInBeats() const {
    return beatAtBytes(positionInBytes());
}

float Song::beatAtBytes(uint64_t bytes) const {
    const double seconds = bytesToSeconds(bytes);
    // Latency is in milliseconds. Example: at 1.0 s played with 100 ms latency and 120 bpm, t is
    // 0.9 and the beat is 0.9 × 1000 × 0.002 = 1.8.
    const float t = static_cast<float>(seconds - latency_ * 0.001);
    return t * 1000.0f * beatsPerMillisecond_;
}

void Song::setTempo(int32_t bpm) {
    bpm_ = bpm;
    // Example: 120 bpm gives 120 / 60 = 2 beats per second, which is 0.002 beats per millisecond.
    beatsPerMillisecond_ = static_cast<float>(bpm) * (1.0f / 60.0f) * 0.001f;
}

}  // namespace ember
