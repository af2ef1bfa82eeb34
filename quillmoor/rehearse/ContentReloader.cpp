/*
 * Keeps a map from each data file to the timeline parts that opened it, and uses it to push edited
 * files into the running demo. readManifest() fills the program, image and mesh lists.
 * fileOpened() records, in readers_, the file under the part being set up, or under "" (the
 * manifest) while starting up. fileChanged() sends a path to the matching handler: shader relink,
 * parameter reload, part rebuild, image upload or mesh re-registration. Changes that need parts
 * rebuilt only mark them in stale_. rebuildStale(), called with the current beat, rebuilds them
 * once they are on screen.
 */
#include "rehearse/ContentReloader.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "DemoApplication.h"
#include "Timeline.h"
#include "core/Logger.h"
#include "loaders/JPEGLoader.h"
#include "loaders/Mesh.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/ShaderLoader.h"
#include "loaders/XmlFile.h"
#include "loaders/gzstream.h"
#include "rend/DeviceError.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Texture2D.h"

namespace qm {

namespace {

// Source tag that checkGLError is given alongside the function name and line.
const char* const kSource = "quillmoor/rehearse/ContentReloader";

// Paths from the manifest and from the loaders are compared only in this form, so
// "data/textures/./a.png" and "data/textures//a.png" both become "data/textures/a.png" and meet
// the same map key.
std::string normal(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A compiler's message on one line, for the log.
std::string oneLine(const std::string& text) {
    // Each newline becomes " | " unless the text so far is empty or already ends in a space, so
    // blank lines add no extra separator; '\r' is dropped. "a:3: error\nfoo\n" gives "a:3: error |
    // foo | ", and the trailing loop trims it to "a:3: error | foo".
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += " | ";
            continue;
        }
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '|')) line.pop_back();
    return line;
}

// Returns the first entry with that name; the pointer points into the timeline's vector, so it is
// only used before parts are registered again.
const ember::PartEntry* findEntry(const std::string& name, size_t* index = nullptr) {
    const std::vector<ember::PartEntry>& entries = ember::timelineEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != name) continue;
        if (index) *index = i;
        return &entries[i];
    }
    return nullptr;
}

}  // namespace

ContentReloader::ContentReloader(ember::DemoApplication& demo) : demo_(demo) {}

ContentReloader::~ContentReloader() {
    // Uninstalls only when this reloader is still the installed observer, so one installed later
    // is left in place.
    if (ember::FileObserver::installed() == this) ember::FileObserver::install(nullptr);
}

// The lists are cleared first, so a manifest that does not read leaves no programs, images or
// meshes known. A missing <demo> element also returns false, but without a log line.
bool ContentReloader::readManifest(const std::string& path) {
    programs_.clear();
    images_.clear();
    meshes_.clear();
    TiXmlDocument document;
    if (!ember::XmlFile::load(path, document)) {
        ember::Logger::instance().writeFormatted("ContentReloader: %s does not read; no program is reloaded",
                                                 path.c_str());
        return false;
    }
    TiXmlElement* demo = document.FirstChildElement("demo");
    if (!demo) return false;
    if (TiXmlElement* shaders = demo->FirstChildElement("shaders")) {
        for (TiXmlElement* e = shaders->FirstChildElement("program"); e; e = e->NextSiblingElement("program"))
            if (const char* name = e->Attribute("name")) programs_.push_back(name);
    }
    if (TiXmlElement* textures = demo->FirstChildElement("textures")) {
        for (TiXmlElement* e = textures->FirstChildElement("image"); e; e = e->NextSiblingElement("image")) {
            const char* name = e->Attribute("name");
            const char* file = e->Attribute("file");
            if (!name || !file) continue;
            const char* premult = e->Attribute("premult");
            // The key is the normalised path the loaders will report, so file="sky.png" becomes
            // "data/textures/sky.png". Premultiplication is on only for the exact value "yes".
            images_[normal(std::string("data/textures/") + file)] =
                Image{name, premult && std::strcmp(premult, "yes") == 0};
        }
    }
    if (TiXmlElement* models = demo->FirstChildElement("models")) {
        for (TiXmlElement* e = models->FirstChildElement("mesh"); e; e = e->NextSiblingElement("mesh")) {
            const char* name = e->Attribute("name");
            const char* file = e->Attribute("file");
            // Entries lacking a name or a file are skipped, as for images.
            if (name && file) meshes_[normal(std::string("data/models/") + file)] = name;
        }
    }
    return true;
}

void ContentReloader::fileOpened(const std::string& path) {
    // A part being rebuilt takes precedence over the part the demo is initiating.
    const std::string& part = rebuilding_.empty() ? ember::initiatingPart() : rebuilding_;
    // Outside any part's set-up, a read counts as the manifest's only while starting up; later
    // ones are not recorded.
    if (part.empty() && !startingUp_) return;
    readers_[normal(path)].insert(part);
}

void ContentReloader::report(const std::string& path, const std::string& what) {
    lastLine_ = path + ": " + what;
    ember::Logger::instance().writeLine("Reload " + lastLine_);
}

bool ContentReloader::fileChanged(const std::string& changed) {
    const std::string path = normal(changed);
    // Any file under data/shaders/ relinks the manifest's programs, whether or not a part read it,
    // since includes reach many programs.
    if (startsWith(path, "data/shaders/")) {
        std::string summary;
        const bool rebuild = reloadPrograms(false, &summary);
        report(path, summary);
        return rebuild;
    }
    if (path == "data/demo.xml") {
        report(path, "the manifest is read at start only; restart to take it in");
        return false;
    }

    // Readers split into named parts and the "" manifest marker; the marker only matters when no
    // part read the file.
    auto readers = readers_.find(path);
    std::vector<std::string> parts;
    bool manifest = false;
    if (readers != readers_.end()) {
        for (const std::string& part : readers->second) {
            if (part.empty())
                manifest = true;
            else
                parts.push_back(part);
        }
    }

    std::string what;
    bool changedParts = false;
    // The branch order decides overlaps: a file read by parts is rebuilt or reloaded even if it is
    // also a manifest image or mesh.
    if (endsWith(path, ".dat") && !parts.empty()) {
        for (const std::string& part : parts) {
            std::string line;
            // The call comes before || so every part is reloaded even after one has already
            // returned true.
            changedParts = reloadParameters(part, path, &line) || changedParts;
            what += (what.empty() ? "" : "; ") + line;
        }
    } else if (!parts.empty()) {
        for (const std::string& part : parts) {
            std::string line;
            changedParts = rebuildPart(part, &line) || changedParts;
            what += (what.empty() ? "" : "; ") + line;
        }
    } else if (auto image = images_.find(path); image != images_.end()) {
        reloadImage(path, image->second, &what);
    } else if (auto mesh = meshes_.find(path); mesh != meshes_.end()) {
        reloadMesh(path, mesh->second, &what);
    } else if (manifest) {
        what = "read at start only; restart to take it in";
    } else {
        what = "not read by the demo; nothing to do";
    }
    report(path, what);
    return changedParts;
}

bool ContentReloader::reloadPrograms(bool force, std::string* summary) {
    // Each running stage is loaded afresh by its own name and stage. Its source is compared with
    // the running one, and the program is relinked only when one differs or force is set. Programs
    // named in the manifest but absent from the registry are skipped.
    ember::Ref<ember::ShaderLoader> loader(new ember::ShaderLoader("data/shaders/"));
    std::vector<std::string> relinked, failed, fixed;
    bool rebuild = false;
    for (const std::string& name : programs_) {
        ember::Ref<ember::Program> program = ember::programRegistry().get(name);
        if (!program) continue;
        // One slot per ShaderStage value 0 to 5; slots for stages the program lacks stay null in
        // stages when passed to relink.
        ember::Ref<ember::Shader> fresh[6];
        ember::Shader* stages[6] = {};
        bool differs = force, loaded = true;
        std::string loadError;
        for (int32_t i = 0; i < 6; ++i) {
            ember::Shader* running = program->shader(static_cast<ember::ShaderStage>(i));
            if (!running) continue;
            fresh[i] = loader->load(running->name(), running->stage());
            if (!fresh[i]) {
                loaded = false;
                loadError = running->name() + ": the file or one of its includes does not read (see log.txt)";
                // A single unreadable stage abandons the whole program, which keeps running with
                // its old stages.
                break;
            }
            stages[i] = fresh[i].get();
            differs = differs || fresh[i]->source() != running->source();
        }
        if (!loaded) {
            shaderErrors_[name] = loadError;
            failed.push_back(name);
            continue;
        }
        if (!differs) {
            // Back to the sources that run: nothing to build, nothing wrong any more.
            if (shaderErrors_.erase(name)) fixed.push_back(name);
            continue;
        }
        std::string log;
        bool layoutKept = true;
        // layoutKept false means uniform locations moved, so objects set up against the old layout
        // need rebuilding; every part is then marked stale.
        if (program->relink(stages, &log, &layoutKept)) {
            shaderErrors_.erase(name);
            relinked.push_back(name);
            if (!layoutKept) rebuild = true;
        } else {
            shaderErrors_[name] = log;
            failed.push_back(name + " (" + oneLine(log) + ")");
        }
    }
    if (rebuild) markAllStale();

    std::string text;
    // Appends one group per non-empty list, e.g. relinked {"sky","sea"} then failed {"c (log)"}
    // gives "relinked sky, sea; failed, the running program stays: c (log)".
    auto list = [&text](const char* what, const std::vector<std::string>& names) {
        if (names.empty()) return;
        if (!text.empty()) text += "; ";
        text += what;
        for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : " ") + names[i];
    };
    list("relinked", relinked);
    list("failed, the running program stays:", failed);
    list("back to the running source:", fixed);
    if (rebuild) text += "; uniforms moved, so the parts are rebuilt as they come on screen";
    // Reached when every program matched its running sources and none was fixed or failed.
    if (text.empty()) text = "no program's source changed";
    *summary = text;
    return false;
}

bool ContentReloader::reloadParameters(const std::string& part, const std::string& path, std::string* what) {
    const ember::PartEntry* entry = findEntry(part);
    if (!entry || !entry->part) {
        *what = part + " is not on the timeline";
        return false;
    }
    // What the part holds now, to go back to when the new file does not read.
    std::stringstream previous;
    // The part's current state is written out first, so it can be restored if the new file fails
    // to load.
    const bool saved = entry->part->save(previous);
    ember::gzifstream in(path.c_str());
    // A load that fails part-way may have changed the part, hence the restore below rather than
    // just keeping it.
    if (!in.fail() && entry->part->load(in)) {
        *what = part + "'s parameters read again";
        return true;
    }
    if (saved) {
        previous.seekg(0);
        entry->part->load(previous);
    }
    *what = part + "'s parameters do not read (see log.txt); " +
            (saved ? "the previous ones stay" : "the part could not keep its previous ones");
    // True after a restore too, since the part's state was rewritten either way; false only when
    // there was nothing saved to restore.
    return saved;
}

bool ContentReloader::rebuildPart(const std::string& part, std::string* what) {
    size_t index = 0;
    // The index of the running instance is needed for the swap below.
    if (!findEntry(part, &index)) {
        *what = part + " is not on the timeline";
        return false;
    }
    const size_t count = ember::timelineEntries().size();
    // A fresh instance of the part: the demo registers its whole list again,
    // and all but the one wanted go again, never initiated.
    if (!demo_.registerParts()) {
        // registerParts may have appended entries before failing; truncating to count drops them.
        ember::truncateParts(count);
        *what = part + " could not be made again; the running one stays";
        return false;
    }
    // The fresh list is appended after the existing count entries, so the search starts there.
    size_t freshIndex = count;
    while (freshIndex < ember::timelineEntries().size() && ember::timelineEntries()[freshIndex].name != part)
        ++freshIndex;
    if (freshIndex >= ember::timelineEntries().size()) {
        ember::truncateParts(count);
        *what = part + " is not in the demo's part list; the running one stays";
        return false;
    }
    ember::Ref<ember::Part> fresh = ember::timelineEntries()[freshIndex].part;

    // What the fresh instance reads replaces what the running one read.
    std::map<std::string, std::set<std::string>> before = readers_;
    // Clearing this part's claims lets the fresh set-up record exactly what it reads now, via
    // fileOpened.
    for (auto& [path, parts] : readers_) parts.erase(part);
    rebuilding_ = part;
    // With rebuilding_ set, fileOpened attributes the fresh instance's reads to this part.
    const bool initiated = fresh->initiate();
    rebuilding_.clear();
    if (!initiated) {
        readers_ = before;
        ember::truncateParts(count);  // terminates the fresh instance
        *what = part + " does not build with it (see log.txt); the running one stays";
        return false;
    }
    // Swap and trim: with 5 entries and the part at 2, registering adds 5..9 with the fresh one at
    // 7. Putting fresh at 2 and old at 7 lets truncating to 5 drop 5..9, old included.
    ember::Ref<ember::Part> old = ember::replacePart(index, fresh.get());
    // The old instance leaves with the extra entries.
    ember::replacePart(freshIndex, old.get());
    ember::truncateParts(count);
    stale_.erase(part);
    *what = part + " rebuilt";
    return true;
}

bool ContentReloader::reloadImage(const std::string& path, const Image& image, std::string* what) {
    ember::Ref<ember::Texture> texture = ember::textureRegistry().get(image.name);
    // Only a 2D texture can take the new pixels in place; other types need a restart.
    ember::Texture2D* target = texture && texture->type() == ember::TextureType::Texture2D
                                   ? static_cast<ember::Texture2D*>(texture.get())
                                   : nullptr;
    if (!target) {
        *what = "texture " + image.name + " is no 2D image here; restart to take it in";
        return false;
    }
    ember::Ref<ember::PNGLoader> png(new ember::PNGLoader());
    ember::Ref<ember::JPEGLoader> jpeg(new ember::JPEGLoader());
    // The PNG loader is asked first; a path neither loader accepts leaves loader null and reports
    // the file as not readable.
    ember::ImageLoader* loader = png->canLoad(path)    ? static_cast<ember::ImageLoader*>(png.get())
                                 : jpeg->canLoad(path) ? static_cast<ember::ImageLoader*>(jpeg.get())
                                                       : nullptr;
    ember::DecodedImage decoded;
    // Premultiplication is set on the PNG loader only; JPEG decoding is not given the setting.
    png->setPremultiply(image.premultiply);
    if (!loader || !loader->readImage(path, decoded)) {
        *what = "does not read (see log.txt); texture " + image.name + " stays";
        return false;
    }
    // The texture keeps its storage, so the decoded image must match its width, height and format
    // exactly.
    if (decoded.width != target->width() || decoded.height != target->height() ||
        decoded.format != target->format()) {
        *what = "size or channels differ from texture " + image.name + ", which stays; restart to take it in";
        return false;
    }
    GLint alignment = 4;
    // The current alignment is saved so it can be put back afterwards.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    ember::checkGLError(__LINE__, "ContentReloader::reloadImage", kSource);
    // Rows are taken as tightly packed: a 5-pixel RGB row is 15 bytes, which alignment 4 would
    // read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ember::checkGLError(__LINE__, "ContentReloader::reloadImage", kSource);
    target->bind();
    target->uploadData(decoded.pixels);
    target->unbind();
    // Mipmaps are regenerated because only level 0 was replaced.
    target->generateMipMaps();
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    ember::checkGLError(__LINE__, "ContentReloader::reloadImage", kSource);
    *what = "texture " + image.name + " uploaded again";
    return false;
}

bool ContentReloader::reloadMesh(const std::string& path, const std::string& name, std::string* what) {
    ember::Ref<ember::RAWMeshLoader> loader(new ember::RAWMeshLoader());
    ember::Ref<ember::Mesh> mesh = loader->loadMesh(path);
    if (!mesh) {
        *what = "does not read (see log.txt); mesh " + name + " stays";
        return false;
    }
    // Removal comes first so add() registers the new mesh under the same name.
    ember::meshRegistry().remove(name);
    ember::meshRegistry().add(name, mesh);
    // Parts that took the old mesh during set-up keep it until rebuilt, so all are marked stale;
    // false because nothing has been rebuilt yet.
    markAllStale();
    *what = "mesh " + name + " registered again; the parts are rebuilt as they come on screen";
    return false;
}

void ContentReloader::markAllStale() {
    // Marks every part on the timeline, including ones not currently on screen.
    for (const ember::PartEntry& entry : ember::timelineEntries()) stale_.insert(entry.name);
}

bool ContentReloader::rebuildStale(float beat) {
    // Returns at once when nothing is marked, so calling this every frame stays cheap.
    if (stale_.empty()) return false;
    bool rebuilt = false;
    std::vector<std::string> due;
    // Due names are gathered first, because rebuildPart registers and truncates timeline entries,
    // which would disturb this loop. A part is due when begin <= beat < end, so beat 32 is past an
    // entry ending at 32.
    for (const ember::PartEntry& entry : ember::timelineEntries())
        if (stale_.count(entry.name) && beat >= entry.begin && beat < entry.end) due.push_back(entry.name);
    for (const std::string& part : due) {
        std::string what;
        const bool done = rebuildPart(part, &what);
        // The mark is dropped even when the rebuild failed, so a broken part is not retried every
        // frame.
        stale_.erase(part);
        report(part, what);
        rebuilt = done || rebuilt;
    }
    return rebuilt;
}

bool ContentReloader::reloadAll(float beat) {
    std::string summary;
    // Forced, so every program is relinked even if its sources are unchanged.
    reloadPrograms(true, &summary);
    report("data/shaders", summary);
    bool changed = false;
    // Only .dat files attributed to a named part are reloaded; manifest reads ("") are skipped.
    for (const auto& [path, parts] : readers_) {
        if (!endsWith(path, ".dat")) continue;
        for (const std::string& part : parts) {
            if (part.empty()) continue;
            std::string what;
            changed = reloadParameters(part, path, &what) || changed;
            report(path, what);
        }
    }
    // Every part on screen at beat is marked, so rebuildStale rebuilds all of them.
    for (const ember::PartEntry& entry : ember::timelineEntries())
        if (beat >= entry.begin && beat < entry.end) stale_.insert(entry.name);
    return rebuildStale(beat) || changed;
}

}  // namespace qm
