#pragma once
// Every test process logs into log.txt of its scratch directory; tests open a
// fresh log and read it back to see what the code refused and why.
#include <fstream>
#include <sstream>
#include <string>

#include "core/Logger.h"

namespace testlog {

// Starts log.txt afresh (the logger closes whatever it had open).
inline void openLog() {
    ember::Logger::instance().open("log.txt");
}

// Everything logged so far.
inline std::string readLog() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testlog
