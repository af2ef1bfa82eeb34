/*
 * Writes the log through one private emit step, which sends each line either to the calling
 * thread's Capture or to the open file, indented by the section depth. The section and located
 * writers change depth_ only when no Capture is active, so captured lines carry no tabs of their
 * own. When they are written back with writeLines, they take the main thread's depth at that
 * moment. checkExtensions builds its report from these same calls.
 */
#include "core/Logger.h"

#include <EGL/egl.h>
#include <GL/glew.h>
#include <GL/glxew.h>

#include <cstdio>
#include <sstream>

namespace ember {

Logger* Logger::instance_ = nullptr;
// Thread-local, so a Capture redirects only the lines of the thread that made it; other threads
// still reach the file.
thread_local std::vector<std::string>* Logger::capture_ = nullptr;

// The previous target is saved and restored by the destructor, so a Capture made inside another
// hands control back to the outer one when it ends.
Logger::Capture::Capture() : previous_(capture_) {
    capture_ = &lines_;
}

Logger::Capture::~Capture() {
    capture_ = previous_;
}

Logger& Logger::instance() {
    // Made with new on the first call and kept until destroy().
    if (!instance_) instance_ = new Logger();
    return *instance_;
}

void Logger::destroy() {
    if (!instance_) return;
    instance_->close();
    delete instance_;
    instance_ = nullptr;
}

bool Logger::open(const std::string& path) {
    // Any file already open is closed first, so reopening switches to the new path and truncates
    // it.
    close();
    file_.open(path, std::ios::out | std::ios::trunc);
    return file_.is_open();
}

void Logger::close() {
    if (file_.is_open()) file_.close();
}

void Logger::emit(const std::string& text) {
    // A Capture takes precedence over the file and gets the text without indentation.
    if (capture_) {
        capture_->push_back(text);
        return;
    }
    if (!file_.is_open()) return;
    // The loop writes no tabs while depth_ is zero or negative.
    for (int i = 0; i < depth_; ++i) file_.put('\t');
    file_ << text << '\n';
    file_.flush();
}

void Logger::writeLine(const std::string& text) {
    emit(text);
}

void Logger::writeLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) emit(line);
}

void Logger::writeFormattedV(const char* format, va_list args) {
    char buffer[2048];
    // vsnprintf writes at most sizeof(buffer)-1 characters plus the terminator and cuts longer
    // results; a negative return (an encoding error) makes the line empty.
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0) buffer[0] = '\0';
    emit(buffer);
}

void Logger::writeFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormattedV(format, args);
    va_end(args);
}

void Logger::beginSection(const std::string& name) {
    emit("[" + name + "]");
    // Captured sections leave depth_ alone, since another thread must not change the main thread's
    // indentation.
    if (!capture_) ++depth_;
}

void Logger::endSection(const std::string& name) {
    // Stepping up before emitting puts the closing "[name]" at the same depth as its opening line.
    if (!capture_) --depth_;
    emit("[" + name + "]");
}

void Logger::writeLocated(const char* file, const char* function, int line, const std::string& text) {
    emit(std::string(file) + " : " + function + " +" + std::to_string(line));
    if (capture_) {
        // depth_ cannot be raised here, so the deeper level is written as a literal leading tab.
        emit("\t" + text);
        return;
    }
    ++depth_;
    emit(text);
    --depth_;
}

namespace {

const char* glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString can return null, for an unknown name or no current context; that becomes an
    // empty value after the label.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// One line per space-separated name.
void writeNames(Logger& log, const char* names) {
    // Extraction with >> skips any run of whitespace, so repeated spaces give no empty lines.
    std::istringstream stream(names);
    std::string name;
    while (stream >> name) log.writeLine(name);
}

}  // namespace

int Logger::checkExtensions(int glVersion) {
    beginSection("driver");
    writeLine(std::string("GL_VENDOR: ") + glString(GL_VENDOR));
    writeLine(std::string("GL_RENDERER: ") + glString(GL_RENDERER));
    writeLine(std::string("GL_VERSION: ") + glString(GL_VERSION));
    writeLine(std::string("GL_SHADING_LANGUAGE_VERSION: ") + glString(GL_SHADING_LANGUAGE_VERSION));
    endSection("driver");

    beginSection("limits");
    static const char* const kLimitGroups[] = {
        "buffers",  "elements",           "vertex",  "geometry", "fragment",
        "uniforms", "transform feedback", "texture", "misc"};
    // Each group gives an opening and a closing "[group]" line with nothing between them.
    for (const char* group : kLimitGroups) {
        beginSection(group);
        endSection(group);
    }
    endSection("limits");

    beginSection("extensions");
    if (const GLubyte* all = glGetString(GL_EXTENSIONS)) {
        writeNames(*this, reinterpret_cast<const char*>(all));
    } else {
        // A core context has no single extension string (the query above just
        // raised GL_INVALID_ENUM, which the caller discards); read the list by index.
        GLint count = 0;
        // count stays 0 if the query fails, and then no names are written.
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name) writeLine(reinterpret_cast<const char*>(name));
        }
    }

    bool missing = false;
    const char* versionName = nullptr;
    bool present = false;
    switch (glVersion) {
        case 0:
            versionName = "GLEW_VERSION_3_3";
            // The GLEW_VERSION_* values are flags that GLEW sets when it is initialised.
            present = GLEW_VERSION_3_3;
            break;
        case 1:
            versionName = "GLEW_VERSION_4_0";
            present = GLEW_VERSION_4_0;
            break;
        case 2:
            versionName = "GLEW_VERSION_4_1";
            present = GLEW_VERSION_4_1;
            break;
        case 3:
            versionName = "GLEW_VERSION_4_2";
            present = GLEW_VERSION_4_2;
            break;
        case 4:
            versionName = "GLEW_VERSION_4_3";
            present = GLEW_VERSION_4_3;
            break;
        default:
            break;  // any other index checks nothing
    }
    // An index outside 0..4 leaves versionName null, so no line is written and the result stays 0.
    if (versionName) {
        if (present) {
            writeLine(versionName);
        } else {
            writeLine(std::string("Missing ") + versionName);
            missing = true;
        }
    }
    endSection("extensions");

    // The window system's own extension list: whichever of GLX or EGL owns the
    // current context.
    if (glXGetCurrentContext()) {
        Display* display = glXGetCurrentDisplay();
        // A null display or a null list from the query skips the whole "glx" section.
        const char* names = display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
        if (names) {
            beginSection("glx");
            writeNames(*this, names);
            endSection("glx");
        }
    } else if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        EGLDisplay display = eglGetCurrentDisplay();
        // The EGL list is read only from a valid current display; a null answer writes no "egl"
        // section.
        const char* names = display != EGL_NO_DISPLAY ? eglQueryString(display, EGL_EXTENSIONS) : nullptr;
        if (names) {
            beginSection("egl");
            writeNames(*this, names);
            endSection("egl");
        }
    }

    return missing ? 1 : 0;
}

}  // namespace ember
