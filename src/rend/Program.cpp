/*
 * Wraps one GL program object built from up to six shader stages. Callers store shaders with
 * setShader, then compile attaches and links them, optionally sets up transform-feedback capture,
 * and calls populateMaps. populateMaps records every active sampler, data uniform, vertex
 * attribute and uniform block in name-keyed maps, assigning texture units and block binding points
 * as it goes. The setters, find lookups and attachSampler all read those maps, and bind makes the
 * program current with the attached sampler objects on their units. relink compiles a replacement
 * into a temporary Program and swaps its state in only when that succeeds.
 */
#include "rend/Program.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "rend/DeviceError.h"
#include "rend/StandardMatrices.h"

namespace ember {

namespace {
// Function and file labels passed to checkGLError so that a reported GL error names the place that
// raised it.
const char* const kSource = "src/rend/Program";
const char* const kCompile = "Program::compile";
const char* const kPopulate = "Program::populateMaps";

// Indexes shaders_. compile reads slots by these values while setShader and shader() store by the
// integer value of ShaderStage, so both must number the stages in the same order.
enum ShaderSlot { VertexSlot, FragmentSlot, GeometrySlot, TessControlSlot, TessEvaluationSlot, ComputeSlot };

// Every sampler and image type of OpenGL 4.2 except the cube-map-array ones.
bool isSamplerType(GLenum type) {
    switch (type) {
        case GL_SAMPLER_1D:
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_1D_SHADOW:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_1D_ARRAY:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_1D_ARRAY_SHADOW:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_SAMPLER_2D_MULTISAMPLE:
        case GL_SAMPLER_2D_MULTISAMPLE_ARRAY:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_SAMPLER_BUFFER:
        case GL_SAMPLER_2D_RECT:
        case GL_SAMPLER_2D_RECT_SHADOW:
        case GL_INT_SAMPLER_1D:
        case GL_INT_SAMPLER_2D:
        case GL_INT_SAMPLER_3D:
        case GL_INT_SAMPLER_CUBE:
        case GL_INT_SAMPLER_1D_ARRAY:
        case GL_INT_SAMPLER_2D_ARRAY:
        case GL_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY:
        case GL_INT_SAMPLER_BUFFER:
        case GL_INT_SAMPLER_2D_RECT:
        case GL_UNSIGNED_INT_SAMPLER_1D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_1D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_BUFFER:
        case GL_UNSIGNED_INT_SAMPLER_2D_RECT:
        case GL_IMAGE_1D:
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_2D_RECT:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_BUFFER:
        case GL_IMAGE_1D_ARRAY:
        case GL_IMAGE_2D_ARRAY:
        case GL_IMAGE_2D_MULTISAMPLE:
        case GL_IMAGE_2D_MULTISAMPLE_ARRAY:
        case GL_INT_IMAGE_1D:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_2D_RECT:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_BUFFER:
        case GL_INT_IMAGE_1D_ARRAY:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D_MULTISAMPLE:
        case GL_INT_IMAGE_2D_MULTISAMPLE_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_1D:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_2D_RECT:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_BUFFER:
        case GL_UNSIGNED_INT_IMAGE_1D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY:
            return true;
        default:
            return false;
    }
}

// int, unsigned int, float, double, bool with their vector and matrix forms, and atomic counters.
bool isDataType(GLenum type) {
    switch (type) {
        case GL_FLOAT:
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4:
        case GL_DOUBLE:
        case GL_DOUBLE_VEC2:
        case GL_DOUBLE_VEC3:
        case GL_DOUBLE_VEC4:
        case GL_INT:
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
        case GL_UNSIGNED_INT:
        case GL_UNSIGNED_INT_VEC2:
        case GL_UNSIGNED_INT_VEC3:
        case GL_UNSIGNED_INT_VEC4:
        case GL_BOOL:
        case GL_BOOL_VEC2:
        case GL_BOOL_VEC3:
        case GL_BOOL_VEC4:
        case GL_FLOAT_MAT2:
        case GL_FLOAT_MAT3:
        case GL_FLOAT_MAT4:
        case GL_FLOAT_MAT2x3:
        case GL_FLOAT_MAT2x4:
        case GL_FLOAT_MAT3x2:
        case GL_FLOAT_MAT3x4:
        case GL_FLOAT_MAT4x2:
        case GL_FLOAT_MAT4x3:
        case GL_DOUBLE_MAT2:
        case GL_DOUBLE_MAT3:
        case GL_DOUBLE_MAT4:
        case GL_DOUBLE_MAT2x3:
        case GL_DOUBLE_MAT2x4:
        case GL_DOUBLE_MAT3x2:
        case GL_DOUBLE_MAT3x4:
        case GL_DOUBLE_MAT4x2:
        case GL_DOUBLE_MAT4x3:
        case GL_UNSIGNED_INT_ATOMIC_COUNTER:
            return true;
        default:
            return false;
    }
}

// (base type, component count) of a uniform or vertex input; types outside the
// table keep their type and take the array size as count.
void convertType(GLenum type, GLint arraySize, GLenum& baseType, int32_t& count) {
    // Only the listed scalar, vector and square float matrix types are expanded, whatever the
    // array size: GL_FLOAT_MAT3 gives (GL_FLOAT, 9), while GL_DOUBLE_VEC2 reaches the default and
    // gives (GL_DOUBLE_VEC2, arraySize).
    switch (type) {
        case GL_INT:
            baseType = GL_INT;
            count = 1;
            return;
        case GL_FLOAT:
            baseType = GL_FLOAT;
            count = 1;
            return;
        case GL_FLOAT_VEC2:
            baseType = GL_FLOAT;
            count = 2;
            return;
        case GL_FLOAT_VEC3:
            baseType = GL_FLOAT;
            count = 3;
            return;
        case GL_FLOAT_VEC4:
            baseType = GL_FLOAT;
            count = 4;
            return;
        case GL_INT_VEC2:
            baseType = GL_INT;
            count = 2;
            return;
        case GL_INT_VEC3:
            baseType = GL_INT;
            count = 3;
            return;
        case GL_INT_VEC4:
            baseType = GL_INT;
            count = 4;
            return;
        case GL_BOOL:
            baseType = GL_BOOL;
            count = 1;
            return;
        case GL_BOOL_VEC2:
            baseType = GL_BOOL;
            count = 2;
            return;
        case GL_BOOL_VEC3:
            baseType = GL_BOOL;
            count = 3;
            return;
        case GL_BOOL_VEC4:
            baseType = GL_BOOL;
            count = 4;
            return;
        case GL_FLOAT_MAT2:
            baseType = GL_FLOAT;
            count = 4;
            return;
        case GL_FLOAT_MAT3:
            baseType = GL_FLOAT;
            count = 9;
            return;
        case GL_FLOAT_MAT4:
            baseType = GL_FLOAT;
            count = 16;
            return;
        default:
            baseType = type;
            count = arraySize;
            return;
    }
}

// The number of active resources of one kind (countQuery), with buffer grown
// to hold the longest of their names (lengthQuery) and never below 33 bytes.
GLint activeResources(GLuint program, GLenum countQuery, GLenum lengthQuery, std::vector<GLchar>& buffer) {
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, countQuery, &count);
    checkGLError(__LINE__, kPopulate, kSource);
    glGetProgramiv(program, lengthQuery, &maxLength);
    checkGLError(__LINE__, kPopulate, kSource);
    // One byte is added beyond the reported length, so a longest name of 40 gives 41 bytes and a
    // reported 0 still gives 33. The buffer only grows, so a later kind with shorter names reuses
    // the larger buffer.
    const size_t size = static_cast<size_t>(std::max<GLint>(maxLength, 32)) + 1;
    if (buffer.size() < size) buffer.resize(size);
    return count;
}

// The program's info log, or a word that there is none.
std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    checkGLError(__LINE__, kCompile, kSource);
    // GL counts the terminator in this length, so 0 or 1 means the log is empty.
    if (length <= 1) return "no message from the driver";
    // One byte more than GL is allowed to write, so the text stays terminated even when the driver
    // fills all length bytes.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    checkGLError(__LINE__, kCompile, kSource);
    return text.data();
}

// GL reports arrays as "name[0]"; the maps hold the bare name.
std::string mapKey(const std::string& name) {
    // Only the last "[0]" is cut, and everything after it goes too: "lights[0]" becomes "lights"
    // and "a[0].b[0]" becomes "a[0].b". Names without "[0]" pass through unchanged.
    const size_t pos = name.rfind("[0]");
    return pos == std::string::npos ? name : name.substr(0, pos);
}
}  // namespace

GLenum transformFeedbackModeToGL(TransformFeedbackMode mode) {
    // Any mode other than Separate maps to interleaved capture.
    return mode == TransformFeedbackMode::Separate ? GL_SEPARATE_ATTRIBS : GL_INTERLEAVED_ATTRIBS;
}

Program::Program(const std::string& name) : name_(name) {}

// Builds and compiles a vertex-plus-fragment program in one call. The shaders are named after the
// program with ".vert" and ".frag" appended, and a compile or link failure yields an empty Ref
// instead of a half-built program.
Ref<Program> Program::fromSources(const std::string& name, const std::string& vertex,
                                  const std::string& fragment) {
    Ref<Program> program(new Program(name));
    Ref<Shader> vertexShader(new Shader(ShaderStage::Vertex, name + ".vert"));
    vertexShader->setSource(vertex);
    program->setShader(ShaderStage::Vertex, vertexShader.get());
    Ref<Shader> fragmentShader(new Shader(ShaderStage::Fragment, name + ".frag"));
    fragmentShader->setSource(fragment);
    program->setShader(ShaderStage::Fragment, fragmentShader.get());
    if (!program->compile()) return Ref<Program>();
    return program;
}

Program::~Program() {
    // destroy issues GL calls, so the program's GL context must still be current when a Program is
    // destroyed.
    destroy();
}

void Program::setShader(ShaderStage stage, Shader* shader) {
    auto i = static_cast<uint32_t>(stage);
    // Stages outside 0..5 are ignored without a message; passing a null shader clears the slot.
    if (i < 6) shaders_[i] = shader;
}

Shader* Program::shader(ShaderStage stage) const {
    auto i = static_cast<uint32_t>(stage);
    // An out-of-range stage gives null, the same as an empty slot.
    return i < 6 ? shaders_[i].get() : nullptr;
}

bool Program::compileShader(Shader* shader) {
    // Compiles even a shader that is already compiled, then attaches it. The vertex, fragment and
    // geometry loop in compile skips already-compiled shaders instead.
    if (!shader->compile()) return false;
    glAttachShader(glName_, shader->glName());
    checkGLError(__LINE__, kCompile, kSource);
    return true;
}

void Program::deleteProgram() {
    // Resets only what a link produced. shaders_, the attached sampler objects and varyings_
    // survive, so compile can retry with the same inputs; destroy is the full teardown.
    if (glName_ != 0) {
        glDeleteProgram(glName_);
        checkGLError(__LINE__, kCompile, kSource);
    }
    glName_ = 0;
    samplerMap_.clear();
    uniformMap_.clear();
    attributeMap_.clear();
    blockMap_.clear();
    usedMatrices_ = 0;
}

bool Program::compile(int32_t varyingCount, const char* const* varyings, TransformFeedbackMode mode) {
    Shader* vertex = shaders_[VertexSlot].get();
    Shader* tessControl = shaders_[TessControlSlot].get();
    Shader* tessEvaluation = shaders_[TessEvaluationSlot].get();
    Shader* compute = shaders_[ComputeSlot].get();
    // Fails before touching the existing GL program when none of the vertex, tessellation or
    // compute slots holds a shader; a fragment or geometry shader alone is not enough.
    if (!vertex && !tessControl && !tessEvaluation && !compute) {
        Logger::instance().writeLine(
            "You need to supply either a compute shader or tesselation control and eval shaders");
        return false;
    }

    // A program compiled again starts from a fresh GL object.
    deleteProgram();
    infoLog_.clear();
    varyings_.clear();
    // Names are copied so relink can repeat the same capture setup later; a null entry is stored
    // as an empty string.
    if (varyingCount > 0 && varyings)
        for (int32_t i = 0; i < varyingCount; ++i) varyings_.emplace_back(varyings[i] ? varyings[i] : "");
    feedbackMode_ = mode;
    glName_ = glCreateProgram();
    checkGLError(__LINE__, kCompile, kSource);

    // Every failure below deletes the half-built GL program so nothing leaks.
    for (int slot : {VertexSlot, FragmentSlot, GeometrySlot}) {
        Shader* shader = shaders_[slot].get();
        if (!shader) continue;
        // Shaders that are already compiled are attached as they are. On a compile failure
        // infoLog_ holds "shader name: shader log" and the GL program is deleted.
        if (!shader->isCompiled() && !shader->compile()) {
            infoLog_ = shader->name() + ": " + shader->infoLog();
            deleteProgram();
            return false;
        }
        glAttachShader(glName_, shader->glName());
        checkGLError(__LINE__, kCompile, kSource);
    }
    // A control shader requires an evaluation shader. Both are then compiled and attached, control
    // first.
    if (tessControl) {
        if (!tessEvaluation) {
            Logger::instance().writeLine("You need to supply a tesselation evaluation shader");
            deleteProgram();
            return false;
        }
        for (Shader* shader : {tessControl, tessEvaluation}) {
            if (!compileShader(shader)) {
                infoLog_ = shader->name() + ": " + shader->infoLog();
                deleteProgram();
                return false;
            }
        }
    }
    // A compute shader is compiled and attached whenever its slot is set. A failure ends the same
    // way as for the other stages.
    if (compute && !compileShader(compute)) {
        infoLog_ = compute->name() + ": " + compute->infoLog();
        deleteProgram();
        return false;
    }

    // Capture needs both a positive count and a names array. GL receives the caller's pointer
    // here, not the copies in varyings_.
    const bool capture = varyingCount > 0 && varyings != nullptr;
    if (capture) {
        transformFeedbackVaryings(varyingCount, varyings, mode);
        // Nothing is drawn while the capture program links.
        glEnable(GL_RASTERIZER_DISCARD);
        checkGLError(__LINE__, kCompile, kSource);
    }
    // Each exit from here on calls this, so rasterizer discard is not left enabled for later draws
    // whether linking fails, validation fails or all succeeds.
    auto endDiscard = [capture]() {
        if (!capture) return;
        glDisable(GL_RASTERIZER_DISCARD);
        checkGLError(__LINE__, kCompile, kSource);
    };

    // GL reads transform-feedback varyings only when linking, which is why
    // transformFeedbackVaryings ran before this call.
    glLinkProgram(glName_);
    checkGLError(__LINE__, kCompile, kSource);
    GLint linked = GL_FALSE;
    glGetProgramiv(glName_, GL_LINK_STATUS, &linked);
    checkGLError(__LINE__, kCompile, kSource);
    // On link failure infoLog_ receives the link log and the GL object is deleted, leaving glName_
    // at 0 and every map empty.
    if (linked != GL_TRUE) {
        endDiscard();
        CheckObjectError(glName_, 183, name_.c_str());
        infoLog_ = name_ + ": link failed: " + programLog(glName_);
        deleteProgram();
        return false;
    }

    // Maps are filled before validation, so the sampler units and block bindings set there are
    // already in place when GL validates the program against the current state.
    populateMaps();

    glValidateProgram(glName_);
    checkGLError(__LINE__, kCompile, kSource);
    GLint valid = GL_FALSE;
    glGetProgramiv(glName_, GL_VALIDATE_STATUS, &valid);
    checkGLError(__LINE__, kCompile, kSource);
    // Discard is switched off before the validation result is examined, so both outcomes restore
    // it.
    endDiscard();
    if (valid != GL_TRUE) {
        CheckObjectError(glName_, 218, name_.c_str());
        infoLog_ = name_ + ": validation failed: " + programLog(glName_);
        deleteProgram();
        return false;
    }
    CheckObjectError(glName_, 224, name_.c_str());
    return true;
}

bool Program::relink(Shader* const shaders[6], std::string* log, bool* layoutKept) {
    // On failure the current GL program, maps and samplers stay as they are, and log receives the
    // candidate's message. layoutKept is true only if every uniform mapped before keeps its
    // location and block index and every sampler keeps its unit. A dropped uniform makes it false,
    // new uniforms do not, and with empty maps it is true.
    Ref<Program> candidate(new Program(name_));
    for (int32_t i = 0; i < 6; ++i) candidate->setShader(static_cast<ShaderStage>(i), shaders[i]);
    std::vector<const char*> names;
    for (const std::string& varying : varyings_) names.push_back(varying.c_str());
    if (!candidate->compile(static_cast<int32_t>(names.size()), names.empty() ? nullptr : names.data(),
                            feedbackMode_)) {
        if (log) *log = candidate->infoLog();
        return false;
    }

    bool kept = true;
    for (const auto& [uniform, info] : uniformMap_) {
        const UniformInfo* now = candidate->findUniform(uniform);
        kept = kept && now && now->location == info.location && now->blockIndex == info.blockIndex;
    }
    for (const auto& [sampler, info] : samplerMap_) {
        const SamplerInfo* now = candidate->findSampler(sampler);
        kept = kept && now && now->unit == info.unit;
    }
    if (layoutKept) *layoutKept = kept;

    // The candidate leaves with the old GL program and shaders and deletes them.
    std::swap(glName_, candidate->glName_);
    // Maps, matrix mask and shader references are exchanged, so this object holds the new ones and
    // the candidate the old ones.
    samplerMap_.swap(candidate->samplerMap_);
    uniformMap_.swap(candidate->uniformMap_);
    attributeMap_.swap(candidate->attributeMap_);
    blockMap_.swap(candidate->blockMap_);
    std::swap(usedMatrices_, candidate->usedMatrices_);
    for (int32_t i = 0; i < 6; ++i) std::swap(shaders_[i], candidate->shaders_[i]);
    infoLog_.clear();

    // Sampler objects were placed on the old program's units. Each is attached again by name to
    // the unit the new map gives, as a new Sampler carrying the old one's state. A name the new
    // program lacks makes attachSampler return false, and that sampler is dropped.
    std::vector<Ref<Sampler>> samplers;
    std::vector<std::string> samplerNames;
    samplers.swap(samplers_);
    samplerNames.swap(samplerNames_);
    samplerUnits_.clear();
    for (size_t i = 0; i < samplers.size(); ++i) attachSampler(samplerNames[i], samplers[i]->samplerState());
    return true;
}

void Program::populateMaps() {
    // If glName_ is not a valid program the maps stay empty and no matrix bits are set.
    const GLboolean isProgram = glIsProgram(glName_);
    checkGLError(__LINE__, kPopulate, kSource);
    if (!isProgram) return;
    // The program must be current because mapSampler sets units with glUniform1i, which writes to
    // the program in use. Afterwards program 0 is bound, not whatever was current before.
    glUseProgram(glName_);
    checkGLError(__LINE__, kPopulate, kSource);

    // One name buffer for every query, grown to the longest name of each kind.
    std::vector<GLchar> buffer;
    mapUniforms(buffer);
    mapAttributes(buffer);
    mapUniformBlocks(buffer);

    glUseProgram(0);
    checkGLError(__LINE__, kPopulate, kSource);
    // Runs after the uniform map is complete because it tests the standard matrix names against
    // that map.
    findStandardMatrices();
}

void Program::mapUniforms(std::vector<GLchar>& buffer) {
    const GLint count = activeResources(glName_, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH, buffer);
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // Cleared so that a failed query gives an empty name rather than the previous uniform's
        // name.
        buffer[0] = '\0';
        glGetActiveUniform(glName_, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()), &length,
                           &size, &type, buffer.data());
        checkGLError(__LINE__, kPopulate, kSource);
        const std::string glNameText(buffer.data());
        // Types in neither list are not recorded, so findUniform and findSampler return null for
        // them.
        if (isSamplerType(type))
            mapSampler(glNameText, type);
        else if (isDataType(type))
            mapDataUniform(static_cast<GLuint>(index), glNameText, type, size);
    }
}

void Program::mapSampler(const std::string& glNameText, GLenum type) {
    // Units follow GL's enumeration order and are fixed here once and for all.
    const auto unit = static_cast<int32_t>(samplerMap_.size());
    // Worked through: the first sampler GL reports gets unit 0 and the second gets unit 1.
    const GLint location = glGetUniformLocation(glName_, glNameText.c_str());
    checkGLError(__LINE__, kPopulate, kSource);
    glUniform1i(location, unit);
    checkGLError(__LINE__, kPopulate, kSource);
    const std::string key = mapKey(glNameText);
    // The first entry for a key wins; a later one with the same bare name is ignored.
    if (samplerMap_.find(key) == samplerMap_.end()) samplerMap_.emplace(key, SamplerInfo{unit, type});
}

void Program::mapDataUniform(GLuint index, const std::string& glNameText, GLenum type, GLint size) {
    const GLint location = glGetUniformLocation(glName_, glNameText.c_str());
    checkGLError(__LINE__, kPopulate, kSource);
    UniformInfo info;
    convertType(type, size, info.type, info.count);
    GLint blockIndex = -1;
    GLint offset = -1;
    // Uniforms in the default block report block index -1 and offset -1, so they keep their GL
    // location below.
    glGetActiveUniformsiv(glName_, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
    checkGLError(__LINE__, kPopulate, kSource);
    glGetActiveUniformsiv(glName_, 1, &index, GL_UNIFORM_OFFSET, &offset);
    checkGLError(__LINE__, kPopulate, kSource);
    // A uniform inside a block is found by its byte offset there.
    if (blockIndex > -1 && offset > -1) {
        info.location = offset;
        info.blockIndex = blockIndex;
    } else {
        info.location = location;
        info.blockIndex = -1;
    }
    // Arrays are keyed by the bare name, so "weights[0]" is found as "weights". info.count holds
    // the array size only for types outside convertType's table.
    const std::string key = mapKey(glNameText);
    if (uniformMap_.find(key) == uniformMap_.end()) uniformMap_.emplace(key, info);
}

void Program::mapAttributes(std::vector<GLchar>& buffer) {
    const GLint count =
        activeResources(glName_, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, buffer);
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        buffer[0] = '\0';
        glGetActiveAttrib(glName_, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()), &length,
                          &size, &type, buffer.data());
        checkGLError(__LINE__, kPopulate, kSource);
        const std::string attributeName(buffer.data());
        // GL can report the built-in gl_InstanceID as an active input; it is left out of the map.
        // Other attribute names are stored as reported, without mapKey.
        if (attributeName == "gl_InstanceID") continue;
        AttributeInfo info;
        convertType(type, size, info.type, info.count);
        info.location = glGetAttribLocation(glName_, attributeName.c_str());
        checkGLError(__LINE__, kPopulate, kSource);
        if (attributeMap_.find(attributeName) == attributeMap_.end())
            attributeMap_.emplace(attributeName, info);
    }
}

void Program::mapUniformBlocks(std::vector<GLchar>& buffer) {
    const GLint count =
        activeResources(glName_, GL_ACTIVE_UNIFORM_BLOCKS, GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, buffer);
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        buffer[0] = '\0';
        glGetActiveUniformBlockName(glName_, static_cast<GLuint>(index), static_cast<GLsizei>(buffer.size()),
                                    &length, buffer.data());
        checkGLError(__LINE__, kPopulate, kSource);
        const std::string blockName(buffer.data());
        GLint dataSize = 0;
        glGetActiveUniformBlockiv(glName_, static_cast<GLuint>(index), GL_UNIFORM_BLOCK_DATA_SIZE, &dataSize);
        checkGLError(__LINE__, kPopulate, kSource);
        const GLuint blockIndex = glGetUniformBlockIndex(glName_, blockName.c_str());
        checkGLError(__LINE__, kPopulate, kSource);
        // Each block goes to the binding point equal to its own index, so a buffer bound to
        // uniform binding point k feeds block k. BlockInfo keeps that index and the block's size
        // in bytes.
        glUniformBlockBinding(glName_, blockIndex, blockIndex);
        checkGLError(__LINE__, kPopulate, kSource);
        if (blockMap_.find(blockName) == blockMap_.end())
            blockMap_.emplace(blockName, BlockInfo{static_cast<int32_t>(blockIndex), dataSize});
    }
}

void Program::findStandardMatrices() {
    usedMatrices_ = 0;
    for (int32_t i = 0; i < StandardMatrixCount; ++i) {
        const char* matrixName = standardMatrixName(i);
        // Bit i is set when the i-th standard name is a mapped uniform. If only names 0 and 2 are
        // present, for example, the mask is 5.
        if (uniformMap_.find(matrixName) != uniformMap_.end()) {
            usedMatrices_ |= 1u << i;
            continue;
        }
        // A standard name missing from the map that GL still locates is only logged, and its bit
        // stays clear.
        const GLint location = glGetUniformLocation(glName_, matrixName);
        checkGLError(__LINE__, kPopulate, kSource);
        if (location >= 0)
            Logger::instance().writeFormatted("found missing uniform %s at location %d", matrixName,
                                              location);
    }
}

void Program::destroy() {
    // Full teardown: it also releases the attached sampler objects and shader references, so
    // compile needs new shaders afterwards.
    if (glName_ != 0) {
        glDeleteProgram(glName_);
        checkGLError(__LINE__, "Program::destroy", kSource);
        glName_ = 0;
    }
    samplerMap_.clear();
    uniformMap_.clear();
    attributeMap_.clear();
    blockMap_.clear();
    usedMatrices_ = 0;
    samplers_.clear();
    samplerUnits_.clear();
    samplerNames_.clear();
    for (Ref<Shader>& shader : shaders_) shader.reset();
}

void Program::bind() {
    glUseProgram(glName_);
    checkGLError(__LINE__, "Program::bind", kSource);
    // Each attached sampler object goes to the unit its sampler uniform was given, so textures
    // bound on those units are read with the attached state.
    for (size_t i = 0; i < samplers_.size(); ++i) {
        glBindSampler(static_cast<GLuint>(samplerUnits_[i]), samplers_[i]->glName());
        checkGLError(__LINE__, "Sampler::bind", kSource);
    }
}

void Program::unbind() {
    // Undoes bind in reverse order: sampler units first, then program 0.
    for (size_t i = 0; i < samplers_.size(); ++i) {
        glBindSampler(static_cast<GLuint>(samplerUnits_[i]), 0);
        checkGLError(__LINE__, "Sampler::unbind", kSource);
    }
    glUseProgram(0);
    checkGLError(__LINE__, "Program::unbind", kSource);
}

const SamplerInfo* Program::findSampler(const std::string& name) const {
    // The pointer refers into the map and stays valid only until the maps change through compile,
    // relink, deleteProgram or destroy.
    auto found = samplerMap_.find(name);
    return found != samplerMap_.end() ? &found->second : nullptr;
}

const UniformInfo* Program::findUniform(const std::string& name) const {
    auto found = uniformMap_.find(name);
    return found != uniformMap_.end() ? &found->second : nullptr;
}

const AttributeInfo* Program::findAttribute(const std::string& name) const {
    auto found = attributeMap_.find(name);
    return found != attributeMap_.end() ? &found->second : nullptr;
}

void Program::setUniform1i(const std::string& name, int32_t value) {
    // Names missing from the uniform map, samplers among them, are ignored without an error. Like
    // every setter here, this writes to the program currently in use, so bind must come first.
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform1i(u->location, value);
    checkGLError(__LINE__, "Program::setUniform1i", kSource, name_.c_str());
}

void Program::setUniform1f(const std::string& name, float x) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform1f(u->location, x);
    checkGLError(__LINE__, "Program::setUniform1f", kSource, name_.c_str());
}

void Program::setUniform2f(const std::string& name, float x, float y) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform2f(u->location, x, y);
    checkGLError(__LINE__, "Program::setUniform2f", kSource, name_.c_str());
}

void Program::setUniform3f(const std::string& name, float x, float y, float z) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform3f(u->location, x, y, z);
    checkGLError(__LINE__, "Program::setUniform3f", kSource, name_.c_str());
}

void Program::setUniform4f(const std::string& name, float x, float y, float z, float w) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform4f(u->location, x, y, z, w);
    checkGLError(__LINE__, "Program::setUniform4f", kSource, name_.c_str());
}

void Program::setUniform1fv(const std::string& name, int32_t count, const float* values) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform1fv(u->location, count, values);
    checkGLError(__LINE__, "Program::setUniform1fv", kSource, name_.c_str());
}

void Program::setUniform2fv(const std::string& name, int32_t count, const float* values) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform2fv(u->location, count, values);
    checkGLError(__LINE__, "Program::setUniform2fv", kSource, name_.c_str());
}

void Program::setUniform3fv(const std::string& name, int32_t count, const float* values) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform3fv(u->location, count, values);
    checkGLError(__LINE__, "Program::setUniform3fv", kSource, name_.c_str());
}

void Program::setUniform4fv(const std::string& name, int32_t count, const float* values) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniform4fv(u->location, count, values);
    checkGLError(__LINE__, "Program::setUniform4fv", kSource, name_.c_str());
}

void Program::setUniformMatrix3fv(const std::string& name, const float* values) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    // GL_TRUE makes GL transpose on upload, so values are given as 9 floats in row-major order;
    // the 4x4 setter below reads 16 the same way.
    glUniformMatrix3fv(u->location, 1, GL_TRUE, values);
    checkGLError(__LINE__, "Program::setUniformMatrix3fv", kSource, name_.c_str());
}

void Program::setUniformMatrix4fv(const std::string& name, const float* values) {
    const UniformInfo* u = findUniform(name);
    if (!u) return;
    glUniformMatrix4fv(u->location, 1, GL_TRUE, values);
    checkGLError(__LINE__, "Program::setUniformMatrix4fv", kSource, name_.c_str());
}

void Program::transformFeedbackVaryings(int32_t count, const char* const* names, TransformFeedbackMode mode) {
    // Takes effect only at the next link, which compile performs right after this call.
    glTransformFeedbackVaryings(glName_, count, names, transformFeedbackModeToGL(mode));
    checkGLError(__LINE__, "Program::transformFeedbackVaryings", kSource);
}

bool Program::attachSampler(const std::string& samplerName, const SamplerState& state) {
    // Fails when the name is not a mapped sampler or its unit already has a sampler object, so
    // each unit holds at most one. The sampler object is created here, so a GL context must be
    // current.
    const SamplerInfo* info = findSampler(samplerName);
    if (!info) return false;
    if (std::find(samplerUnits_.begin(), samplerUnits_.end(), info->unit) != samplerUnits_.end())
        return false;
    Ref<Sampler> sampler(new Sampler());
    sampler->create();
    sampler->setSamplerState(state);
    samplerUnits_.push_back(info->unit);
    samplers_.push_back(sampler);
    samplerNames_.push_back(samplerName);
    return true;
}

}  // namespace ember
