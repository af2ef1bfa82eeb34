/*
 * Reads a text scene through a zlib stream into a flat list of scene items and turns those items
 * into engine nodes. open drives a Reader, which reads the file line by line and applies the first
 * keyword rule that matches each line; Fields scans the numbers on a line with range checks, and
 * envelope and projected-image blocks are read as nested runs of lines. After reading, open links
 * items to their parents by hex id and rejects parent cycles, clearing everything on any failure.
 * createCameras, createLights and createObjects must follow a successful open: they walk the items
 * and build cameras, lights and object nodes whose controllers are driven by the envelopes.
 */
#include "LightwaveSceneLoader.h"

#include <zlib.h>

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "loaders/Mesh.h"
#include "loaders/gzstream.h"
#include "rend/Registry.h"
#include "rend/Texture.h"
#include "rend/Texture2D.h"
#include "scene/Camera.h"
#include "scene/CameraController.h"
#include "scene/DirectionalLight.h"
#include "scene/Group.h"
#include "scene/LightIntensityController.h"
#include "scene/LinearLight.h"
#include "scene/ObjectDissolveController.h"
#include "scene/PointLight.h"
#include "scene/PositionController.h"
#include "scene/PositionRotationController.h"
#include "scene/ProjectiveLight.h"
#include "scene/RotationController.h"
#include "scene/ScaleController.h"
#include "scene/SpotLight.h"
#include "scene/SubModel.h"

namespace ember {

namespace {

// Source name used in every log entry of this file.
const char* const kSource = "src/LightwaveSceneLoader";

// Seconds to minutes, as the engine has always held it.
constexpr float kPerMinute = 0.016666668f;

// The same six characters that isspace accepts in the C locale, without depending on the current
// locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Result of scanning one field.
enum class Scan { Ok, Missing, OutOfRange };

// Reads the whitespace-separated fields of one line the way the scene format
// was always scanned ("%*s %d %f ..."), but with every number checked: a field
// that is not a number stops the scan (later fields keep their values), a
// number that does not fit its type is reported as out of range.
class Fields {
public:
    // The view must outlive the Fields; pos_ only moves forward, so the fields are read once, in
    // order.
    explicit Fields(std::string_view line) : line_(line) {}

    // The "%*s": skips the first word of the line.
    Fields& skipWord() {
        std::string_view w;
        word(w);
        return *this;
    }

    // At the end of the line this returns Missing, having moved past nothing but blanks.
    Scan word(std::string_view& out) {
        skipBlanks();
        const size_t start = pos_;
        while (pos_ < line_.size() && !isBlank(line_[pos_])) ++pos_;
        if (pos_ == start) return Scan::Missing;
        out = line_.substr(start, pos_ - start);
        return Scan::Ok;
    }

    Scan word(std::string& out) {
        std::string_view w;
        const Scan s = word(w);
        if (s == Scan::Ok) out.assign(w.data(), w.size());
        return s;
    }

    // %d and %hd: optional sign, decimal digits, within [lo, hi].
    Scan integer(int64_t& out, int64_t lo, int64_t hi) {
        skipBlanks();
        size_t p = pos_;
        bool negative = false;
        // A sign is consumed only together with digits: when no digit follows, pos_ stays before
        // the sign and the result is Missing.
        if (p < line_.size() && (line_[p] == '+' || line_[p] == '-')) negative = line_[p++] == '-';
        const size_t digits = p;
        int64_t v = 0;
        bool over = false;
        while (p < line_.size() && line_[p] >= '0' && line_[p] <= '9') {
            // Once the value passes 2^40, further digits only mark overflow, so v never overflows
            // int64 while the remaining digits are still consumed; a 30-digit number is read whole
            // and reported OutOfRange.
            if (v > (int64_t(1) << 40))
                over = true;
            else
                v = v * 10 + (line_[p] - '0');
            ++p;
        }
        if (p == digits) return Scan::Missing;
        pos_ = p;
        if (negative) v = -v;
        // The range test comes after the sign is applied, so "-32768" fits i16 while "32768" does
        // not.
        if (over || v < lo || v > hi) return Scan::OutOfRange;
        out = v;
        return Scan::Ok;
    }

    Scan i32(int32_t& out) {
        int64_t v = 0;
        const Scan s = integer(v, INT32_MIN, INT32_MAX);
        if (s == Scan::Ok) out = static_cast<int32_t>(v);
        return s;
    }

    Scan i16(int32_t& out) {
        int64_t v = 0;
        const Scan s = integer(v, INT16_MIN, INT16_MAX);
        if (s == Scan::Ok) out = static_cast<int32_t>(v);
        return s;
    }

    // %X: optional sign, optional "0x", hexadecimal digits, at most 32 bits.
    Scan hex(uint32_t& out) {
        skipBlanks();
        size_t p = pos_;
        bool negative = false;
        if (p < line_.size() && (line_[p] == '+' || line_[p] == '-')) negative = line_[p++] == '-';
        // The prefix is skipped only when a hex digit follows it: "0x" alone reads as 0 and leaves
        // the "x" unread.
        if (p + 1 < line_.size() && line_[p] == '0' && (line_[p + 1] == 'x' || line_[p + 1] == 'X') &&
            p + 2 < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[p + 2])))
            p += 2;
        const size_t digits = p;
        uint64_t v = 0;
        bool over = false;
        while (p < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[p]))) {
            const char c = line_[p];
            const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            v = (v << 4) | uint64_t(d);
            // Masking to 36 bits keeps further shifts bounded; once any intermediate value passed
            // 32 bits the field is OutOfRange, though all its digits were consumed.
            if (v > 0xFFFFFFFFull) over = true;
            v &= 0xFFFFFFFFFull;
            ++p;
        }
        if (p == digits) return Scan::Missing;
        pos_ = p;
        if (over) return Scan::OutOfRange;
        // The C library's unsigned conversions negate modulo 2^32; "-1" is 0xFFFFFFFF.
        out = negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
        return Scan::Ok;
    }

    // %f: a finite decimal or exponent number that fits a float (values too
    // small for a float read as 0 or subnormal). Independent of the locale.
    Scan real(float& out) {
        skipBlanks();
        size_t p = pos_;
        // from_chars accepts no leading plus, so it is skipped here; a lone "+" still ends as
        // Missing with pos_ unmoved.
        if (p < line_.size() && line_[p] == '+') ++p;
        float v = 0.0f;
        const char* first = line_.data() + p;
        const char* last = line_.data() + line_.size();
        const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
        if (ptr == first) return Scan::Missing;
        pos_ = static_cast<size_t>(ptr - line_.data());
        if (ec == std::errc::result_out_of_range) {
            // Reported for underflow as well; only magnitudes above the float
            // range are damage, tiny ones read as what a float can hold.
            double d = 0.0;
            // Retrying as double separates underflow from overflow: "1e-50" fits a double and
            // casts to 0 as a float, while "1e50" fits a double but exceeds FLT_MAX and fails the
            // next check.
            const auto wide = std::from_chars(first, last, d, std::chars_format::general);
            if (wide.ec == std::errc::result_out_of_range) {
                const std::string_view token(first, static_cast<size_t>(ptr - first));
                const size_t e = token.find_first_of("eE");
                // When the double range is exceeded too, a negative exponent marks underflow:
                // "1e-400" reads as 0, "1e400" is OutOfRange.
                const bool tiny = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
                if (!tiny) return Scan::OutOfRange;
                d = 0.0;
            }
            if (std::fabs(d) > FLT_MAX) return Scan::OutOfRange;
            v = static_cast<float>(d);
        } else if (ec != std::errc()) {
            return Scan::Missing;
        }
        // from_chars also accepts words such as inf and nan; they end here as OutOfRange.
        if (!std::isfinite(v)) return Scan::OutOfRange;
        out = v;
        return Scan::Ok;
    }

private:
    void skipBlanks() {
        while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    }

    std::string_view line_;
    size_t pos_ = 0;
};

bool contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

bool nearZero(const Vec3& v) {
    // A component within 0.00001 of zero counts as zero when the static flags are chosen.
    return std::fabs(v.x) <= 0.00001f && std::fabs(v.y) <= 0.00001f && std::fabs(v.z) <= 0.00001f;
}

// A channel without an envelope takes the rest value: 0 for position and rotation, 1 for scale.
float valueAtZero(const Ref<Envelope>& e, float rest) {
    return e ? e->evaluate(0.0f) : rest;
}

// Components, flags and controllers of a light or object node from its item.
void setupTransform(const SceneItem& item, Node& node) {
    Transform& t = node.transform;
    // Static flags mark only components that differ from rest, so an unanimated item at the origin
    // with no rotation and unit scale gets no flags here.
    t.flags = 0;
    t.pivot = item.pivot;
    if (!nearZero(item.pivot)) t.flags |= Transform::Pivot;
    const Ref<Envelope>* ch = item.channels;
    t.position = Vec3(valueAtZero(ch[0], 0.0f), valueAtZero(ch[1], 0.0f), valueAtZero(ch[2], 0.0f));
    if (!nearZero(t.position)) t.flags |= Transform::Position;
    // Rotation channel values are stored negated.
    t.rotation = Vec3(-valueAtZero(ch[3], 0.0f), -valueAtZero(ch[4], 0.0f), -valueAtZero(ch[5], 0.0f));
    if (!nearZero(t.rotation)) t.flags |= Transform::Rotation;
    t.scale = Vec3(valueAtZero(ch[6], 1.0f), valueAtZero(ch[7], 1.0f), valueAtZero(ch[8], 1.0f));
    if (!nearZero(t.scale - Vec3(1, 1, 1))) t.flags |= Transform::Scale;

    // readChannel sets animated[0], [1] and [2] for channels 0-2, 3-5 and 6-8 when a channel holds
    // two or more keys.
    const bool position = item.animated[0], rotation = item.animated[1], scale = item.animated[2];
    // Animated position and rotation share one combined controller; each controller gets the
    // channel envelopes as raw pointers, null for a channel that had no envelope.
    if (position && rotation) {
        t.flags |= Transform::Animated | Transform::Position | Transform::Rotation;
        node.addController(new PositionRotationController(ch[0].get(), ch[1].get(), ch[2].get(), ch[3].get(),
                                                          ch[4].get(), ch[5].get()));
    } else if (position) {
        t.flags |= Transform::Animated | Transform::Position;
        node.addController(new PositionController(ch[0].get(), ch[1].get(), ch[2].get()));
    } else if (rotation) {
        t.flags |= Transform::Animated | Transform::Rotation;
        node.addController(new RotationController(ch[3].get(), ch[4].get(), ch[5].get()));
    }
    // Scale is handled apart from the other two and can add a second controller.
    if (scale) {
        t.flags |= Transform::Animated | Transform::Scale;
        node.addController(new ScaleController(ch[6].get(), ch[7].get(), ch[8].get()));
    }
}

}  // namespace

// The reading half of open: one pass over the lines of the stream, with the
// current position kept for the log.
class LightwaveSceneLoader::Reader {
public:
    // path is held by reference, so it must outlive the Reader; open's argument does for the whole
    // run.
    Reader(LightwaveSceneLoader& loader, const std::string& path) : loader_(loader), path_(path) {}

    bool run();

private:
    // Line means line_ holds a new line; End and Error both stop the caller.
    enum class Next { Line, End, Error };

    // The next line into line_ (line feed dropped, cut at the first carriage
    // return). End when the stream has no more bytes; Error (logged) for a
    // stream error, an over-long line, a NUL byte or too many lines.
    Next readLine();
    // Applies the first rule of the keyword table that matches line_.
    bool applyLine();

    // One rule of the keyword table: the keyword, found anywhere in the line;
    // whether the line is about the current item (before the first item such
    // lines are passed over); and what the rule does with the fields after
    // the line's first word.
    struct Rule {
        const char* keyword;
        bool aboutItem;
        bool (*apply)(Reader& reader, Fields& fields, SceneItem* item);
    };
    static const Rule kRules[];

    // Up to count numbers into out, each times scale; a missing field ends
    // the list, out of range fails the file.
    bool reals(Fields& f, float* out, int count, double scale);
    bool integer(Fields& f, int32_t& out);
    // An item whose line gives its id in hex (registered when present), named name.
    bool addIdentified(Fields& f, int32_t kind, const char* name);
    bool addNullObject(Fields& f);
    bool addObjectLayer(Fields& f);
    // "Channel n" and the envelope block after it; channels 0 to 8 are kept.
    bool readChannel(Fields& f, SceneItem& item);
    // The hex id of another item into field.
    bool readItemId(Fields& f, int32_t& field);
    // An envelope block after a rule line; out stays null when the next line
    // does not open one (that line is then taken as an ordinary line).
    bool readEnvelope(Ref<Envelope>& out);
    bool readProjImage(SceneItem& item);
    SceneItem* addItem(int32_t kind);
    void registerId(uint32_t id);
    // Logs one entry at the current line and returns false.
    bool fail(int line, const std::string& text);
    // Maps a field scan to a result: an out-of-range number fails the file.
    bool check(Scan s, int line);
    // Item rules always write to the most recently added item.
    SceneItem* current() { return loader_.items_.empty() ? nullptr : &loader_.items_.back(); }

    LightwaveSceneLoader& loader_;
    const std::string& path_;
    gzifstream in_;
    // One extra byte for the terminator written after each line.
    char buffer_[MaxLineLength + 1];
    // Points into buffer_, so it stays valid only until the next readLine.
    std::string_view line_;
    int32_t lineNumber_ = 0;
    bool pending_ = false;  // line_ is to be taken again as an ordinary line
};

// The logged position is the count of lines read so far, which is the line that caused the
// failure; the int argument names the source location for the log.
bool LightwaveSceneLoader::Reader::fail(int line, const std::string& text) {
    Logger::instance().writeLocated(kSource, "LightwaveSceneLoader::open", line,
                                    path_ + " line " + std::to_string(lineNumber_) + ": " + text);
    return false;
}

// Missing passes: callers treat an absent field as leaving its destination untouched.
bool LightwaveSceneLoader::Reader::check(Scan s, int line) {
    if (s != Scan::OutOfRange) return true;
    return fail(line, "number out of range in \"" + std::string(line_) + "\"");
}

LightwaveSceneLoader::Reader::Next LightwaveSceneLoader::Reader::readLine() {
    std::streambuf* buf = in_.rdbuf();
    int length = 0;
    bool sawNul = false;
    // ended stays true only when the stream gave no byte at all, which tells the end of the file
    // apart from an empty line.
    bool ended = true;
    bool overlong = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        ended = false;
        if (c == '\n') break;
        // The byte that overflows the buffer is consumed before the line is rejected.
        if (length == MaxLineLength) {
            overlong = true;
            break;
        }
        if (c == 0) sawNul = true;
        buffer_[length++] = static_cast<char>(c);
    }
    std::string text;
    // The stream's error state is checked even at end of file, so a truncated or damaged
    // compressed stream fails instead of ending quietly.
    if (in_.rdbuf()->error(&text) != Z_OK) {
        fail(__LINE__, std::string("stream error: ") + text);
        return Next::Error;
    }
    if (ended && length == 0) return Next::End;
    // Lines are counted before the other checks so their messages carry the number of the
    // offending line.
    if (++lineNumber_ > MaxLines) {
        fail(__LINE__, "more than " + std::to_string(MaxLines) + " lines");
        return Next::Error;
    }
    // The format cuts lines at 256 characters and reads the rest as a line of
    // its own, which can turn the tail of a long name into a rule; a text
    // scene never has such lines, so they are taken for damage.
    if (overlong) {
        fail(__LINE__, "line longer than " + std::to_string(MaxLineLength) + " characters");
        return Next::Error;
    }
    if (sawNul) {
        fail(__LINE__, "binary data (NUL byte) in a text line");
        return Next::Error;
    }
    buffer_[length] = '\0';
    // Everything from the first carriage return on is dropped, so CR LF endings read like LF; the
    // NUL test above still covers bytes after it.
    const void* cr = std::memchr(buffer_, '\r', static_cast<size_t>(length));
    if (cr) length = static_cast<int>(static_cast<const char*>(cr) - buffer_);
    line_ = std::string_view(buffer_, static_cast<size_t>(length));
    return Next::Line;
}

SceneItem* LightwaveSceneLoader::Reader::addItem(int32_t kind) {
    // The cap is checked before adding, so at most MaxItems items exist.
    if (static_cast<int32_t>(loader_.items_.size()) >= MaxItems) {
        fail(__LINE__, "more than " + std::to_string(MaxItems) + " items");
        return nullptr;
    }
    loader_.items_.emplace_back();
    SceneItem& item = loader_.items_.back();
    item.kind = kind;
    return &item;
}

void LightwaveSceneLoader::Reader::registerId(uint32_t id) {
    // Maps the id to the index of the last item, so it must follow addItem; assigning through []
    // points a repeated id at the later item.
    loader_.ids_[id] = static_cast<int32_t>(loader_.items_.size()) - 1;
}

bool LightwaveSceneLoader::Reader::readEnvelope(Ref<Envelope>& out) {
    out.reset();
    // One line of lookahead: an envelope rule may or may not be followed by a block.
    const Next opened = readLine();
    if (opened == Next::Error) return false;
    if (opened == Next::End) return fail(__LINE__, "file ends where an envelope block should begin");
    if (!contains(line_, "{ Envelope")) {
        pending_ = true;
        return true;
    }
    const Next counted = readLine();
    if (counted == Next::Error) return false;
    if (counted == Next::End) return fail(__LINE__, "file ends inside an envelope block");
    int32_t count = 0;
    const Scan s = Fields(line_).i32(count);
    if (!check(s, __LINE__)) return false;
    if (s == Scan::Missing) return fail(__LINE__, "envelope block without a key count");
    if (count < 0 || count > Envelope::MaxKeys)
        return fail(__LINE__, "envelope key count " + std::to_string(count) + " (0 to " +
                                  std::to_string(Envelope::MaxKeys) + " expected)");
    // A declared count of 0 still accepts one key.
    if (count == 0) count = 1;

    Ref<Envelope> env(new Envelope());
    // Key times are read in seconds and stored in beats: at tempo 120 this is 120 × 0.016666668 =
    // 2 beats per second, so a key at 1.5 s lands on beat 3.
    const float beatsPerSecond = loader_.tempo_ * kPerMinute;
    for (;;) {
        const Next n = readLine();
        if (n == Next::Error) return false;
        if (n == Next::End) return fail(__LINE__, "envelope block has no closing \"}\"");
        // A closing brace anywhere in the line ends the block, tested before the Key and Behaviors
        // tests.
        if (contains(line_, "}")) break;
        if (contains(line_, "Key ")) {
            Envelope::Key key;
            Fields f(line_);
            f.skipWord();
            Scan r = f.real(key.value);
            // Each field is read only while the previous ones succeeded, so the first missing
            // field leaves it and every later field at Envelope::Key's defaults.
            if (r == Scan::Ok) r = f.real(key.time);
            if (r == Scan::Ok) r = f.i16(key.shape);
            float* rest[] = {&key.tension,  &key.continuity, &key.bias,    &key.param[0],
                             &key.param[1], &key.param[2],   &key.param[3]};
            for (float* field : rest)
                if (r == Scan::Ok) r = f.real(*field);
            if (!check(r, __LINE__)) return false;
            key.time *= beatsPerSecond;
            // The block holds as many keys as it declared; more are ignored.
            if (env->keyCount() < count) env->addKey(key);
        } else if (contains(line_, "Behaviors ")) {
            Fields f(line_);
            f.skipWord();
            Scan r = f.i16(env->preBehavior);
            if (r == Scan::Ok) r = f.i16(env->postBehavior);
            if (!check(r, __LINE__)) return false;
        }
    }
    // The envelope is handed out only once its block has closed.
    out = env;
    return true;
}

bool LightwaveSceneLoader::Reader::readProjImage(SceneItem& item) {
    int depth = 0;
    for (;;) {
        const Next n = readLine();
        if (n == Next::Error) return false;
        if (n == Next::End) return fail(__LINE__, "projected image block has no closing \"}\"");
        // A line with a quote gives the image name: the text after the last slash (else after the
        // quote) up to the last dot, so "images/fire.png" gives fire; with no dot after that point
        // the name runs to the end of the line.
        const size_t quote = line_.find('"');
        if (quote != std::string_view::npos) {
            const size_t slash = line_.rfind('/');
            const size_t start = slash != std::string_view::npos ? slash + 1 : quote + 1;
            size_t stop = line_.rfind('.');
            if (stop == std::string_view::npos || stop < start) stop = line_.size();
            item.projImage.assign(line_.data() + start, stop - start);
        } else if (contains(line_, "{")) {
            // Braces are counted so nested blocks are passed over; a closing brace at depth 0 or 1
            // ends the block, including one seen before any opening brace.
            ++depth;
        } else if (contains(line_, "}")) {
            if (--depth <= 0) break;
        }
    }
    // A named image makes the light type 5, which createLights serves from the texture registry.
    if (!item.projImage.empty()) item.lightType = 5;
    return true;
}

bool LightwaveSceneLoader::Reader::reals(Fields& f, float* out, int count, double scale) {
    // Three slots cover every caller, each of which asks for at most three numbers.
    float v[3] = {0, 0, 0};
    int got = 0;
    Scan s = Scan::Ok;
    while (got < count && (s = f.real(v[got])) == Scan::Ok) ++got;
    if (!check(s, __LINE__)) return false;
    // Values are multiplied by scale in double; the angle rules pass DEGREE.
    for (int i = 0; i < got; ++i) out[i] = static_cast<float>(v[i] * scale);
    return true;
}

bool LightwaveSceneLoader::Reader::integer(Fields& f, int32_t& out) {
    return check(f.i32(out), __LINE__);
}

bool LightwaveSceneLoader::Reader::addIdentified(Fields& f, int32_t kind, const char* name) {
    uint32_t id = 0;
    const Scan a = f.hex(id);
    if (!check(a, __LINE__)) return false;
    SceneItem* added = addItem(kind);
    if (!added) return false;
    added->name = name;
    // The item is added even without an id; only a read id is registered, so an item without one
    // cannot be named as a parent or target.
    if (a == Scan::Ok) registerId(id);
    return true;
}

bool LightwaveSceneLoader::Reader::addNullObject(Fields& f) {
    uint32_t id = 0;
    std::string name;
    const Scan a = f.hex(id);
    // The name is read only after an id was read.
    const Scan b = a == Scan::Ok ? f.word(name) : Scan::Missing;
    if (!check(a, __LINE__) || !check(b, __LINE__)) return false;
    SceneItem* added = addItem(SceneItem::NullObject);
    if (!added) return false;
    added->name = name;
    // The rule matched on this keyword, so find succeeds; source keeps the line from the keyword
    // on.
    added->source.assign(line_.substr(line_.find("AddNullObject ")));
    if (a == Scan::Ok) registerId(id);
    return true;
}

bool LightwaveSceneLoader::Reader::addObjectLayer(Fields& f) {
    int32_t layer = -1;
    uint32_t id = 0;
    const Scan a = f.i32(layer);
    // The id is read only after a layer number was read.
    const Scan b = a == Scan::Ok ? f.hex(id) : Scan::Missing;
    if (!check(a, __LINE__) || !check(b, __LINE__)) return false;
    SceneItem* added = addItem(SceneItem::ObjectLayer);
    if (!added) return false;
    if (a == Scan::Ok) added->layer = layer;
    if (b == Scan::Ok) registerId(id);
    // The object's file name, after the last slash or else the last blank.
    size_t cut = line_.rfind('/');
    if (cut == std::string_view::npos) cut = line_.find_last_of(" \t");
    // For "LoadObjectLayer 2 10000003 objects/ship" this gives layer 2, registers hex id 10000003
    // and names the item ship.
    const std::string_view file = cut == std::string_view::npos ? line_ : line_.substr(cut + 1);
    added->name.assign(file);
    added->source.assign(file);
    return true;
}

bool LightwaveSceneLoader::Reader::readChannel(Fields& f, SceneItem& item) {
    int32_t n = -1;
    const Scan a = f.i32(n);
    if (!check(a, __LINE__)) return false;
    Ref<Envelope> env;
    // The block is read whatever the channel number, so a missing or out-of-range number still
    // consumes its envelope.
    if (!readEnvelope(env)) return false;
    if (a == Scan::Ok && n >= 0 && n <= 8 && env) {
        item.channels[n] = env;
        // Two or more keys mark the channel's group as animated: channel 4, for example, marks
        // index 1, rotation.
        if (env->keyCount() >= 2) item.animated[n / 3] = true;
    }
    return true;
}

bool LightwaveSceneLoader::Reader::readItemId(Fields& f, int32_t& field) {
    uint32_t id = 0;
    const Scan a = f.hex(id);
    if (!check(a, __LINE__)) return false;
    // The unsigned bit pattern is stored unchanged: ffffffff becomes -1, which open reads as no
    // parent.
    if (a == Scan::Ok) std::memcpy(&field, &id, sizeof field);
    return true;
}

// In the format's order: where a line holds several keywords, the first rule
// decides ("LightIntensity (envelope)" before "LightIntensity",
// "ScaleBoneStrength" before "BoneStrength", which it contains: otherwise its
// value would land in boneStrength and scaleBoneStrength would never be read).
const LightwaveSceneLoader::Reader::Rule LightwaveSceneLoader::Reader::kRules[] = {
    {"AddNullObject ", false, [](Reader& r, Fields& f, SceneItem*) { return r.addNullObject(f); }},
    {"AddBone", false,
     [](Reader& r, Fields& f, SceneItem*) { return r.addIdentified(f, SceneItem::Bone, ""); }},
    {"BoneName", true, [](Reader&, Fields& f, SceneItem* i) {
         f.word(i->name);
         return true;
     }},
    {"BoneRestPosition", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->boneRestPosition.x, 3, 1.0); }},
    {"BoneRestDirection", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->boneRestDirection.x, 3, DEGREE); }},
    {"BoneRestLength", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->boneRestLength, 1, 1.0); }},
    {"ScaleBoneStrength", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->scaleBoneStrength, 1, 1.0); }},
    {"BoneStrength", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->boneStrength, 1, 1.0); }},
    {"BoneWeightMapName", true, [](Reader&, Fields& f, SceneItem* i) {
         f.word(i->weightMapName);
         return true;
     }},
    {"AddLight", false,
     [](Reader& r, Fields& f, SceneItem*) { return r.addIdentified(f, SceneItem::LightItem, "Light"); }},
    {"LightName", true,
     [](Reader& r, Fields& f, SceneItem* i) {
         f.word(i->name);
         i->source.assign(r.line_.substr(r.line_.find("LightName")));
         return true;
     }},
    {"ShadowType", true, [](Reader& r, Fields& f, SceneItem* i) { return r.integer(f, i->shadowType); }},
    {"LightColor", true, [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->color.x, 3, 1.0); }},
    {"LightIntensity (envelope)", true,
     [](Reader& r, Fields&, SceneItem* i) { return r.readEnvelope(i->intensityEnvelope); }},
    {"LightIntensity", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->intensity, 1, 1.0); }},
    {"LightType", true, [](Reader& r, Fields& f, SceneItem* i) { return r.integer(f, i->lightType); }},
    {"LightFalloffType", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.integer(f, i->falloffType); }},
    {"LightRange", true, [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->range, 1, 1.0); }},
    {"LightConeAngle", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->coneAngle, 1, DEGREE); }},
    {"LightEdgeAngle", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->edgeAngle, 1, DEGREE); }},
    {"LightProjImage", true, [](Reader& r, Fields&, SceneItem* i) { return r.readProjImage(*i); }},
    {"AddCamera", false,
     [](Reader& r, Fields& f, SceneItem*) { return r.addIdentified(f, SceneItem::CameraItem, "Camera"); }},
    {"ObjectDissolve (envelope)", true,
     [](Reader& r, Fields&, SceneItem* i) { return r.readEnvelope(i->dissolve); }},
    {"LoadObjectLayer ", false, [](Reader& r, Fields& f, SceneItem*) { return r.addObjectLayer(f); }},
    {"NumChannels ", true, [](Reader& r, Fields& f, SceneItem* i) { return r.integer(f, i->numChannels); }},
    {"Channel ", true, [](Reader& r, Fields& f, SceneItem* i) { return r.readChannel(f, *i); }},
    {"TargetItem", true, [](Reader& r, Fields& f, SceneItem* i) { return r.readItemId(f, i->targetId); }},
    {"ParentItem", true, [](Reader& r, Fields& f, SceneItem* i) { return r.readItemId(f, i->parentId); }},
    {"PivotPosition ", true,
     [](Reader& r, Fields& f, SceneItem* i) { return r.reals(f, &i->pivot.x, 3, 1.0); }},
};

bool LightwaveSceneLoader::Reader::applyLine() {
    // Fields are scanned after the line's first word, whichever keyword matched.
    Fields f(line_);
    f.skipWord();
    SceneItem* item = current();
    for (const Rule& rule : kRules) {
        if (!contains(line_, rule.keyword)) continue;
        // A matching item rule before the first item ends the line; later rules are not tried.
        if (rule.aboutItem && !item) return true;
        return rule.apply(*this, f, item);
    }
    // Lines that match no keyword are ignored.
    return true;
}

bool LightwaveSceneLoader::Reader::run() {
    in_.open(path_.c_str());
    if (!in_.is_open()) {
        Logger::instance().writeLocated(kSource, "LightwaveSceneLoader::open", __LINE__,
                                        "Unable to open scene file " + path_);
        return false;
    }
    // The header: "LWSC", then the format version 5.
    for (int i = 0; i < 2; ++i) {
        const Next n = readLine();
        if (n == Next::Error) return false;
        if (n == Next::End) return fail(__LINE__, "file ends inside the header");
        // Only the first four characters and the first character are compared, so trailing text on
        // either header line is accepted.
        if (i == 0 && line_.substr(0, 4) != "LWSC")
            return fail(__LINE__, "not a LightWave scene (\"LWSC\" expected)");
        if (i == 1 && line_.substr(0, 1) != "5") return fail(__LINE__, "scene format version 5 expected");
    }

    for (;;) {
        // A line left over by readEnvelope is applied before any new line is read.
        if (!pending_) {
            const Next n = readLine();
            if (n == Next::Error) return false;
            if (n == Next::End) break;
        }
        pending_ = false;
        if (!applyLine()) return false;
    }
    in_.close();
    return true;
}

// The default hook does nothing; createLights and createObjects call it on each node before
// inserting it.
void LightwaveSceneLoader::NodeOp::process(Ref<Node>, const SceneItem&) {}

// tempo is in beats per minute and converts envelope key times while reading.
LightwaveSceneLoader::LightwaveSceneLoader(float tempo) : tempo_(tempo) {}

LightwaveSceneLoader::~LightwaveSceneLoader() = default;

bool LightwaveSceneLoader::open(const std::string& path) {
    return guardAllocations("LightwaveSceneLoader::open", false, [&]() -> bool {
        // Earlier results are dropped first, so a failed open leaves no items and findItem returns
        // -1.
        items_.clear();
        ids_.clear();
        {
            // The reader's scope closes its stream before the tree is built.
            Reader reader(*this, path);
            if (!reader.run()) {
                items_.clear();
                ids_.clear();
                return false;
            }
        }
        // The item tree: children in file order under the item their parent id names.
        std::vector<SceneItem*> lastChild(items_.size(), nullptr);
        for (SceneItem& item : items_) {
            // -1 means no parent; an id with no registered item also leaves the item at the top
            // level.
            if (item.parentId == -1) continue;
            uint32_t id;
            std::memcpy(&id, &item.parentId, sizeof id);
            const auto found = ids_.find(id);
            if (found == ids_.end()) continue;
            const int32_t p = found->second;
            SceneItem& parent = items_[static_cast<size_t>(p)];
            item.parent = &parent;
            if (lastChild[static_cast<size_t>(p)])
                lastChild[static_cast<size_t>(p)]->nextSibling = &item;
            else
                parent.firstChild = &item;
            lastChild[static_cast<size_t>(p)] = &item;
        }
        // Parent ids that loop would make the node tree a cycle; such a file is
        // damaged. Each item's chain is walked once: 1 marks the chain being
        // walked, 2 an item known to end at the top.
        std::vector<uint8_t> state(items_.size(), 0);
        // If A's parent is B and B's parent is A, the walk from A marks A, then B, reaches A again
        // while it is still 1, and the file fails; an item that is its own parent fails the same
        // way.
        for (size_t i = 0; i < items_.size(); ++i) {
            size_t at = i;
            while (state[at] == 0) {
                state[at] = 1;
                if (!items_[at].parent) break;
                at = static_cast<size_t>(items_[at].parent - items_.data());
            }
            // Ending on a 1 that has a parent means the walk came back into its own chain; ending
            // on a 2 or on a top-level item is fine.
            if (state[at] == 1 && items_[at].parent) {
                Logger::instance().writeLocated(
                    kSource, "LightwaveSceneLoader::open", __LINE__,
                    path + ": the parent of item \"" + items_[at].name + "\" is one of its own descendants");
                items_.clear();
                ids_.clear();
                return false;
            }
            // Marking the walked chain 2 lets later walks stop on it, so the whole check is linear
            // in the number of items.
            for (size_t j = i; state[j] == 1;) {
                state[j] = 2;
                if (!items_[j].parent) break;
                j = static_cast<size_t>(items_[j].parent - items_.data());
            }
        }
        return true;
    });
}

// Linear search; the first item with that name wins.
int32_t LightwaveSceneLoader::findItem(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

bool LightwaveSceneLoader::createCameras(Node* root, std::vector<Ref<Camera>>& cameras, float fov,
                                         float zNear, float zFar) {
    // False when open has not succeeded or no root is given.
    if (items_.empty() || !root) return false;
    for (const SceneItem& item : items_) {
        if (item.kind != SceneItem::CameraItem) continue;
        Ref<Camera> camera(new Camera(fov, zNear, zFar));
        // Every camera is marked animated and gets a controller over channels 0-5 whatever its key
        // counts; its parent and scale channels are not used, and each camera is inserted as a
        // sibling of root.
        camera->transform.flags = Transform::Animated | Transform::Position | Transform::Rotation;
        const Ref<Envelope>* ch = item.channels;
        camera->addController(new CameraController(ch[0].get(), ch[1].get(), ch[2].get(), ch[3].get(),
                                                   ch[4].get(), ch[5].get()));
        cameras.push_back(camera);
        root->insertSibling(camera.get(), true);
    }
    return true;
}

bool LightwaveSceneLoader::createLights(Node* root, NodeOp* op) {
    if (items_.empty() || !root) return false;
    for (const SceneItem& item : items_) {
        // Lights below another item move with it and belong to the object
        // hierarchy; only top-level lights are placed here.
        if (item.kind != SceneItem::LightItem || item.parent) continue;
        Ref<Node> light;
        // Types 0 to 3 map to the basic light classes and 5 and 6 to a projective light; type 4
        // and any other value skip the item.
        switch (item.lightType) {
            case 0:
                light = new DirectionalLight(item.color, item.intensity);
                break;
            case 1:
                light = new PointLight(item.color, item.intensity, item.range);
                break;
            case 2:
                light = new SpotLight(item.color, item.intensity, item.range, item.coneAngle, item.edgeAngle);
                break;
            case 3:
                light = new LinearLight(item.color, item.intensity, item.range, item.range * 0.5f);
                break;
            case 5:
            case 6: {
                Ref<Texture> image;
                // Type 6 always takes fixedProjImage; type 5 looks up its image name in the
                // texture registry and falls back to defaultProjImage.
                if (item.lightType == 6)
                    image = fixedProjImage;
                else {
                    if (!item.projImage.empty()) image = textureRegistry().get(item.projImage);
                    if (!image) image = defaultProjImage;
                }
                float aspect = 1.0f;
                // The aspect is width over height of a 2D image, so 512 × 256 gives 2; in every
                // other case it stays 1.
                if (item.lightType == 5 && image && image->type() == TextureType::Texture2D) {
                    const Texture2D* t = static_cast<const Texture2D*>(image.get());
                    if (t->width() > 0 && t->height() > 0) aspect = float(t->width()) / float(t->height());
                }
                // The projective light's range is 1.5 times the scene range.
                light = new ProjectiveLight(item.color, item.intensity, item.range * 1.5f,
                                            item.coneAngle * 57.29578f, item.coneAngle, item.edgeAngle,
                                            aspect, image.get());
                break;
            }
            default:
                continue;
        }
        setupTransform(item, *light);
        // Clears the scale flag that setupTransform may have set.
        light->transform.flags &= ~Transform::Scale;
        if (item.intensityEnvelope)
            light->addController(new LightIntensityController(item.intensityEnvelope.get()));
        // op runs before insertion, so it can still change the node.
        if (op) op->process(light, item);
        root->insertSibling(light.get(), true);
    }
    return true;
}

bool LightwaveSceneLoader::createObjects(Node* root, const Mesh* mesh, int32_t first, int32_t end,
                                         int32_t mask, NodeOp* op) {
    if (items_.empty() || !root) return false;
    const int32_t count = static_cast<int32_t>(items_.size());
    // The range is clamped to the items: with 10 items, first -3 and end 20 become 0 and 10, and
    // an end below first gives an empty range.
    first = first < 0 ? 0 : (first > count ? count : first);
    end = end < first ? first : (end > count ? count : end);
    // Without a mesh there are no bins, so any object layer in range fails the check below; the
    // mesh is therefore used later only when one was given.
    const int32_t bins = mesh ? mesh->binCount() : 0;
    for (int32_t i = first; i < end; ++i) {
        const SceneItem& item = items_[static_cast<size_t>(i)];
        // Layers number bins from 1: layer 3 of a 2-bin mesh fails before any node is created.
        if (item.kind == SceneItem::ObjectLayer && (item.layer < 1 || item.layer > bins)) {
            Logger::instance().writeLocated(
                kSource, "LightwaveSceneLoader::createObjects", __LINE__,
                "Object layer " + std::to_string(item.layer) + " of \"" + item.name +
                    "\" has no bin in mesh " +
                    (mesh ? "\"" + mesh->name() + "\" (" + std::to_string(bins) + " bins)"
                          : std::string("(none)")));
            return false;
        }
    }

    // All nodes are built before linking so a parent that comes later in file order already
    // exists.
    std::vector<Ref<Node>> nodes;
    nodes.reserve(static_cast<size_t>(end - first));
    for (int32_t i = first; i < end; ++i) {
        const SceneItem& item = items_[static_cast<size_t>(i)];
        Ref<Node> node;
        if (item.kind == SceneItem::ObjectLayer)
            node = new SubModel(mesh->bins()[static_cast<size_t>(item.layer - 1)], 0);
        else
            node = new Group();
        node->mask = mask;
        if (item.dissolve) node->addController(new ObjectDissolveController(item.dissolve.get()));
        setupTransform(item, *node);
        if (op) op->process(node, item);
        nodes.push_back(node);
    }
    for (int32_t i = first; i < end; ++i) {
        const SceneItem& item = items_[static_cast<size_t>(i)];
        Node* at = root;
        if (item.parent) {
            const int32_t p = static_cast<int32_t>(item.parent - items_.data());
            // A parent outside [first, end) puts the node under root.
            if (p >= first && p < end) at = nodes[static_cast<size_t>(p - first)].get();
        }
        Node* node = nodes[static_cast<size_t>(i - first)].get();
        // The first child is inserted directly; later ones are inserted as siblings of that first
        // child.
        if (!at->firstChild())
            at->insertChild(node);
        else
            at->firstChild()->insertSibling(node, false);
    }
    return true;
}

}  // namespace ember
