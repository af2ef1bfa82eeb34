/*
 * Opens log.txt for the shared logger unless it is already open; the destructor destroys the
 * logger.
 */
#include "application/Application.h"

#include "core/Logger.h"

namespace ember {

Application::Application() {
    settings_.title.clear();
    Logger& log = Logger::instance();
    if (!log.isOpen()) log.open("log.txt");
}

Application::~Application() {
    Logger::destroy();
}

}  // namespace ember
