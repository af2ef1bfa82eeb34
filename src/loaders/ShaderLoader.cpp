/*
 * Loads a shader stage's source from disk and resolves its "#include <name>" directives by
 * splicing in files from the loader's include directory, recursively. load reads the file with
 * readTextFile, checks its size, and hands the text to expandIncludes. expandIncludes builds a
 * fresh Expansion record and drives the recursive expand. The Expansion carries the chain of open
 * includes, a running directive count and a cache of include texts, so limits and caching apply to
 * one stage file at a time. The resulting Shader keeps both the expanded and the raw text, and
 * every failure logs one line and yields false or a null Ref.
 */
#include "loaders/ShaderLoader.h"

#include <cstdio>
#include <map>
#include <vector>

#include "core/Logger.h"
#include "core/OutOfMemory.h"

namespace ember {

namespace {

const char IncludeDirective[] = "#include <";
// Length without the terminating NUL, used to step from the directive's start to the first
// character of the include name.
const size_t IncludeDirectiveLength = sizeof(IncludeDirective) - 1;

// State for one expansion; the two references point at the caller's strings, which must outlive
// it.
struct Expansion {
    const std::string& stagePath;
    const std::string& includeDirectory;
    std::vector<std::string> chain;            // include paths being expanded, outermost first
    int includes = 0;                          // directives expanded so far
    std::map<std::string, std::string> files;  // include texts read so far, by path
};

// Expands text (already read) into out. Each included file is expanded before
// it is inserted, so its own directives are resolved at any depth, while the
// chain of open includes catches a file that includes itself, directly or not.
// Text following a directive's ">" on its line stays in place.
bool expand(Expansion& state, const std::string& text, std::string& out) {
    Logger& log = Logger::instance();
    size_t position = 0;
    for (;;) {
        // The directive must match exactly, with one space before '<'; any other spelling is
        // copied through as plain text.
        const size_t directive = text.find(IncludeDirective, position);
        if (directive == std::string::npos) break;
        out.append(text, position, directive - position);
        const size_t nameStart = directive + IncludeDirectiveLength;
        const size_t close = text.find('>', nameStart);
        if (close == std::string::npos) {
            log.writeFormatted("%s : Unterminated shader include directive (no '>')",
                               state.stagePath.c_str());
            return false;
        }
        // The name is appended to includeDirectory with no separator inserted: with directory
        // "shaders/" and "#include <common.glsl>" the path is "shaders/common.glsl".
        const std::string includePath = state.includeDirectory + text.substr(nameStart, close - nameStart);
        for (const std::string& open : state.chain) {
            if (open == includePath) {
                log.writeFormatted("%s : Shader include cycle at '%s' ", state.stagePath.c_str(),
                                   includePath.c_str());
                return false;
            }
        }
        // chain holds only includes, not the stage file, so when a stage includes A and A includes
        // B, the size is 1 while B is checked.
        if (static_cast<int>(state.chain.size()) >= ShaderLoader::MaxIncludeDepth) {
            log.writeFormatted("%s : Shader includes nested deeper than %d at '%s' ", state.stagePath.c_str(),
                               ShaderLoader::MaxIncludeDepth, includePath.c_str());
            return false;
        }
        if (++state.includes > ShaderLoader::MaxIncludeCount) {
            log.writeFormatted("%s : More than %d shader includes at '%s' ", state.stagePath.c_str(),
                               ShaderLoader::MaxIncludeCount, includePath.c_str());
            return false;
        }
        // Each path is read from disk at most once per expansion; a file included several times
        // reuses the cached text.
        auto cached = state.files.find(includePath);
        if (cached == state.files.end())
            cached = state.files.emplace(includePath, ShaderLoader::readTextFile(includePath)).first;
        const std::string& included = cached->second;
        // readTextFile returns empty both for a missing file and for an empty one, so an empty
        // include is rejected too.
        if (included.empty()) {
            log.writeFormatted("%s : Unable to open shader include '%s' ", state.stagePath.c_str(),
                               includePath.c_str());
            return false;
        }
        // Pushed before recursing and popped after, so the chain always mirrors the current
        // nesting and a later sibling include of the same file is not taken for a cycle.
        state.chain.push_back(includePath);
        const bool ok = expand(state, included, out);
        state.chain.pop_back();
        if (!ok) return false;
        // Checked after each include is spliced in, since that is where out can grow past the
        // limit.
        if (out.size() > ShaderLoader::MaxSourceBytes) {
            log.writeFormatted("%s : Expanded shader source exceeds %zu bytes", state.stagePath.c_str(),
                               ShaderLoader::MaxSourceBytes);
            return false;
        }
        // Resume after '>', leaving whatever follows on that line in place.
        position = close + 1;
    }
    out.append(text, position, std::string::npos);
    return true;
}

}  // namespace

std::string ShaderLoader::readTextFile(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char chunk[16384];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, got);
        // Stops at most one chunk past the limit; the caller then sees a size above MaxSourceBytes
        // and rejects the file instead of using a cut-off copy.
        if (text.size() > MaxSourceBytes) break;
    }
    std::fclose(file);
    // Text-mode reading: a CR directly before a LF is dropped.
    size_t write = 0;
    // In-place compaction, since write never passes read: "a\r\nb\r" becomes "a\nb\r", and a lone
    // CR is kept.
    for (size_t read = 0; read < text.size(); ++read) {
        if (text[read] == '\r' && read + 1 < text.size() && text[read + 1] == '\n') continue;
        text[write++] = text[read];
    }
    text.resize(write);
    return text;
}

bool ShaderLoader::expandIncludes(const std::string& path, const std::string& text,
                                  std::string& expanded) const {
    return guardAllocations("ShaderLoader::expandIncludes", false, [&] {
        // A fresh state per call, so the include count, chain and cache start empty for each
        // stage.
        Expansion state{path, includeDirectory_, {}, 0, {}};
        expanded.clear();
        return expand(state, text, expanded);
    });
}

Ref<Shader> ShaderLoader::load(const std::string& path, ShaderStage stage) {
    return guardAllocations("ShaderLoader::load", Ref<Shader>(), [&]() -> Ref<Shader> {
        const std::string text = readTextFile(path);
        // An unopenable file and an empty file both end up here.
        if (text.empty()) {
            Logger::instance().writeFormatted("Unable to open shader '%s' ", path.c_str());
            return Ref<Shader>();
        }
        if (text.size() > MaxSourceBytes) {
            Logger::instance().writeFormatted("%s : Shader source exceeds %zu bytes", path.c_str(),
                                              MaxSourceBytes);
            return Ref<Shader>();
        }
        std::string expanded;
        if (!expandIncludes(path, text, expanded)) return Ref<Shader>();
        // Built only after expansion succeeds, so a failed include never yields a half-made
        // shader.
        Ref<Shader> shader(new Shader(stage, path));
        shader->setSource(expanded);
        shader->setUnexpandedSource(text);
        return shader;
    });
}

}  // namespace ember
