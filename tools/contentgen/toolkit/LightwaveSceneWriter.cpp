/*
 * Builds a LightWave scene as text from an ordered list of items and writes it to disk. Callers
 * append items with the add methods, then use the returned indices to edit fields through item()
 * and to set parent links. text() first runs valid(), which rejects anything the loader would
 * misread. It then gives each item an id in its kind's id space and emits the header and, in
 * insertion order, each item's channels as envelopes, parenting, pivot, dissolve and light
 * settings. Key times go from beats to seconds through secondsForBeat, so the loader's float
 * conversion returns the authored beat.
 */
#include "LightwaveSceneWriter.h"

#include <cmath>
#include <cstdio>

#include "FileWriter.h"

namespace qmgen {

using ember::Envelope;
using ember::Ref;

namespace {

// What the loader searches every line for; a name holding one of them would
// turn its line into another rule.
const char* const kKeywords[] = {
    "AddNullObject",     "AddBone",        "BoneName",     "BoneRest",       "BoneStrength",
    "BoneWeightMapName", "AddLight",       "LightName",    "ShadowType",     "LightColor",
    "LightIntensity",    "LightType",      "LightFalloff", "LightRange",     "LightCone",
    "LightEdge",         "LightProjImage", "AddCamera",    "ObjectDissolve", "LoadObjectLayer",
    "NumChannels",       "Channel",        "TargetItem",   "ParentItem",     "PivotPosition"};

// Accepts only nonempty names made of ASCII letters, digits, '_', '-' and '.', with no keyword as
// a substring; on failure it sets why and returns false. Example: "AddLightBox" passes the
// character test but fails on the keyword "AddLight".
bool validName(const std::string& name, std::string& why) {
    if (name.empty()) {
        why = "empty name";
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) {
            why = "name \"" + name + "\" holds a character other than letters, digits, '_', '-', '.'";
            return false;
        }
    }
    for (const char* k : kKeywords)
        if (name.find(k) != std::string::npos) {
            why = "name \"" + name + "\" holds the format's keyword " + k;
            return false;
        }
    return true;
}

// Shortest text that reads back as the same float.
std::string number(float v) {
    char buffer[32];
    // Tries 6 to 9 significant digits and stops at the first text that parses back to v. Nine
    // digits always round-trip a float, so the buffer ends faithful even when no break fires.
    // Example: 0.1f prints "0.1" at precision 6.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, double(v));
        if (std::strtof(buffer, nullptr) == v) break;
    }
    return buffer;
}

// Eight upper-case hex digits, zero-padded; for example the id 0x20000001 becomes "20000001".
std::string hexId(uint32_t id) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", id);
    return buffer;
}

// Appends one channel: an opening line, then the key count, then one Key line per key (value, time
// in seconds at tempo, shape, tension, continuity, bias, four params), then the pre and post
// behaviours.
void envelope(std::string& out, const Envelope& e, float tempo) {
    out += "{ Envelope\n  " + std::to_string(e.keyCount()) + "\n";
    for (const Envelope::Key* k = e.firstKey(); k; k = k->next) {
        out += "  Key " + number(k->value) + " " +
               number(LightwaveSceneWriter::secondsForBeat(k->time, tempo)) + " " + std::to_string(k->shape) +
               " " + number(k->tension) + " " + number(k->continuity) + " " + number(k->bias) + " " +
               number(k->param[0]) + " " + number(k->param[1]) + " " + number(k->param[2]) + " " +
               number(k->param[3]) + "\n";
    }
    out += "  Behaviors " + std::to_string(e.preBehavior) + " " + std::to_string(e.postBehavior) + "\n}\n";
}

}  // namespace

LightwaveSceneWriter::LightwaveSceneWriter(float tempo) : tempo_(tempo) {}

// Each add method appends one item of its kind and returns its index. Items are only ever
// appended, so earlier indices stay valid and can serve as parent values.
int32_t LightwaveSceneWriter::addCamera(const std::string& name) {
    LightwaveItem item;
    item.kind = LightwaveItem::Camera;
    item.name = name;
    items_.push_back(item);
    return itemCount() - 1;
}

int32_t LightwaveSceneWriter::addLight(const std::string& name, int32_t lightType) {
    LightwaveItem item;
    item.kind = LightwaveItem::Light;
    item.name = name;
    item.lightType = lightType;
    items_.push_back(item);
    return itemCount() - 1;
}

int32_t LightwaveSceneWriter::addObjectLayer(const std::string& fileName, int32_t layer) {
    LightwaveItem item;
    item.kind = LightwaveItem::ObjectLayer;
    item.name = fileName;
    item.layer = layer;
    items_.push_back(item);
    return itemCount() - 1;
}

int32_t LightwaveSceneWriter::addNull(const std::string& name) {
    LightwaveItem item;
    item.kind = LightwaveItem::Null;
    item.name = name;
    items_.push_back(item);
    return itemCount() - 1;
}

// Only value and shape are set; the key's other fields keep Envelope::Key's defaults.
Ref<Envelope> LightwaveSceneWriter::constant(float value) {
    Ref<Envelope> e(new Envelope());
    Envelope::Key k;
    k.value = value;
    k.shape = Envelope::Linear;
    e->addKey(k);
    return e;
}

void LightwaveSceneWriter::place(int32_t index, const ember::Vec3& position, const ember::Vec3& hpb) {
    LightwaveItem& it = item(index);
    const float values[6] = {position.x, position.y, position.z, hpb.x, hpb.y, hpb.z};
    // Sets channels 0-5 only; scale channels 6-8 keep whatever they held, and unset ones are later
    // written as the constant 1.
    for (int c = 0; c < 6; ++c) it.channels[c] = constant(values[c]);
}

float LightwaveSceneWriter::secondsForBeat(float beat, float tempo) {
    // The loader's conversion, in float, as it runs there.
    const float perSecond = tempo * 0.016666668f;
    // Starts from the double-precision quotient rounded to float. Unless that is already exact, it
    // tests the 17 floats from 8 ulps below to 8 ulps above and keeps the one with the smallest
    // error; on ties the earlier one stays. Example: at 120 BPM perSecond is 2.0f, and beat 4
    // gives 2.0 s with zero error and no search.
    float best = static_cast<float>(double(beat) / double(perSecond));
    float bestError = std::fabs(best * perSecond - beat);
    float s = best;
    // The product moves by about perSecond ulps per step of s: a few steps
    // either way reach every product near beat.
    for (int i = 0; i < 8 && bestError > 0.0f; ++i) s = std::nextafter(s, -INFINITY);
    for (int i = 0; i < 17 && bestError > 0.0f; ++i, s = std::nextafter(s, INFINITY)) {
        const float error = std::fabs(s * perSecond - beat);
        if (error < bestError) {
            best = s;
            bestError = error;
        }
    }
    return best;
}

// Multiplies in float the same way the loader does, so the result is the beat the loader will
// store.
float LightwaveSceneWriter::loadedBeat(float beat, float tempo) {
    return secondsForBeat(beat, tempo) * (tempo * 0.016666668f);
}

// Checks items in index order and stops at the first fault, with "item N: " prefixed to why.
bool LightwaveSceneWriter::valid(std::string& why) const {
    for (int32_t i = 0; i < itemCount(); ++i) {
        const LightwaveItem& it = items_[static_cast<size_t>(i)];
        const std::string where = "item " + std::to_string(i) + ": ";
        if (!validName(it.name, why)) {
            why = where + why;
            return false;
        }
        // -1 means top level; any other value must index a different existing item, which also
        // keeps the chain walk below in range.
        if (it.parent != -1 && (it.parent < 0 || it.parent >= itemCount() || it.parent == i)) {
            why = where + "parent " + std::to_string(it.parent) + " is not another item";
            return false;
        }
        if (it.kind == LightwaveItem::ObjectLayer && it.layer < 1) {
            why = where + "object layer " + std::to_string(it.layer) + " (1 or more expected)";
            return false;
        }
        if (it.kind == LightwaveItem::Light) {
            const int32_t t = it.lightType;
            if (t != Distant && t != Point && t != Spot && t != Linear && t != Projective &&
                t != FixedProjective) {
                why = where + "light type " + std::to_string(t) + " is never built";
                return false;
            }
            // When the image name holds '/', '.' or '"', the validName call is skipped; otherwise
            // any message it sets is replaced by this one.
            if (!it.projImage.empty() &&
                (it.projImage.find_first_of("/.\"") != std::string::npos || !validName(it.projImage, why))) {
                why = where + "projected image name \"" + it.projImage + "\" (no '/', '.' or keyword)";
                return false;
            }
        }
        const Ref<Envelope>* all[] = {&it.channels[0], &it.channels[1], &it.channels[2],      &it.channels[3],
                                      &it.channels[4], &it.channels[5], &it.channels[6],      &it.channels[7],
                                      &it.channels[8], &it.dissolve,    &it.intensityEnvelope};
        // A null Ref means the channel is unset and will get a default constant; only a set
        // envelope with no keys is refused.
        for (const Ref<Envelope>* e : all)
            if (*e && (*e)->keyCount() == 0) {
                why = where + "an envelope without keys";
                return false;
            }
    }
    // A parent chain that loops is refused by the loader.
    for (int32_t i = 0; i < itemCount(); ++i) {
        // Walks up from each item. A loop-free chain reaches -1 within itemCount steps, so one
        // more step proves a revisit. This costs up to itemCount squared steps.
        int32_t at = i;
        for (int32_t steps = 0; at != -1; ++steps) {
            if (steps > itemCount()) {
                why = "item " + std::to_string(i) + ": its parent chain loops";
                return false;
            }
            at = items_[static_cast<size_t>(at)].parent;
        }
    }
    return true;
}

std::string LightwaveSceneWriter::text() const {
    std::string why;
    // Empty text is the failure signal that write() checks.
    if (!valid(why)) {
        std::fprintf(stderr, "LightwaveSceneWriter: %s\n", why.c_str());
        return {};
    }
    // LightWave's id spaces: objects (and nulls) 1..., lights 2..., cameras 3...
    std::vector<uint32_t> ids(items_.size());
    uint32_t counts[3] = {0, 0, 0};
    // Each kind counts from 0 in its own space, with the space index plus one in the top four
    // bits. Example: camera, light, null, light get 30000000, 20000000, 10000000, 20000001.
    for (size_t i = 0; i < items_.size(); ++i) {
        const int32_t k = items_[i].kind;
        const int space = k == LightwaveItem::Light ? 1 : (k == LightwaveItem::Camera ? 2 : 0);
        ids[i] = (uint32_t(space + 1) << 28) | counts[space]++;
    }
    std::string out = "LWSC\n5\n\nFirstFrame 0\nFramesPerSecond 30\n\n";
    for (size_t i = 0; i < items_.size(); ++i) {
        const LightwaveItem& it = items_[i];
        // Cameras are written with position and rotation only; every other kind gets all nine
        // channels.
        const int channelCount = it.kind == LightwaveItem::Camera ? 6 : 9;
        switch (it.kind) {
            case LightwaveItem::Camera:
                out += "AddCamera " + hexId(ids[i]) + "\nCameraName " + it.name + "\n";
                break;
            case LightwaveItem::Light:
                out += "AddLight " + hexId(ids[i]) + "\nLightName " + it.name + "\n";
                break;
            case LightwaveItem::ObjectLayer:
                out += "LoadObjectLayer " + std::to_string(it.layer) + " " + hexId(ids[i]) + " objects/" +
                       it.name + "\n";
                break;
            default:
                out += "AddNullObject " + hexId(ids[i]) + " " + it.name + "\n";
                break;
        }
        out += "NumChannels " + std::to_string(channelCount) + "\n";
        for (int c = 0; c < channelCount; ++c) {
            out += "Channel " + std::to_string(c) + "\n";
            // An unset channel gets a one-key constant at the rest value: 0 for position and
            // rotation, 1 for scale channels 6-8.
            const Ref<Envelope> e = it.channels[c] ? it.channels[c] : constant(c >= 6 ? 1.0f : 0.0f);
            envelope(out, *e, tempo_);
        }
        // The parent is written by its id, not its index, so the index goes through ids.
        if (it.parent != -1) out += "ParentItem " + hexId(ids[static_cast<size_t>(it.parent)]) + "\n";
        // Pivot and dissolve are written only for object layers and nulls; other kinds' values for
        // these fields are ignored.
        if (it.kind == LightwaveItem::ObjectLayer || it.kind == LightwaveItem::Null) {
            out += "PivotPosition " + number(it.pivot.x) + " " + number(it.pivot.y) + " " +
                   number(it.pivot.z) + "\n";
            if (it.dissolve) {
                out += "ObjectDissolve (envelope)\n";
                envelope(out, *it.dissolve, tempo_);
            }
        }
        if (it.kind == LightwaveItem::Light) {
            out += "LightColor " + number(it.color.x) + " " + number(it.color.y) + " " + number(it.color.z) +
                   "\n";
            if (it.intensityEnvelope) {
                out += "LightIntensity (envelope)\n";
                envelope(out, *it.intensityEnvelope, tempo_);
            } else {
                out += "LightIntensity " + number(it.intensity) + "\n";
            }
            out += "LightType " + std::to_string(it.lightType) + "\n";
            out += "LightFalloffType " + std::to_string(it.falloffType) + "\n";
            out += "LightRange " + number(it.range) + "\n";
            out += "LightConeAngle " + number(it.coneDegrees) + "\n";
            out += "LightEdgeAngle " + number(it.edgeDegrees) + "\n";
            out += "ShadowType " + std::to_string(it.shadowType) + "\n";
            // The path is built as images/ + name + .png, which is why valid() forbids '/' and '.'
            // in projImage.
            if (!it.projImage.empty()) out += "LightProjImage\n{\n  \"images/" + it.projImage + ".png\"\n}\n";
        }
        out += "\n";
    }
    return out;
}

// The text is built and validated before any file is touched, so an invalid scene leaves the path
// unwritten. The ".lwz" suffix test passed to FileWriter selects the encoding.
bool LightwaveSceneWriter::write(const std::string& path) const {
    const std::string body = text();
    if (body.empty()) {
        std::fprintf(stderr, "LightwaveSceneWriter: %s not written\n", path.c_str());
        return false;
    }
    return FileWriter::write(path, body, FileWriter::bySuffix(path, ".lwz"));
}

}  // namespace qmgen
