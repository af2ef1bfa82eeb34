#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "playback/PreRoll.h"

namespace ember {
struct PartEntry;
class Song;
}  // namespace ember

namespace qm {

class OfflineRun;

// Drives an offline demo through a capture: leads in from the start of the
// part on screen (PreRoll), seeks the song to the first written frame, then
// for frame k mixes the offline output up to exactly floor(k × 44,100 / fps)
// sample frames after the range's start (so the song clock, and with it the
// beat, is that of k / fps, without drift), renders one runtime frame
// off-screen, reads it back and writes it out. Reports on stderr (errors,
// progress) and stdout (--stats, --list-parts).
class FrameCapture {
public:
    explicit FrameCapture(const CaptureOptions& options) : options_(options) {}

    // Checks the output before anything loads: the directory for frames is
    // created, the file's directory must be writable, a video needs ffmpeg.
    // kExitOk, or kExitOutput with *error set.
    static int checkOutput(const CaptureOptions& options, std::string* error);

    // The whole run; returns a CaptureExit code.
    int run(OfflineRun& offline);

    // Sample frames between the range start and frame k at fps.
    static int64_t sampleOffset(int64_t frame, int32_t fps);
    // "DIR/frame_000042.png" for frame 42.
    static std::string framePath(const std::string& directory, int64_t frame);
    // What --list-parts prints: one line per entry, in the given order, with
    // the name, the first beat and the end beat separated by tabs
    // ("Intro\t0\t96\n"); scripts read the intervals from it.
    static std::string formatParts(const std::vector<ember::PartEntry>& entries);

private:
    // The sequence of frames of this capture on the song's clock, for the
    // timeline as registered.
    PreRoll planFrames(const ember::Song& song, double from, int64_t first) const;
    // Runs the frames before the first written one for the parts that show
    // then: nothing drawn, the parts left as drawing them would have.
    void preRoll(OfflineRun& offline, const PreRoll& plan, int64_t first);
    // A frame written earlier as DIR/frame_NNNNNN.png, as RGB top row first.
    bool readFrame(const std::string& path, std::vector<uint8_t>* rgb, std::string* error) const;

    CaptureOptions options_;
};

}  // namespace qm
