#pragma once
// Helpers of the toolkit tests: the log, a scratch path.
#include <fstream>
#include <sstream>
#include <string>

#include "core/Logger.h"

namespace kittest {

inline void openLog() {
    ember::Logger::instance().close();
    ember::Logger::instance().open("log.txt");
}

inline std::string readLog() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kittest
