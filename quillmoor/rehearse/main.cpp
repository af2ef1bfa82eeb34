// quillmoor-rehearse: a beat range of the demo in a loop with its sound, data
// files taken in as they change, the beat and the frame's cost on screen. See
// rehearsalUsage() for the command line, keys and exit codes.
#include <cstdio>
#include <string>

#include "application/MessageBox.h"
#include "rehearse/RehearsalApp.h"
#include "rehearse/RehearsalOptions.h"

namespace {

// A failed start says why on stderr; the details are in the log.
void reportMessage(const std::string&, const std::string& text) {
    std::fprintf(stderr, "quillmoor-rehearse: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    qm::RehearsalOptions options;
    std::string error;
    if (!qm::parseRehearsalOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "quillmoor-rehearse: %s\n\n%s", error.c_str(), qm::rehearsalUsage());
        return qm::kRehearsalUsage;
    }
    if (options.help) {
        std::printf("%s", qm::rehearsalUsage());
        return qm::kRehearsalOk;
    }
    ember::MessageBox::setObserver(reportMessage);
    qm::RehearsalApp* app = new qm::RehearsalApp(options);
    const bool ran = app->run();
    delete app;
    if (!ran) {
        std::fprintf(stderr, "quillmoor-rehearse: the demo failed to start (see log.txt)\n");
        return qm::kRehearsalLoad;
    }
    return qm::kRehearsalOk;
}
