/*
 * Compiles one shader stage from its expanded source into a GL shader object. On failure it keeps
 * the compiler's message and deletes the object, so isCompiled reports false. shaderStageToGL maps
 * the stage to the GL shader type.
 */
#include "rend/Shader.h"

#include <vector>

#include "rend/DeviceError.h"

namespace ember {

namespace {
const char* const kSource = "src/rend/Shader";
const char* const kCompile = "Shader::compile";
}  // namespace

GLenum shaderStageToGL(ShaderStage stage) {
    // Same order as ShaderStage, indexed by the enumerator's value.
    static const GLenum table[] = {GL_VERTEX_SHADER,       GL_FRAGMENT_SHADER,        GL_GEOMETRY_SHADER,
                                   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_COMPUTE_SHADER};
    auto i = static_cast<uint32_t>(stage);
    return i < 6 ? table[i] : GL_VERTEX_SHADER;
}

Shader::Shader(ShaderStage stage, const std::string& name) : name_(name), stage_(stage) {}

Shader::~Shader() {
    destroy();
}

bool Shader::compile() {
    // Compiling again replaces the previous GL shader (programs that still hold
    // it keep it alive until they let go).
    destroy();
    // Cleared so that a success leaves the log empty.
    infoLog_.clear();
    glName_ = glCreateShader(shaderStageToGL(stage_));
    checkGLError(__LINE__, kCompile, kSource);
    const char* text = source_.c_str();
    glShaderSource(glName_, 1, &text, nullptr);
    checkGLError(__LINE__, kCompile, kSource);
    glCompileShader(glName_);
    checkGLError(__LINE__, kCompile, kSource);

    GLint status = GL_FALSE;
    glGetShaderiv(glName_, GL_COMPILE_STATUS, &status);
    checkGLError(__LINE__, kCompile, kSource);
    if (status != GL_TRUE) {
        CheckShaderError(glName_, 53, name_.c_str());
        GLint length = 0;
        glGetShaderiv(glName_, GL_INFO_LOG_LENGTH, &length);
        checkGLError(__LINE__, kCompile, kSource);
        // The reported length counts the terminating null, so a length of 1 means an empty log and
        // is skipped.
        if (length > 1) {
            // One spare byte beyond the reported length keeps the buffer null-terminated even if
            // the driver writes no terminator.
            std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
            glGetShaderInfoLog(glName_, length, nullptr, text.data());
            checkGLError(__LINE__, kCompile, kSource);
            infoLog_ = text.data();
        }
        // Keeps infoLog() non-empty after every failure, so callers can test the log as well as
        // the return value.
        if (infoLog_.empty()) infoLog_ = "compilation failed without a message";
        destroy();
        return false;
    }
    CheckShaderError(glName_, 59, name_.c_str());
    return true;
}

void Shader::destroy() {
    if (glName_ == 0) return;
    glDeleteShader(glName_);
    checkGLError(__LINE__, "Shader::destroy", kSource);
    glName_ = 0;
}

}  // namespace ember
