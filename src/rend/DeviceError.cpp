/*
 * Turns OpenGL error state into log lines. checkGLError and checkGLErrorAt each add to a file-wide
 * counter and take one pending error from glGetError. Only when an error is set do they log a
 * location string (source, function, "+line") with a fixed error label, then the optional extra
 * text. checkGLErrorAt receives a full file path and function signature and shortens them first
 * with glSourcePath and glFunctionName. The shader and program helpers fetch driver info logs,
 * checkFramebufferStatus logs an incomplete status, and all output goes through the Logger
 * singleton.
 */
#include "rend/DeviceError.h"

#include <cstring>
#include <vector>

#include "core/Logger.h"

namespace ember {

namespace {

// Counts calls to the two check functions, not errors found; glCheckCount reads it and
// resetGLCheckCount sets it back to zero.
uint64_t gCheckCount = 0;

// Reads one pending error; the caller has counted the check.
inline GLenum nextError() {
    // glGetError returns and clears a single error flag, so when several are recorded, each later
    // check reports the next one.
    return glGetError();
}

// The label is appended straight after the location because every label from glErrorText already
// begins with " : "; extra, when given, goes on a second line.
void writeError(GLenum error, const std::string& location, const char* extra) {
    Logger& log = Logger::instance();
    log.writeLine(location + glErrorText(error));
    if (extra) log.writeLine(extra);
}

}  // namespace

// Example: ("src/rend/Framebuffer", "Framebuffer::create", 42) gives "src/rend/Framebuffer
// Framebuffer::create  +42"; null source or function becomes empty text instead of reaching the
// std::string constructor.
std::string glErrorLocation(const char* source, const char* function, int32_t line) {
    std::string text(source ? source : "");
    text += ' ';
    text += function ? function : "";
    text += "  +";
    text += std::to_string(line);
    return text;
}

const char* glErrorText(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM:
            return " : GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return " : GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return " : GL_INVALID_OPERATION";
        case GL_STACK_OVERFLOW:
            return " : GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW:
            return " : GL_STACK_UNDERFLOW";
        case GL_OUT_OF_MEMORY:
            return " : GL_OUT_OF_MEMORY";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return " : GL_INVALID_FRAMEBUFFER_OPERATION";
        default:
            return " : UNKNOWN GL ERROR\n";
    }
}

// The complete status maps to an empty string, so appending it adds nothing to a log line.
const char* framebufferStatusText(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_COMPLETE:
            return "";
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return " : GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return " : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
            return " : GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
            return " : GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return " : GL_FRAMEBUFFER_UNSUPPORTED";
        default:
            return " : UNKNOWN FRAMEBUFFER ERROR";
    }
}

void checkGLError(int32_t line, const char* function, const char* source, const char* extra) {
    ++gCheckCount;
    GLenum error = nextError();
    if (error == GL_NO_ERROR) return;
    // The location string is built only when an error is pending, so the no-error path costs one
    // counter increment and one glGetError.
    writeError(error, glErrorLocation(source, function, line), extra);
}

// The path and signature are shortened only after an error is found, keeping the common path as
// cheap as checkGLError.
void checkGLErrorAt(int32_t line, const char* prettyFunction, const char* file, const char* extra) {
    ++gCheckCount;
    GLenum error = nextError();
    if (error == GL_NO_ERROR) return;
    std::string source = glSourcePath(file);
    std::string function = glFunctionName(prettyFunction);
    writeError(error, glErrorLocation(source.c_str(), function.c_str(), line), extra);
}

// Logs nothing for a complete framebuffer; otherwise one line with a fixed Framebuffer::create
// location and the status label.
void checkFramebufferStatus(GLenum status) {
    if (status == GL_FRAMEBUFFER_COMPLETE) return;
    Logger::instance().writeLine(glErrorLocation("src/rend/Framebuffer", "Framebuffer::create", 199) +
                                 framebufferStatusText(status));
}

void CheckObjectError(GLuint program, int32_t line, const char* name) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // The length query is checked before the length test, so a bad program name shows up as a GL
    // error even when no log follows.
    checkGLError(__LINE__, "CheckObjectError", "src/rend/DeviceError");
    // GL_INFO_LOG_LENGTH counts the terminating null, so 0 or 1 means there is no message to show.
    if (length <= 1) return;
    // One extra zeroed byte keeps the text null-terminated even if the driver fills all length
    // bytes.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    checkGLError(__LINE__, "CheckObjectError", "src/rend/DeviceError");
    Logger::instance().writeLine(glErrorLocation("src/rend/Program", "Program::compile", line) + " : " +
                                 (name ? name : "") + " " + text.data());
}

// Same flow as CheckObjectError for a shader object; the logged location names Shader::compile
// with the caller's line.
void CheckShaderError(GLuint shader, int32_t line, const char* name) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return;
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    checkGLError(__LINE__, "CheckShaderError", "src/rend/DeviceError");
    Logger::instance().writeLine(glErrorLocation("src/rend/Shader", "Shader::compile", line) + " : " +
                                 (name ? name : "") + " " + text.data());
}

uint64_t glCheckCount() {
    return gCheckCount;
}
void resetGLCheckCount() {
    gCheckCount = 0;
}

// Example: "/home/u/game/tools/src/rend/Device.cpp" matches both "/tools/" and "/src/"; the later
// "/src/" wins, giving "src/rend/Device.cpp", and the extension is cut to "src/rend/Device". A
// path with no root keeps its full text.
std::string glSourcePath(const char* file) {
    if (!file) return std::string();
    std::string path(file);
    // Keep the path below the project root: from the last top-level folder on.
    static const char* const roots[] = {"/src/", "/quillmoor/", "/tools/", "/tests/"};
    size_t start = std::string::npos;
    for (const char* root : roots) {
        size_t at = path.rfind(root);
        // start is the position just past the root's leading slash, so the kept path begins with
        // the root name; the rightmost match among all roots wins.
        if (at != std::string::npos && (start == std::string::npos || at > start)) start = at + 1;
    }
    if (start != std::string::npos) path.erase(0, start);
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // Only a dot after the last slash counts as an extension, so "src/v1.2/io" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path;
}

std::string glFunctionName(const char* prettyFunction) {
    // Null gives an empty string; a name with no scope, as in "int main()", comes back as "main"
    // once the return type and parameters are cut.
    if (!prettyFunction) return std::string();
    std::string text(prettyFunction);
    // "void ember::Device::setBlendState(const ember::BlendState&)" -> "Device::setBlendState":
    // cut the parameter list at the first '(' outside template brackets, the return type at
    // the last space before it, then keep the last two scope components.
    int angle = 0;
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (c == '(' && angle <= 0) {
            // "operator()" keeps its own parentheses.
            if (i >= 8 && text.compare(i - 8, 8, "operator") == 0) continue;
            open = i;
            break;
        }
    }
    if (open != std::string::npos) text.erase(open);
    angle = 0;
    // Walking backward with the angle count skips spaces inside template arguments: in
    // "std::map<int, int> ember::f" only the space before "ember" ends the return type.
    for (size_t i = text.size(); i-- > 0;) {
        char c = text[i];
        if (c == '>')
            ++angle;
        else if (c == '<')
            --angle;
        else if (c == ' ' && angle <= 0) {
            text.erase(0, i + 1);
            break;
        }
    }
    while (!text.empty() && (text[0] == '*' || text[0] == '&')) text.erase(0, 1);
    // Keep "Class::method" (or a plain function name); scopes inside template
    // arguments do not count.
    int found = 0;
    angle = 0;
    for (size_t i = text.size(); i-- > 1;) {
        char c = text[i];
        if (c == '>')
            ++angle;
        else if (c == '<')
            --angle;
        else if (c == ':' && text[i - 1] == ':' && angle == 0) {
            // The first "::" from the right separates method from class, and the second marks
            // where the class name starts, so everything through it is erased; with fewer than
            // two, the text stays as "Device::draw" or "draw".
            if (++found == 2) {
                text.erase(0, i + 1);
                break;
            }
            // Skips the other colon of the pair so it is not read as a second separator.
            --i;
        }
    }
    return text;
}

}  // namespace ember
