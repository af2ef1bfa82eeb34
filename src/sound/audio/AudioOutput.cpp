/*
 * Runs one mixer over up to kMaxStreams published streams and drives it in one of three ways:
 * SDL's audio callback for a device, a thread pacing itself against steady_clock for a silent
 * output, or explicit mixOffline calls. Streams sit in an array of atomic pointers, and a handle
 * packs a 24-bit per-slot generation above the 1-based slot index, so find rejects handles of
 * freed or reused slots. mixSequence_ is incremented on entering and on leaving each pass, so it
 * is odd during a pass. freeStream and removeSync first unpublish, then wait for that pass to end
 * before deleting or reusing. The thread-local tlMixing marks code running inside a pass, where
 * fail records nothing.
 */
#include "sound/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "sound/audio/AudioStream.h"

namespace ember::audio {

namespace {

// Frames per device buffer asked of SDL; the device may choose another size.
constexpr uint16_t kWantedBufferFrames = 1024;
// Frames summed per step of a mixing pass (the accumulator lives on the stack).
constexpr uint32_t kMixBlockFrames = 512;

// True on a thread while it runs a mixing pass (and so inside sync callbacks).
thread_local bool tlMixing = false;

}  // namespace

AudioOutput::AudioOutput(Kind kind) : kind_(kind) {}

// error may be null, in which case messages go to a local string. The unique_ptr owns the
// half-built output on each early return, so its destructor undoes exactly the steps that had
// succeeded.
std::unique_ptr<AudioOutput> AudioOutput::openDevice(std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    std::unique_ptr<AudioOutput> output(new AudioOutput(Kind::Device));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = std::string("cannot initialise SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    output->sdlAudioInitialised_ = true;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kWantedBufferFrames;
    want.callback = &AudioOutput::sdlCallback;
    // userdata is the heap object, whose address stays the same when the unique_ptr is later moved
    // out to the caller.
    want.userdata = output.get();
    SDL_AudioSpec have;
    SDL_zero(have);
    // Only the buffer size may change: SDL converts anything else for us, so the
    // mixer always works in the one format.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        *error = std::string("cannot open the audio device: ") + SDL_GetError();
        return nullptr;  // the destructor balances SDL_InitSubSystem
    }
    output->device_ = device;
    // A zero buffer size reported by SDL falls back to the requested 1024 frames.
    output->bufferFrames_ = have.samples ? have.samples : kWantedBufferFrames;
    // SDL plays one buffer while the next one is mixed: a sample consumed by
    // the mixer is heard up to two buffers later.
    const uint64_t delayFrames = 2ull * output->bufferFrames_;
    // Rounded up to whole milliseconds: with 1024-frame buffers, 2048 × 1000 / 44100 is 46.44, so
    // the latency is 47 ms.
    output->latency_ = static_cast<uint32_t>((delayFrames * 1000 + kSampleRate - 1) / kSampleRate);
    return output;
}

std::unique_ptr<AudioOutput> AudioOutput::openOffline() {
    return std::unique_ptr<AudioOutput>(new AudioOutput(Kind::Offline));
}

std::unique_ptr<AudioOutput> AudioOutput::openSilent() {
    return std::unique_ptr<AudioOutput>(new AudioOutput(Kind::Silent));
}

AudioOutput::~AudioOutput() {
    stop();
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // joins SDL's audio thread
    device_ = 0;
    // Streams still published are deleted here, once stop() and closing the device ensure no
    // mixing pass can run.
    for (auto& slot : streams_) delete slot.exchange(nullptr);
    if (sdlAudioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::fail(const char* reason) {
    if (!tlMixing) lastError_ = reason;  // nothing may allocate inside the mixer
    return false;
}

bool AudioOutput::start() {
    // started_ is set before unpausing, so the first callback already mixes streams. A silent
    // output starts its thread only when none is joinable, so a repeated start() keeps the one
    // thread.
    started_.store(true, std::memory_order_release);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    if (kind_ == Kind::Silent && !clock_.joinable()) {
        clockRunning_.store(true, std::memory_order_release);
        clock_ = std::thread(&AudioOutput::runSilentClock, this);
    }
    return true;
}

bool AudioOutput::stop() {
    // Pausing takes SDL's device lock, so no callback runs once this returns;
    // the silent clock's thread is joined for the same guarantee.
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    if (clock_.joinable()) {
        clockRunning_.store(false, std::memory_order_release);
        clock_.join();
    }
    // An offline output only toggles this flag; while it is false, mixOffline produces silence and
    // positions stay put.
    started_.store(false, std::memory_order_release);
    return true;
}

void AudioOutput::runSilentClock() {
    using Clock = std::chrono::steady_clock;
    // Small steps keep the positions as smooth as a device's; the frame clock
    // reads them between steps.
    constexpr auto kStep = std::chrono::milliseconds(2);
    int16_t scratch[kMixBlockFrames * kChannels];
    // The origin is fixed when the thread starts, so due counts every frame since start(): after
    // 10 ms, due = 10000 × 44100 / 1000000 = 441 frames.
    const Clock::time_point origin = Clock::now();
    uint64_t mixed = 0;
    while (clockRunning_.load(std::memory_order_acquire)) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin);
        const uint64_t due = static_cast<uint64_t>(elapsed.count()) * kSampleRate / 1000000u;
        // Never ahead of real time: only frames whose time has come are mixed.
        while (mixed < due && clockRunning_.load(std::memory_order_relaxed)) {
            // Blocks never exceed kMixBlockFrames, the size of scratch. The relaxed check in the
            // loop lets stop() cut a long catch-up short.
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kMixBlockFrames, due - mixed));
            mix(scratch, n);
            mixed += n;
        }
        std::this_thread::sleep_for(kStep);
    }
}

bool AudioOutput::update() {
    return true;
}

void AudioOutput::sdlCallback(void* self, uint8_t* out, int bytes) {
    // A negative byte count mixes nothing. Bytes that do not make a whole 4-byte frame are zeroed
    // afterwards; for example, 4098 bytes give 1024 frames and 2 zeroed bytes.
    const uint32_t frames = bytes > 0 ? static_cast<uint32_t>(bytes) / kBytesPerFrame : 0;
    static_cast<AudioOutput*>(self)->mix(reinterpret_cast<int16_t*>(out), frames);
    const int rest = bytes - static_cast<int>(frames * kBytesPerFrame);
    if (rest > 0) SDL_memset(out + frames * kBytesPerFrame, 0, static_cast<size_t>(rest));
}

void AudioOutput::mix(int16_t* out, uint32_t frames) {
    // The counter turns odd before any stream pointer is read. Being seq_cst, this orders it
    // against the unpublishing stores, so a waiter either sees this pass running or this pass sees
    // the null.
    mixSequence_.fetch_add(1, std::memory_order_seq_cst);
    tlMixing = true;
    // started_ is read once, so a whole pass is either mixed or silent.
    const bool started = started_.load(std::memory_order_acquire);
    int32_t acc[kMixBlockFrames * kChannels];
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(kMixBlockFrames, frames - done);
        // The accumulator is 32-bit so that sums of several streams can exceed 16 bits before
        // saturation.
        std::fill(acc, acc + n * kChannels, 0);
        if (started) {
            for (auto& slot : streams_) {
                AudioStream* stream = slot.load(std::memory_order_seq_cst);
                if (stream) stream->mix(acc, n);
            }
        }
        int16_t* dst = out + static_cast<size_t>(done) * kChannels;
        // Saturation: two streams at 20000 sum to 40000 and are written as 32767.
        for (uint32_t i = 0; i < n * kChannels; ++i)
            dst[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], INT16_MIN, INT16_MAX));
        done += n;
    }
    tlMixing = false;
    mixSequence_.fetch_add(1, std::memory_order_seq_cst);
}

void AudioOutput::waitForMixPass() const {
    if (tlMixing) return;  // called from a sync callback: the pass is ours
    const uint64_t seen = mixSequence_.load(std::memory_order_seq_cst);
    // An even count means no pass is running now, so none can still hold what the caller
    // unpublished. Otherwise this waits for that one pass, whose end changes the count.
    if ((seen & 1) == 0) return;
    while (mixSequence_.load(std::memory_order_seq_cst) == seen) std::this_thread::yield();
}

// With pcm, samples are mixed straight into the grown tail of the vector. Without it, they are
// mixed block by block into stack scratch and dropped, which only advances positions and fires
// syncs.
bool AudioOutput::mixOffline(uint32_t frames, std::vector<int16_t>* pcm) {
    if (kind_ != Kind::Offline) return fail("mixOffline on a device output");
    if (pcm) {
        const size_t at = pcm->size();
        pcm->resize(at + static_cast<size_t>(frames) * kChannels);
        mix(pcm->data() + at, frames);
        return true;
    }
    int16_t scratch[kMixBlockFrames * kChannels];
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(kMixBlockFrames, frames - done);
        mix(scratch, n);
        done += n;
    }
    return true;
}

AudioStream* AudioOutput::find(StreamHandle stream) const {
    // The low 8 bits hold the slot index plus one, so 0 never names a slot and serves as the
    // failure value. A stale handle reaches the slot but fails the comparison with the stored
    // stream's handle.
    const uint32_t slot = (stream & 0xff);
    if (slot == 0 || slot > static_cast<uint32_t>(kMaxStreams)) return nullptr;
    AudioStream* s = streams_[slot - 1].load(std::memory_order_acquire);
    return s && s->handle == stream ? s : nullptr;
}

StreamHandle AudioOutput::publish(AudioStream* stream) {
    for (int i = 0; i < kMaxStreams; ++i) {
        if (streams_[i].load(std::memory_order_relaxed) != nullptr) continue;
        // The generation wraps within 24 bits. For example, slot i = 2 used for the second time
        // gets generation 2 and handle (2 << 8) | 3 = 515.
        generation_[i] = (generation_[i] + 1) & 0xffffff;
        stream->handle = (generation_[i] << 8) | static_cast<uint32_t>(i + 1);
        // The handle is written before the seq_cst store publishes the stream, so the mixer only
        // sees a complete stream.
        streams_[i].store(stream, std::memory_order_seq_cst);
        return stream->handle;
    }
    // publish owns the stream it is given: with no free slot, the stream is deleted and 0 is
    // returned.
    delete stream;
    fail("too many streams");
    return 0;
}

StreamHandle AudioOutput::createStreamFromFile(const std::string& path, uint32_t flags) {
    return createStreamFromDecoded(decodeFile(path), flags);
}

AudioOutput::DecodedFile::DecodedFile() = default;
AudioOutput::DecodedFile::DecodedFile(DecodedFile&&) noexcept = default;
AudioOutput::DecodedFile& AudioOutput::DecodedFile::operator=(DecodedFile&&) noexcept = default;
AudioOutput::DecodedFile::~DecodedFile() = default;

AudioOutput::DecodedFile AudioOutput::decodeFile(const std::string& path) {
    DecodedFile decoded;
    decoded.stream.reset(AudioStream::decodeFile(path, &decoded.error));
    return decoded;
}

StreamHandle AudioOutput::createStreamFromDecoded(DecodedFile decoded, uint32_t flags) {
    if (!decoded.stream) {
        // The decoder's message is copied as is, with no call to fail.
        lastError_ = decoded.error;
        return 0;
    }
    AudioStream* stream = decoded.stream.release();
    // Only the kSampleLoop bit is kept; other bits, such as kStreamPrescan, are dropped.
    stream->flags.store(flags & kSampleLoop, std::memory_order_relaxed);
    return publish(stream);
}

StreamHandle AudioOutput::createStreamFromPcm(std::vector<int16_t> pcm, uint32_t flags) {
    AudioStream* stream = AudioStream::fromPcm(std::move(pcm));
    if (!stream) {
        fail("no stereo PCM");
        return 0;
    }
    stream->flags.store(flags & kSampleLoop, std::memory_order_relaxed);
    return publish(stream);
}

bool AudioOutput::freeStream(StreamHandle stream) {
    // A sync callback runs inside a pass, and waiting for that pass to end would never return.
    if (tlMixing) return fail("freeStream from a sync callback");
    AudioStream* s = find(stream);
    if (!s) return fail("unknown stream");
    // The order is unpublish, wait for a pass that may still hold the pointer, then delete;
    // deleting before the wait would leave the mixer reading freed memory.
    streams_[(stream & 0xff) - 1].store(nullptr, std::memory_order_seq_cst);
    waitForMixPass();
    delete s;
    return true;
}

bool AudioOutput::play(StreamHandle stream, bool restart) {
    AudioStream* s = find(stream);
    if (!s) return fail("unknown stream");
    // The position is reset before playing is set, so the mixer does not resume at the old
    // position.
    if (restart) s->position.store(0, std::memory_order_release);
    s->playing.store(true, std::memory_order_release);
    return true;
}

bool AudioOutput::pause(StreamHandle stream) {
    AudioStream* s = find(stream);
    if (!s) return fail("unknown stream");
    s->playing.store(false, std::memory_order_release);
    return true;
}

bool AudioOutput::isPlaying(StreamHandle stream) const {
    const AudioStream* s = find(stream);
    return s && s->playing.load(std::memory_order_acquire);
}

uint64_t AudioOutput::length(StreamHandle stream) const {
    const AudioStream* s = find(stream);
    // Frames times 4 bytes: a 1-second stream of 44100 frames is 176400 bytes long.
    return s ? s->lengthFrames() * kBytesPerFrame : kInvalid;
}

uint64_t AudioOutput::position(StreamHandle stream) const {
    const AudioStream* s = find(stream);
    return s ? s->position.load(std::memory_order_acquire) * kBytesPerFrame : kInvalid;
}

bool AudioOutput::setPosition(StreamHandle stream, uint64_t bytes) {
    // No lastError_ here: this runs on the audio thread too, where nothing may
    // allocate.
    AudioStream* s = find(stream);
    if (!s) return false;
    // Rounded down, so byte 10 is frame 2.
    const uint64_t frame = bytes / kBytesPerFrame;
    if (frame >= s->lengthFrames()) return false;
    s->position.store(frame, std::memory_order_release);
    return true;
}

uint64_t AudioOutput::secondsToBytes(StreamHandle stream, double seconds) const {
    // The handle is only checked: every stream shares the output format, so the conversion is the
    // same for all.
    return find(stream) ? audio::secondsToBytes(seconds) : kInvalid;
}

double AudioOutput::bytesToSeconds(StreamHandle stream, uint64_t bytes) const {
    return find(stream) ? audio::bytesToSeconds(bytes) : -1.0;
}

bool AudioOutput::setFlags(StreamHandle stream, uint32_t flags, uint32_t mask) {
    AudioStream* s = find(stream);
    if (!s) return fail("unknown stream");
    mask &= kSampleLoop;
    uint32_t old = s->flags.load(std::memory_order_relaxed);
    // The compare-exchange loop replaces only the masked bits and retries if another thread
    // changed the flags in between.
    while (!s->flags.compare_exchange_weak(old, (old & ~mask) | (flags & mask), std::memory_order_acq_rel)) {
    }
    return true;
}

uint32_t AudioOutput::flags(StreamHandle stream) const {
    const AudioStream* s = find(stream);
    return s ? s->flags.load(std::memory_order_acquire) : 0;
}

SyncHandle AudioOutput::setSync(StreamHandle stream, uint32_t type, uint64_t param, SyncProc proc,
                                void* user) {
    AudioStream* s = find(stream);
    if (!s) {
        fail("unknown stream");
        return 0;
    }
    // Only that exact combination is accepted; either bit alone is refused.
    if (type != (kSyncPos | kSyncMixTime)) {
        fail("unsupported sync type");
        return 0;
    }
    if (!proc) {
        fail("sync without callback");
        return 0;
    }
    for (AudioStream::Sync& sync : s->syncs) {
        if (sync.id.load(std::memory_order_acquire) != 0) continue;
        // Ids come from an output-wide counter that skips 0 on wraparound, because 0 marks a free
        // sync slot.
        const SyncHandle id = nextSync_++;
        if (nextSync_ == 0) nextSync_ = 1;
        sync.frame.store(param / kBytesPerFrame, std::memory_order_relaxed);
        sync.proc.store(proc, std::memory_order_relaxed);
        sync.user.store(user, std::memory_order_relaxed);
        // id is stored last with release, so a mixer that reads a non-zero id also sees the frame,
        // proc and user written above.
        sync.id.store(id, std::memory_order_release);
        return id;
    }
    fail("too many syncs");
    return 0;
}

bool AudioOutput::removeSync(StreamHandle stream, SyncHandle sync) {
    AudioStream* s = find(stream);
    if (!s) return fail("unknown stream");
    if (sync == 0) return fail("unknown sync");
    for (AudioStream::Sync& slot : s->syncs) {
        if (slot.id.load(std::memory_order_acquire) != sync) continue;
        slot.id.store(0, std::memory_order_seq_cst);
        // A pass that already read the sync may still call it; once it is over
        // the callback is gone for good and the slot may be reused.
        waitForMixPass();
        return true;
    }
    return fail("unknown sync");
}

int AudioOutput::syncCount(StreamHandle stream) const {
    const AudioStream* s = find(stream);
    if (!s) return 0;
    int count = 0;
    for (const AudioStream::Sync& sync : s->syncs)
        if (sync.id.load(std::memory_order_acquire) != 0) ++count;
    return count;
}

}  // namespace ember::audio
