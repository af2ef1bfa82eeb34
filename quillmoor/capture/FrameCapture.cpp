/*
 * Renders a parsed capture run off-screen, using the song's offline audio mix as the clock. It
 * writes a still, numbered PNG frames or an ffmpeg video, or only measures frame times.
 * checkOutput tests the output before anything loads. run then loads the demo through OfflineRun,
 * checks that the range lies in the song, works out the chunk's frames and replays the frames
 * before them unwritten (preRoll through LeadIn). Its loop advances the mix to each frame's
 * sample, renders the frame (or reads an earlier PNG for a join), records statistics and writes
 * the result. Afterwards the video gets the range's audio, statistics are printed and the GL
 * objects are released before OfflineRun stops.
 */
#include "capture/FrameCapture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "DemoApplication.h"
#include "Timeline.h"
#include "capture/OfflineDemo.h"
#include "capture/PngWriter.h"
#include "capture/VideoEncoder.h"
#include "core/Logger.h"
#include "core/PassProfiler.h"
#include "loaders/PNGLoader.h"
#include "playback/FrameStats.h"
#include "playback/FrameTable.h"
#include "playback/GpuPassTimer.h"
#include "playback/LeadIn.h"
#include "playback/ReferencePass.h"
#include "rend/Device.h"
#include "rend/DeviceError.h"
#include "rend/Query.h"
#include "sound/Song.h"
#include "sound/SoundDevice.h"
#include "sound/audio/AudioFormat.h"

namespace qm {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The directory a file is written into ("." for a bare name).
std::string directoryOf(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare "out.png" has an empty parent, so the checks look at the working directory.
    return parent.empty() ? std::string(".") : parent.string();
}

bool writableDirectory(const std::string& directory) {
    std::error_code ec;
    // Creating a file needs both write and search permission on the directory. The error_code
    // overload turns a missing path into false instead of an exception.
    return std::filesystem::is_directory(directory, ec) && access(directory.c_str(), W_OK | X_OK) == 0;
}

// Progress with an estimate of the time left, at most once a second; on a
// terminal the line is rewritten in place.
class Progress {
public:
    // A single frame shows no progress. A terminal gets one line rewritten with \r, anything else
    // gets one line per update.
    Progress(int64_t total, bool enabled) : total_(total), enabled_(enabled && total > 1) {
        tty_ = isatty(STDERR_FILENO) != 0;
    }
    void update(int64_t done) {
        if (!enabled_) return;
        const double elapsed = secondsSince(start_);
        // The last frame always prints, even within the second, so the final line reads 100%.
        if (done < total_ && elapsed - lastShown_ < 1.0) return;
        lastShown_ = elapsed;
        // The estimate extrapolates the mean time per frame: 10 s for 50 of 200 frames gives 0.2 s
        // times 150, so 30 s left.
        const double eta =
            done > 0 ? elapsed / static_cast<double>(done) * static_cast<double>(total_ - done) : 0.0;
        std::fprintf(stderr, "%sframe %lld/%lld (%3.0f%%), %.1f s elapsed, ETA %.1f s%s", tty_ ? "\r" : "",
                     static_cast<long long>(done), static_cast<long long>(total_),
                     100.0 * static_cast<double>(done) / static_cast<double>(total_), elapsed, eta,
                     tty_ ? "   " : "\n");
        // The rewritten line has no newline of its own, so one is added after the last frame.
        if (tty_ && done == total_) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    int64_t total_;
    bool enabled_;
    bool tty_ = false;
    Clock::time_point start_ = Clock::now();
    double lastShown_ = 0.0;
};

// Names of the timeline entries whose interval holds beat, as updateParts matches them.
std::vector<std::string> activeParts(float beat) {
    std::vector<std::string> names;
    for (const ember::PartEntry& entry : ember::timelineEntries())
        if (beat >= entry.begin && beat < entry.end) names.push_back(entry.name);
    return names;
}

}  // namespace

int64_t FrameCapture::sampleOffset(int64_t frame, int32_t fps) {
    // Multiplying before dividing keeps whole frames exact. The result is floored, so frame k's
    // sample never runs ahead of its time k / fps.
    return frame * static_cast<int64_t>(ember::audio::kSampleRate) / fps;
}

std::string FrameCapture::framePath(const std::string& directory, int64_t frame) {
    char name[32];
    // Six zero-padded digits keep frames in name order up to frame 999999.
    std::snprintf(name, sizeof(name), "frame_%06lld.png", static_cast<long long>(frame));
    std::string dir = directory;
    // The slash is added only when missing; an empty directory yields a bare name in the working
    // directory.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

std::string FrameCapture::formatParts(const std::vector<ember::PartEntry>& entries) {
    std::string text;
    char interval[64];
    for (const ember::PartEntry& entry : entries) {
        // %g prints 96 rather than 96.000000, giving the NAME, BEGIN, END lines the usage
        // promises.
        std::snprintf(interval, sizeof(interval), "\t%g\t%g\n", static_cast<double>(entry.begin),
                      static_cast<double>(entry.end));
        text += entry.name + interval;
    }
    return text;
}

int FrameCapture::checkOutput(const CaptureOptions& options, std::string* error) {
    using Mode = CaptureOptions::Mode;
    switch (options.mode) {
        case Mode::Still:
        case Mode::Video:
        case Mode::Join: {
            std::error_code joinError;
            // A join reads its frames from this directory, so it must exist before the output is
            // tested.
            if (options.mode == Mode::Join && !std::filesystem::is_directory(options.join, joinError)) {
                *error = "no frame directory " + options.join;
                return kExitOutput;
            }
            std::error_code ec;
            // An output path naming an existing directory is refused, since a file is written
            // there.
            if (std::filesystem::is_directory(options.output, ec)) {
                *error = "output " + options.output + " is a directory";
                return kExitOutput;
            }
            const std::string directory = directoryOf(options.output);
            if (!writableDirectory(directory)) {
                *error = "cannot write into " + directory + " (missing or not writable)";
                return kExitOutput;
            }
            // Video and Join hand frames to ffmpeg; a still is written without it.
            if (options.mode != Mode::Still && VideoEncoder::findFfmpeg().empty()) {
                *error = "ffmpeg not found on PATH (needed for video output)";
                return kExitOutput;
            }
            return kExitOk;
        }
        case Mode::Frames: {
            std::error_code ec;
            // Frames creates the whole directory path. A directory that already exists is not an
            // error.
            std::filesystem::create_directories(options.output, ec);
            if (ec || !writableDirectory(options.output)) {
                *error = "cannot write into " + options.output + (ec ? ": " + ec.message() : std::string());
                return kExitOutput;
            }
            return kExitOk;
        }
        // Measure, ListParts and Help write no files.
        default:
            return kExitOk;
    }
}

int FrameCapture::run(OfflineRun& offline) {
    using Mode = CaptureOptions::Mode;
    ember::Logger& log = ember::Logger::instance();

    const Clock::time_point loadStart = Clock::now();
    // stop is called even when start fails, as on every exit path below.
    if (!offline.start()) {
        std::fprintf(stderr, "quillmoor-capture: the demo failed to load (see log.txt)\n");
        offline.stop();
        return kExitLoad;
    }
    const double loadSeconds = secondsSince(loadStart);

    // Listing needs only the loaded timeline, so it returns before any song or range check.
    if (options_.mode == Mode::ListParts) {
        // The parts are on the timeline once the demo has loaded.
        std::printf("%s", formatParts(ember::timelineEntries()).c_str());
        std::fflush(stdout);
        offline.stop();
        return kExitOk;
    }

    ember::DemoApplication& demo = offline.demo();
    ember::Song* song = demo.demoSong();
    ember::SoundDevice* sound = demo.demoSoundDevice();
    const bool still = options_.mode == Mode::Still;
    const double from = still ? options_.beat : options_.from;
    const double to = still ? options_.beat : options_.to;
    // Bytes become seconds, then beats at the song's tempo.
    const double songBeats = song->bytesToSeconds(song->lengthInBytes()) * song->bpm() / 60.0;
    // The clock is the song: a frame past its end would have no time.
    const bool inside = to > from ? to <= songBeats + 1e-6 : from < songBeats;
    if (!inside || !song->seekToBeat(static_cast<float>(from))) {
        std::fprintf(stderr, "quillmoor-capture: beats %g to %g lie outside the song (%.3f beats)\n", from,
                     to, songBeats);
        offline.stop();
        return kExitUsage;
    }

    // At least one frame is run, even when frameCount returns 0 for a non-positive tempo.
    const int64_t frames = std::max<int64_t>(1, options_.frameCount(song->bpm()));
    int64_t first = 0, end = frames;
    if (options_.chunks > 1)
        CaptureOptions::chunkFrames(frames, options_.chunk, options_.chunks, &first, &end);
    const bool video = options_.mode == Mode::Video || options_.mode == Mode::Join;
    log.writeFormatted("Capture: beats %g to %g, %lld frames at %d fps, %dx%d, frames %lld to %lld written",
                       from, to, static_cast<long long>(frames), options_.fps, options_.width,
                       options_.height, static_cast<long long>(first), static_cast<long long>(end));

    VideoEncoder encoder;
    std::string error;
    if (video && !encoder.open(options_.output, options_.width, options_.height, options_.fps, &error)) {
        std::fprintf(stderr, "quillmoor-capture: %s\n", error.c_str());
        offline.stop();
        return kExitOutput;
    }

    // plan lists the frame positions from where replay starts up to first; written is first's
    // index in that list.
    const PreRoll plan = planFrames(*song, from, first);
    auto seek = [&](int64_t index) {
        return song->seekToBytes(static_cast<uint64_t>(plan.position(index)) * ember::audio::kBytesPerFrame);
    };
    const int64_t written = plan.indexOf(first);
    const Clock::time_point preRollStart = Clock::now();
    // A join only reads PNG files, so nothing is replayed.
    if (options_.mode != Mode::Join) preRoll(offline, plan, first);
    const double preRollSeconds = secondsSince(preRollStart);
    // The first written frame measures its time from the frame before it, as in one run.
    if (written > 0 && seek(written - 1))
        offline.tickClock();
    else
        offline.restartClock();
    // The song is left at the first written frame for the loop.
    seek(written);

    ember::Ref<ember::Query> timer(new ember::Query(ember::QueryTarget::TimeElapsed));
    timer->create();
    FrameStats stats;
    FrameTable table;
    GpuPassTimer passTimer;
    ReferencePass reference;
    std::vector<double> referenceRuns;
    const bool measure = options_.stats && options_.mode != Mode::Join;
    // The unit: the median of three samples before the frames and three after.
    if (measure && reference.create(options_.width, options_.height)) referenceRuns = reference.measure(3);
    if (measure) ember::PassProfiler::install(&passTimer);
    stats.setPixels(static_cast<double>(options_.width) * static_cast<double>(options_.height));

    Progress progress(end - first, !options_.quiet);
    std::vector<uint8_t> rgb;
    std::vector<int16_t> pcm;
    // The mix starts where the chunk starts, so the first advance covers only audio from frame
    // first onward.
    int64_t mixed = PreRoll::offset(first, ember::audio::kSampleRate, options_.fps);
    int exitCode = kExitOk;
    const Clock::time_point captureStart = Clock::now();

    for (int64_t k = first; k < end; ++k) {
        const int64_t target = sampleOffset(k, options_.fps);
        // The mix only moves forward; PCM is kept only for video, other modes just advance the
        // clock.
        if (target > mixed) {
            sound->advance(static_cast<uint32_t>(target - mixed), video ? &pcm : nullptr);
            mixed = target;
        }
        if (options_.mode == Mode::Join) {
            if (!readFrame(framePath(options_.join, k), &rgb, &error)) {
                std::fprintf(stderr, "quillmoor-capture: %s\n", error.c_str());
                exitCode = kExitOutput;
                break;
            }
        } else {
            // The beat is read before rendering, so the statistics name the parts drawn in this
            // frame.
            const float beat = demo.currentBeat();
            const Clock::time_point cpuStart = Clock::now();
            if (measure) passTimer.beginFrame();
            timer->begin();
            // The difference in the GL check counter counts the GL calls made by this frame's
            // rendering.
            const uint64_t callsBefore = ember::glCheckCount();
            offline.renderFrame();
            const uint64_t glCalls = ember::glCheckCount() - callsBefore;
            timer->end();
            const double cpuMilliseconds = secondsSince(cpuStart) * 1000.0;
            // A read-back failure is reported as a load failure, not an output failure.
            if (!offline.surface().readRGB(&rgb)) {
                std::fprintf(stderr, "quillmoor-capture: reading frame %lld back failed (see log.txt)\n",
                             static_cast<long long>(k));
                exitCode = kExitLoad;
                break;
            }
            // TimeElapsed queries report nanoseconds, hence the division by 1e6 to get
            // milliseconds.
            const double gpuMilliseconds = static_cast<double>(timer->getResult64()) / 1.0e6;
            const std::vector<std::string> parts = activeParts(beat);
            stats.add(parts, cpuMilliseconds, gpuMilliseconds, static_cast<double>(glCalls));
            if (measure) {
                const std::vector<std::pair<std::string, double>> passes = passTimer.endFrame();
                stats.addPasses(parts, passes);
                stats.addFragments(parts, passTimer.fragments());
                if (!options_.statsCsv.empty()) {
                    std::string shown;
                    // Overlapping parts are joined as "Flow+PinHead"; a frame outside every part
                    // gets kNoPart.
                    for (const std::string& p : parts) shown += (shown.empty() ? "" : "+") + p;
                    table.add(k, beat, shown.empty() ? FrameStats::kNoPart : shown, cpuMilliseconds,
                              gpuMilliseconds, passes);
                }
            }
        }

        bool ok = true;
        // A still overwrites its one file. Frames are named by k, the index in the whole range, so
        // chunks never overwrite each other.
        if (still)
            ok = PngWriter::write(options_.output, options_.width, options_.height, rgb, &error);
        else if (options_.mode == Mode::Frames)
            ok =
                PngWriter::write(framePath(options_.output, k), options_.width, options_.height, rgb, &error);
        else if (video)
            ok = encoder.writeFrame(rgb, &error);
        if (!ok) {
            std::fprintf(stderr, "quillmoor-capture: %s\n", error.c_str());
            exitCode = kExitOutput;
            break;
        }
        // Progress counts only this chunk's frames.
        progress.update(k + 1 - first);
    }
    // The profiler is removed before passTimer is destroyed below.
    ember::PassProfiler::install(nullptr);

    if (exitCode == kExitOk && video) {
        // The audio covers exactly the frames' time: up to where frame N would start.
        const int64_t audioEnd = sampleOffset(frames, options_.fps);
        if (audioEnd > mixed) sound->advance(static_cast<uint32_t>(audioEnd - mixed), &pcm);
        if (!encoder.finish(pcm, &error)) {
            std::fprintf(stderr, "quillmoor-capture: %s\n", error.c_str());
            exitCode = kExitOutput;
        }
    } else if (video) {
        // After a failure the encoder is aborted instead of finished.
        encoder.abort();
    }

    // Statistics are printed only after a successful run.
    if (exitCode == kExitOk && options_.stats) {
        // A second set after the frames: the unit is the median over both.
        if (!referenceRuns.empty()) {
            const std::vector<double> after = reference.measure(3);
            referenceRuns.insert(referenceRuns.end(), after.begin(), after.end());
            stats.setReference(FrameStats::percentile(referenceRuns, 50.0), reference.describe());
        }
        std::printf("load time: %.3f s\n", loadSeconds);
        std::printf("range: beats %g to %g, %lld frames at %d fps, %dx%d\n", from, to,
                    static_cast<long long>(frames), options_.fps, options_.width, options_.height);
        // The chunk line shows end - 1, the last frame actually run.
        if (first > 0 || end < frames)
            std::printf("chunk %d/%d: frames %lld to %lld\n", options_.chunk, options_.chunks,
                        static_cast<long long>(first), static_cast<long long>(end - 1));
        // Reports how many frames were replayed unwritten and the beat where replay began.
        std::printf(
            "pre-roll: %lld frames from beat %g in %.3f s\n",
            static_cast<long long>(written - plan.replayFrom()),
            static_cast<double>(song->beatAtBytes(static_cast<uint64_t>(plan.position(plan.replayFrom())) *
                                                  ember::audio::kBytesPerFrame)),
            preRollSeconds);
        std::printf("%s", stats.format().c_str());
        if (!options_.statsCsv.empty()) {
            // An existing CSV file is overwritten.
            std::ofstream csv(options_.statsCsv, std::ios::trunc);
            if (!table.writeCsv(csv, stats.reference())) {
                std::fprintf(stderr, "quillmoor-capture: cannot write %s\n", options_.statsCsv.c_str());
                exitCode = kExitOutput;
            }
        }
        const double captureSeconds = secondsSince(captureStart);
        std::printf("capture: %lld frames in %.3f s (%.1f frames/s, mixing, read-back and output included)\n",
                    static_cast<long long>(end - first), captureSeconds,
                    captureSeconds > 0.0 ? static_cast<double>(end - first) / captureSeconds : 0.0);
        std::fflush(stdout);
    }
    // GL objects are released while the context still exists, before offline.stop.
    reference.destroy();
    passTimer.destroy();
    timer->destroy();
    timer.reset();
    offline.stop();
    return exitCode;
}

PreRoll FrameCapture::planFrames(const ember::Song& song, double from, int64_t first) const {
    return LeadIn::plan(song, options_.fps, from, first);
}

void FrameCapture::preRoll(OfflineRun& offline, const PreRoll& plan, int64_t first) {
    const int64_t written = plan.indexOf(first);
    const int64_t from = plan.replayFrom();
    // Nothing to replay when replay would start at or after the first written frame.
    if (from >= written) return;
    ember::DemoApplication& demo = offline.demo();
    ember::Song* song = demo.demoSong();
    auto seek = [&](int64_t index) {
        return song->seekToBytes(static_cast<uint64_t>(plan.position(index)) * ember::audio::kBytesPerFrame);
    };
    // Primes the clock as run does, so the first replayed frame gets a one-frame dt.
    if (from > 0 && seek(from - 1))
        offline.tickClock();
    else
        offline.restartClock();
    // The off-screen surface must be current before replay renders into it.
    offline.surface().activate();
    LeadIn::replay(demo.renderDevice(), ember::timelineEntries(), plan, from, written,
                   [&](int64_t index, LeadIn::Frame* frame) {
                       // A failed seek returns false to LeadIn::replay.
                       if (!seek(index)) return false;
                       frame->beat = demo.currentBeat();
                       // dt is the clock's step between consecutive replayed frames.
                       frame->dt = static_cast<float>(offline.tickClock());
                       return true;
                   });
}

bool FrameCapture::readFrame(const std::string& path, std::vector<uint8_t>* rgb, std::string* error) const {
    ember::Ref<ember::PNGLoader> loader(new ember::PNGLoader());
    ember::DecodedImage image;
    if (!loader->readImage(path, image)) {
        *error = "cannot read frame " + path;
        return false;
    }
    // RGB and RGBA frames are accepted; the alpha channel is dropped in the copy below.
    if (image.width != options_.width || image.height != options_.height ||
        (image.channels != 3 && image.channels != 4)) {
        *error = "frame " + path + " is not a " + std::to_string(options_.width) + "x" +
                 std::to_string(options_.height) + " RGB image";
        return false;
    }
    // The loader keeps rows bottom-up, as GL wants them; the encoder takes them top row first.
    const size_t width = static_cast<size_t>(options_.width), height = static_cast<size_t>(options_.height);
    const size_t channels = static_cast<size_t>(image.channels);
    const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels);
    rgb->resize(width * height * 3);
    for (size_t y = 0; y < height; ++y) {
        // Output row y comes from loader row height - 1 - y: at a height of 720, output row 0
        // comes from loader row 719.
        const uint8_t* row = pixels + (height - 1 - y) * width * channels;
        uint8_t* out = rgb->data() + y * width * 3;
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c) out[x * 3 + c] = row[x * channels + c];
    }
    return true;
}

}  // namespace qm
