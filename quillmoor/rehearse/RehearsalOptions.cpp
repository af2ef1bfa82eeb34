/*
 * Parses the rehearsal command line into a local RehearsalOptions and copies it to *options only
 * when every argument passes, so *options is untouched on any error. --help or -h may appear
 * anywhere and parsing goes on after it. Each of the four value options takes the next argument as
 * its value, and a repeated option keeps the last value.
 */
#include "rehearse/RehearsalOptions.h"

#include "playback/CommandLine.h"

namespace qm {

bool parseRehearsalOptions(int argc, const char* const* argv, RehearsalOptions* options, std::string* error) {
    RehearsalOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        // Anything else, a bare value included, is an error here.
        if (arg != "--from" && arg != "--to" && arg != "--size" && arg != "--frames") {
            *error = "unknown option '" + arg + "'";
            return false;
        }
        // An option as the last argument has no value to take.
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (arg == "--from") {
            ok = CommandLine::parseBeat(value, &o.from);
        } else if (arg == "--to") {
            ok = CommandLine::parseBeat(value, &o.to);
        } else if (arg == "--size") {
            ok = CommandLine::parseSize(value, &o.width, &o.height);
        } else {
            int32_t frames = 0;
            // The count is read as a 32-bit int from 1 to 999999999, then kept as 64 bits.
            ok = CommandLine::parseInt(value, 1, 999999999, &frames);
            o.frames = frames;
        }
        if (!ok) {
            *error = "bad " + arg + " '" + value + "'" +
                     (arg == "--size"     ? " (expected WxH, each 16 to 16384)"
                      : arg == "--frames" ? " (expected a whole number from 1)"
                                          : " (expected a beat from 0)");
            return false;
        }
    }
    // Checked only when --to was given. The negation also rejects an equal end, so --from 8 --to 8
    // fails.
    if (o.to >= 0.0 && !(o.to > o.from)) {
        *error = "--to must lie after --from";
        return false;
    }
    *options = o;
    return true;
}

const char* rehearsalUsage() {
    return "Usage: quillmoor-rehearse [--from A] [--to B] [--size WxH] [--frames N] [--help]\n"
           "\n"
           "Plays the demo's beats A to B in a loop with the song, in a window, from the run\n"
           "directory (data/ beside it). Files under data/ that change are taken in as they\n"
           "are saved: shaders relink, parameter files reload, scenes and meshes rebuild the\n"
           "part that uses them; a shader that does not build keeps the old one running and\n"
           "shows the compiler's message.\n"
           "\n"
           "  --from A        loop start in beats (default 0)\n"
           "  --to B          loop end in beats (default: the end of the last part)\n"
           "  --size WxH      the frame the demo renders (default 1280x720); the window\n"
           "                  shows it scaled to fit and may be resized\n"
           "  --frames N      end after N frames (for tests and scripts)\n"
           "  --help          this text\n"
           "\n"
           "Keys: space pause/resume, Left/Right one bar, Page Up/Page Down one phrase\n"
           "(16 beats), Home the loop's start, [ and ] the loop's start and end at the\n"
           "current beat, 1-5 a part's start, R reload everything, H the overlay, Escape end.\n"
           "\n"
           "Exit codes: 0 done, 2 bad arguments, 3 the window or the demo failed to load.\n";
}

}  // namespace qm
