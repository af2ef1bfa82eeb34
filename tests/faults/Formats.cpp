/*
 * Builds the table the fault matrix runs over: for each format a source of undamaged samples, a
 * load that reads bytes with the demo's own reader and returns a digest, the block boundaries
 * where truncations cut, the length a read needs, and a flag that is true for png and the gzip
 * forms. Each load runs its reader inside an AllocationWindow and builds the digest outside it,
 * from raw bytes or from the reader's own re-serialization, so equal digests mean the reader got
 * the same thing. Boundaries for stream readers come from readOffsets, which runs the reader over
 * a RecordingBuf and notes where each read begins. formats() builds the table once and then
 * attaches the names each reader's log lines carry.
 */
#include "Formats.h"

#include <tinyxml.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <streambuf>

#include "AllocationFaults.h"
#include "LightwaveSceneLoader.h"
#include "LoaderFixtures.h"
#include "MemoryFile.h"
#include "OfflineParts.h"
#include "SceneBuilding.h"
#include "SceneFiles.h"
#include "SoundFixtures.h"
#include "core/LittleEndian.h"
#include "core/OutOfMemory.h"
#include "loaders/JPEGLoader.h"
#include "loaders/Mesh.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/ShaderLoader.h"
#include "loaders/XmlFile.h"
#include "loaders/gzstream.h"
#include "post/BlitEngine.h"
#include "scene/Envelope.h"
#include "shared/InstanceFile.h"
#include "shared/PointFile.h"
#include "sound/audio/AudioStream.h"

namespace faults {

namespace {

using ember::Ref;
using ember::fuzz::OfflineFlow;
using ember::fuzz::OfflineHouse;
using ember::fuzz::OfflineIntro;
using ember::fuzz::OfflinePinHead;
using ember::fuzz::OfflineTunnel;
using soundtest::readBytes;

// Every content path below is appended to this directory, so names like "demo.xml" need no leading
// slash.
const std::string kData = EMBER_RUN_DIR "/data/";
// The PinHead's point files as the content tool writes them (gzip).
const char* const kShippedVoxels = "models/head.vox";
const char* const kShippedOrientations = "models/pinhead.ori";

// A generated content file; an empty sample list fails the matrix's test.
std::vector<Bytes> dataFiles(std::initializer_list<const char*> names) {
    std::vector<Bytes> out;
    for (const char* name : names) {
        Bytes b = readBytes(kData + name);
        // A missing or empty file is skipped rather than added as an empty sample, so a format
        // whose files are all absent ends up with no sample at all.
        if (!b.empty()) out.push_back(std::move(b));
    }
    return out;
}

Bytes gzipBytes(const Bytes& bytes) {
    z_stream z{};
    // compressBound sizes a zlib stream; the extra 64 bytes cover the longer gzip header and
    // trailer, so one Z_FINISH call below has room to finish the whole member.
    Bytes out(compressBound(static_cast<uLong>(bytes.size())) + 64, '\0');
    // windowBits 15 + 16: a gzip member, as gzopen writes it.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to what deflate actually wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string bytesOf(const void* data, size_t size) {
    // The bytes themselves: digests are compared, never shown.
    return std::string(static_cast<const char*>(data), size);
}

// Line starts: the blocks of a text format.
std::vector<size_t> lineStarts(const Bytes& b) {
    // Offset 0 is always a start; a newline in the last byte adds none, since that start would
    // equal the size. For "a\nb\n" the result is {0, 2}.
    std::vector<size_t> out{0};
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == '\n') out.push_back(i + 1);
    return out;
}

// Every byte is required, so any cut shorter than the sample counts as damage the format can
// notice.
size_t whole(const Bytes& b) {
    return b.size();
}
// Nothing is required: judged as a truncation, no cut is ever noticeable.
size_t none(const Bytes&) {
    return 0;
}

// gzip: the header, the end of the deflate data, the two trailer words.
std::vector<size_t> gzipBlocks(const Bytes& b) {
    // A 100-byte member gives {0, 10, 92, 96}: the start, the end of the fixed 10-byte header, and
    // the CRC and length words of the trailer.
    std::vector<size_t> out{0, 10};
    if (b.size() >= 8) {
        out.push_back(b.size() - 8);
        out.push_back(b.size() - 4);
    }
    return out;
}

// A stream that hands out one read at a time, noting where each began.
class RecordingBuf : public std::streambuf {
public:
    // Holds a reference to the bytes, which must outlive the stream; no get area is ever set, so
    // every character goes through uflow or xsgetn.
    explicit RecordingBuf(const Bytes& bytes) : bytes_(bytes) {}
    std::vector<size_t> offsets;

protected:
    // Peeks without consuming or noting, so an offset marks only where a consuming read began.
    int_type underflow() override {
        if (position_ >= bytes_.size()) return traits_type::eof();
        return traits_type::to_int_type(bytes_[position_]);
    }
    int_type uflow() override {
        // One get() per byte notes every byte's offset; a read() that reaches xsgetn notes only
        // its start.
        note();
        if (position_ >= bytes_.size()) return traits_type::eof();
        return traits_type::to_int_type(bytes_[position_++]);
    }
    std::streamsize xsgetn(char* out, std::streamsize n) override {
        note();
        // Clamped to what is left; at the end it returns 0 and the istream sets its end-of-file
        // and fail bits.
        const size_t count = std::min(static_cast<size_t>(n), bytes_.size() - position_);
        std::memcpy(out, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<std::streamsize>(count);
    }
    std::streamsize showmanyc() override { return static_cast<std::streamsize>(bytes_.size() - position_); }

private:
    void note() {
        // A second read starting where the last noted one did, such as a retry at the end, adds no
        // duplicate.
        if (offsets.empty() || offsets.back() != position_) offsets.push_back(position_);
    }
    const Bytes& bytes_;
    size_t position_ = 0;
};

// --- images ---------------------------------------------------------------

std::string imageDigest(const ember::DecodedImage& image) {
    // Size and channels go into the digest so identical pixel bytes under a different shape do not
    // compare equal.
    std::string d = std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
                    std::to_string(image.channels) + ":";
    return d + bytesOf(image.pixels, image.byteSize());
}

LoadResult loadPng(const Bytes& b) {
    LoadResult r;
    Ref<ember::PNGLoader> loader(new ember::PNGLoader);
    ember::DecodedImage image;
    {
        faults::AllocationWindow window;
        // Only the read runs inside the window, the span whose allocations the matrix counts and
        // fails in turn; the digest is built after it.
        r.ok = loader->readImageFromMemory(b.data(), b.size(), image);
    }
    if (r.ok) r.digest = imageDigest(image);
    return r;
}

LoadResult loadJpeg(const Bytes& b) {
    LoadResult r;
    // The JPEG reader takes a path, so the bytes are handed to it as an in-memory file with a .jpg
    // suffix.
    ember::fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size(), ".jpg");
    Ref<ember::JPEGLoader> loader(new ember::JPEGLoader);
    ember::DecodedImage image;
    {
        faults::AllocationWindow window;
        r.ok = loader->readImage(file.path(), image);
    }
    if (r.ok) r.digest = imageDigest(image);
    return r;
}

std::vector<size_t> pngBlocks(const Bytes& b) {
    std::vector<size_t> out;
    for (size_t offset : loadertest::pngChunkOffsets(loadertest::Bytes(b.begin(), b.end()))) {
        out.push_back(offset);
        // Each chunk gives two cuts: before its length field and between its type and its data.
        out.push_back(offset + 8);  // after the length and the type
    }
    return out;
}

std::vector<size_t> jpegBlocks(const Bytes& b) {
    return loadertest::jpegMarkerOffsets(loadertest::Bytes(b.begin(), b.end()));
}

std::vector<Bytes> jpegSamples() {
    std::vector<Bytes> out = dataFiles({"loading/loading.jpg"});
    loadertest::Bytes pixels(48 * 32 * 3);
    // A deterministic pattern, so the encoded fixture and its digests stay the same from run to
    // run.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
    const loadertest::Bytes small = loadertest::encodeJpeg(48, 32, 3, pixels, 85);
    out.emplace_back(small.begin(), small.end());
    return out;
}

// --- the manifest, compressed streams, shader includes -------------------

LoadResult loadManifest(const Bytes& b) {
    LoadResult r;
    ember::fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size(), ".xml");
    TiXmlDocument document;
    {
        faults::AllocationWindow window;
        r.ok = ember::XmlFile::load(file.path(), document);
    }
    if (!r.ok) {
        // TinyXML's own description when it set an error, otherwise a fixed text, so every refusal
        // here carries a reason.
        r.reason = document.Error() ? document.ErrorDesc() : "unreadable";
        return r;
    }
    // What the demo does next: a document without its element is refused.
    if (!document.FirstChildElement("demo")) {
        r.ok = false;
        r.reason = "Unable to find demo element";
        return r;
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The digest is the document as TinyXML prints it, so damage that parses to the same tree
    // counts as Same.
    r.digest = printer.Str();
    return r;
}

size_t manifestRequired(const Bytes& b) {
    // Everything through the closing tag (7 bytes) is required: with the tag at offset 500 a cut
    // at 507 or later only loses trailing text. Without the tag every byte counts.
    const size_t end = b.rfind("</demo>");
    return end == Bytes::npos ? b.size() : end + 7;
}

LoadResult loadGzip(const Bytes& b) {
    LoadResult r;
    ember::fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    // Room for every sample's text, so that reading fails only inside the stream.
    std::string text;
    // Reserved before the window opens so appending never allocates inside it; the read below
    // stops instead of growing, and only the stream's own allocations can fail.
    text.reserve(size_t(1) << 20);
    // A copy: zlib's message goes with the stream.
    std::string error;
    bool failed = false;
    {
        faults::AllocationWindow window;
        // As every reader of the demo reads through it: guarded against a
        // failing allocation (the stream's buffer).
        const bool opened = ember::guardAllocations("gzifstream", false, [&] {
            ember::gzifstream in(file.path().c_str());
            if (!in.is_open()) return false;
            char block[4096];
            // Goes on while full blocks arrive or a last short block did: read() sets fail on a
            // short read, but gcount still holds what it delivered.
            while (in.read(block, sizeof block) || in.gcount() > 0) {
                if (text.size() + static_cast<size_t>(in.gcount()) > text.capacity()) break;
                text.append(block, static_cast<size_t>(in.gcount()));
            }
            // Reports whether the stream failed and copies zlib's message into error before the
            // stream is destroyed.
            failed = in.rdbuf()->error(&error);
            return true;
        });
        if (!opened) {
            r.reason = "does not open";
            return r;
        }
    }
    r.digest = text;
    if (failed) {
        r.reason = error.empty() ? "stream error" : error;
        // A stream error discards what was read, so no partial text can pass as a load.
        r.digest.clear();
        return r;
    }
    r.ok = true;
    return r;
}

LoadResult loadShader(const Bytes& b) {
    LoadResult r;
    // Rooted at the real shader directory, so each include the sample names resolves to a shipped
    // file.
    Ref<ember::ShaderLoader> loader(new ember::ShaderLoader(kData + "shaders/"));
    std::string expanded;
    // Every sample is expanded under this one name, so a refusal line naming this path counts for
    // the ssao sample too.
    const std::string path = "deferred/ambientlight.frag";
    {
        faults::AllocationWindow window;
        r.ok = loader->expandIncludes(path, b, expanded);
    }
    if (r.ok) r.digest = expanded;
    return r;
}

// --- meshes ---------------------------------------------------------------

LoadResult loadMeshAs(const Bytes& b, const char* suffix) {
    LoadResult r;
    ember::fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size(), suffix);
    Ref<ember::RAWMeshLoader> loader(new ember::RAWMeshLoader);
    Ref<ember::SoftwareMesh> mesh;
    {
        faults::AllocationWindow window;
        mesh = loader->loadSoftwareMesh(file.path());
    }
    if (!mesh) return r;
    r.ok = true;
    // The digest covers counts, stride, vertex and index bytes, then each bin's range.
    r.digest = std::to_string(mesh->vertexCount) + "/" + std::to_string(mesh->stride) + ":" +
               bytesOf(mesh->vertices.data(), mesh->vertices.size()) +
               bytesOf(mesh->indices.data(), mesh->indices.size() * sizeof(uint32_t));
    for (const ember::MeshBin& bin : mesh->bins)
        r.digest += std::to_string(bin.firstIndex) + "," + std::to_string(bin.indexCount) + ";";
    // Every triangle's indices must name a vertex the mesh has.
    for (const auto& t : mesh->triangles)
        for (uint32_t i : t.index)
            if (i >= mesh->vertexCount) r.digest += "!index";
    return r;
}

std::vector<size_t> meshBlocks(const Bytes& b) {
    // Offsets come from reading the undamaged mesh data, so cuts land where the reader's reads
    // begin.
    return readOffsets(b, [](std::istream& in) {
        ember::RawMeshData data;
        ember::RAWMeshLoader::readMeshData(in, data);
    });
}

std::vector<Bytes> meshSamples() {
    std::vector<Bytes> out = dataFiles({"models/cubes.rmsh"});
    // A second, small sample next to the shipped model.
    const loadertest::Bytes fixture = loadertest::encodeMesh(loadertest::simpleMesh(0x1F, 24, 2));
    out.emplace_back(fixture.begin(), fixture.end());
    return out;
}

// --- LightWave scenes -----------------------------------------------------

std::string envelopeDigest(const ember::Envelope* e) {
    // A dash for a missing envelope keeps absent distinct from one that writes nothing.
    if (!e) return "-";
    std::ostringstream out;
    e->write(out);
    return out.str();
}

LoadResult loadScene(const Bytes& b) {
    using namespace ember;
    LoadResult r;
    fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size(), ".lws");
    Ref<LightwaveSceneLoader> loader(new LightwaveSceneLoader(140));
    {
        faults::AllocationWindow window;
        // An open that fails returns no reason, so the refusal is judged by its log lines alone.
        if (!loader->open(file.path())) return r;
    }
    r.ok = true;
    for (const SceneItem& item : loader->items()) {
        r.digest += item.name + "|" + item.source + "|" + std::to_string(item.parentId) + "|" +
                    std::to_string(item.layer) + "|" + envelopeDigest(item.intensityEnvelope.get()) +
                    envelopeDigest(item.dissolve.get());
        for (const auto& channel : item.channels) r.digest += envelopeDigest(channel.get());
    }
    // Builds the scene from what loaded after the digest is taken; a crash there still ends the
    // case as a crash.
    ember::fuzz::buildScene(*loader);
    return r;
}

// --- packed blocks: envelopes, composite settings, part parameters -------

LoadResult loadEnvelope(const Bytes& b) {
    LoadResult r;
    std::istringstream in(b);
    Ref<ember::Envelope> envelope(new ember::Envelope);
    {
        faults::AllocationWindow window;
        r.ok = envelope->read(in);
    }
    if (!r.ok) return r;
    // The sample's keys lie between 0 and 2.5, so -2 and 100 exercise the pre and post behaviors
    // and the rest fall on or between keys.
    for (float t : {-2.0f, 0.0f, 0.5f, 1.0f, 2.5f, 100.0f}) {
        const float v = envelope->evaluate(t);
        // Raw bits are compared, so a NaN result equals itself when unchanged instead of never
        // comparing equal.
        r.digest += bytesOf(&v, sizeof v);
    }
    r.digest += envelopeDigest(envelope.get());
    return r;
}

// Six keys at times 0 to 2.5 in steps of 0.5, with shapes cycling through 0 to 3, written by the
// envelope's own writer.
Bytes envelopeSample() {
    Ref<ember::Envelope> envelope(new ember::Envelope);
    envelope->preBehavior = ember::Envelope::Repeat;
    envelope->postBehavior = ember::Envelope::Oscillate;
    for (int k = 0; k < 6; ++k) {
        ember::Envelope::Key key;
        key.time = static_cast<float>(k) * 0.5f;
        key.value = std::sin(static_cast<float>(k));
        key.shape = k % 4;
        key.tension = 0.2f;
        key.param[0] = 0.25f;
        envelope->addKey(key);
    }
    std::ostringstream out;
    envelope->write(out);
    return out.str();
}

Ref<ember::BlitEngine> offlineComposite() {
    // The engine gets its offline effects before it reads, both in the load and in the offset
    // probe, so both read into the same state.
    Ref<ember::BlitEngine> blit(new ember::BlitEngine);
    blit->createOfflineEffects();
    return blit;
}

LoadResult loadBlit(const Bytes& b) {
    LoadResult r;
    std::istringstream in(b);
    Ref<ember::BlitEngine> blit = offlineComposite();
    {
        faults::AllocationWindow window;
        r.ok = blit->read(in);
    }
    if (!r.ok) return r;
    std::ostringstream out;
    blit->write(out);
    // The digest is what the engine writes back after reading.
    r.digest = out.str();
    return r;
}

template <class PartType>
LoadResult loadPart(const Bytes& b) {
    // Load, then save: the saved text is the digest, so two inputs that load to the same
    // parameters compare equal.
    LoadResult r;
    Ref<PartType> part(new PartType);
    std::istringstream in(b);
    {
        faults::AllocationWindow window;
        r.ok = part->load(in);
    }
    if (!r.ok) return r;
    std::ostringstream out;
    part->save(out);
    r.digest = out.str();
    return r;
}

template <class PartType>
std::vector<size_t> partBlocks(const Bytes& b) {
    // The probe loads the undamaged sample into a fresh part, noting where each of its reads
    // starts.
    return readOffsets(b, [](std::istream& in) {
        Ref<PartType> part(new PartType);
        part->load(in);
    });
}

// The composite block and the envelopes the parts need; raw floats and
// the part's own tail after them may be missing (they keep their defaults).
size_t parametersRequired(const Bytes& b, int envelopes) {
    // Starts after the composite block; each envelope has a 20-byte header whose key count sits at
    // offset 16, then 40 bytes per key. An envelope of 3 keys right after the block needs
    // BlockSize + 140; the loop stops once fewer than 20 bytes remain for a header.
    size_t at = ember::BlitEngine::BlockSize;
    for (int i = 0; i < envelopes && at + 20 <= b.size(); ++i) {
        const int32_t keys = ember::le::loadInt(reinterpret_cast<const unsigned char*>(b.data()) + at + 16);
        at += 20 + static_cast<size_t>(keys) * 40;
    }
    return std::min(at, b.size());
}

// --- instance files -------------------------------------------------------

Bytes instanceSample(bool animated) {
    qm::InstanceFile file;
    // 160 values, from -3.0 in steps of 0.25.
    for (int i = 0; i < 40 * 4; ++i) file.records.push_back(static_cast<float>(i) * 0.25f - 3.0f);
    if (animated) file.frames = {0, 10, 10, 20, 30, 10};
    std::ostringstream out;
    file.write(out, animated);
    return out.str();
}

template <bool Animated>
LoadResult loadInstances(const Bytes& b) {
    LoadResult r;
    ember::fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size(),
                                 Animated ? ".avbo" : ".vbo");
    qm::InstanceFile instances;
    {
        faults::AllocationWindow window;
        r.ok = instances.readFile(file.path(), Animated);
    }
    if (!r.ok) return r;
    std::ostringstream out;
    instances.write(out, Animated);
    r.digest = out.str();
    // The frames the dance selects must lie inside the records.
    for (float v : {-3.0f, 0.0f, 1.5f, 7.0f, 1.0e9f}) {
        int32_t first = 0, count = 0;
        qm::InstanceFile::selectFrame(instances.frames, v, first, count);
        if (first < 0 || count < 0 || first + count > instances.recordCount()) r.digest += "!frame";
    }
    return r;
}

template <bool Animated>
std::vector<size_t> instanceBlocks(const Bytes& b) {
    return readOffsets(b, [](std::istream& in) {
        qm::InstanceFile instances;
        instances.read(in, Animated, "blocks");
    });
}

// --- the PinHead's point files ---------------------------------------------

template <qm::PointFile::Kind Kind>
Bytes pointSample() {
    qm::PointFile file(Kind);
    std::vector<float> values;
    // 384 values, from -7.0 in steps of 0.125.
    for (int i = 0; i < 24 * 16; ++i) values.push_back(static_cast<float>(i) * 0.125f - 7.0f);
    file.setValues(values);
    return file.bytes();
}

template <qm::PointFile::Kind Kind>
LoadResult loadPoints(const Bytes& b) {
    LoadResult r;
    ember::fuzz::MemoryFile memory(reinterpret_cast<const uint8_t*>(b.data()), b.size(),
                                   Kind == qm::PointFile::Voxels ? ".vox" : ".ori");
    qm::PointFile file(Kind);
    {
        faults::AllocationWindow window;
        r.ok = file.readFile(memory.path());
    }
    // The digest is what the loaded file serializes back to, so a compressed sample and its plain
    // form digest alike.
    if (r.ok) r.digest = file.bytes();
    return r;
}

template <qm::PointFile::Kind Kind>
std::vector<size_t> pointBlocks(const Bytes& b) {
    return readOffsets(b, [](std::istream& in) {
        qm::PointFile file(Kind);
        file.read(in, "blocks");
    });
}

// --- the song -------------------------------------------------------------

LoadResult loadSong(const Bytes& b) {
    LoadResult r;
    ember::fuzz::MemoryFile file(reinterpret_cast<const uint8_t*>(b.data()), b.size(), ".ogg");
    std::string error;
    std::unique_ptr<ember::audio::AudioStream> stream;
    {
        faults::AllocationWindow window;
        stream.reset(ember::audio::AudioStream::decodeFile(file.path(), &error));
    }
    if (!stream) {
        r.reason = error.empty() ? std::string() : error;
        return r;
    }
    r.ok = true;
    // The decoded 16-bit PCM, as raw bytes.
    r.digest = bytesOf(stream->pcm().data(), stream->pcm().size() * sizeof(int16_t));
    return r;
}

std::vector<Bytes> songSamples() {
    // A second of a chord: the generated song is minutes long.
    const std::string path = "fault-sample.ogg";
    // Writing the sample can fail; an empty list then fails the matrix's test for this format.
    if (!soundtest::writeSound(path, soundtest::sinePcm(44100, 2, 44100), 2, 44100,
                               SF_FORMAT_OGG | SF_FORMAT_VORBIS))
        return {};
    Bytes b = readBytes(path);
    // The temporary file is removed once its bytes are held.
    std::remove(path.c_str());
    return {b};
}

std::vector<size_t> oggPages(const Bytes& b) {
    std::vector<size_t> out;
    // Each "OggS" capture pattern starts a page; searching from at + 1 finds the next one.
    for (size_t at = b.find("OggS"); at != Bytes::npos; at = b.find("OggS", at + 1)) {
        out.push_back(at);
        out.push_back(at + 27);  // after the page header, before its segment table
    }
    return out;
}

}  // namespace

// Runs reader once over the whole undamaged bytes and returns where each of its reads started, the
// block boundaries of a stream format.
std::vector<size_t> readOffsets(const Bytes& bytes, const std::function<void(std::istream&)>& reader) {
    RecordingBuf buffer(bytes);
    std::istream in(&buffer);
    reader(in);
    return buffer.offsets;
}

const std::vector<Format>& formats() {
    // A function-local static: built on the first call and shared by every test after it.
    static const std::vector<Format> table = [] {
        std::vector<Format> t;
        t.push_back(Format{"manifest", [] { return dataFiles({"demo.xml"}); }, loadManifest, lineStarts,
                           manifestRequired, false});
        // Only the manifest names a library, so only its allocation cases that leak after a
        // refusal count as LibraryLeak.
        t.back().leakyLibrary = "TinyXML's parser";
        t.push_back(Format{"png",
                           [] {
                               return dataFiles({"textures/circle.png", "textures/flowtext03.png"});
                           },
                           loadPng, pngBlocks, whole, true});
        t.push_back(Format{"jpeg", jpegSamples, loadJpeg, jpegBlocks, whole, false});
        t.push_back(Format{"gzstream",
                           [] { return std::vector<Bytes>{gzipBytes(readBytes(kData + "demo.xml"))}; },
                           loadGzip, gzipBlocks, whole, true});
        // Cuts shorter than two bytes are skipped, and a flip whose lowest offset lies in the
        // first two bytes is not counted as damage the format must notice.
        t.back().shortestCut = 2;
        t.push_back(Format{"mesh", meshSamples, [](const Bytes& b) { return loadMeshAs(b, ".rmsh"); },
                           meshBlocks, whole, false});
        t.push_back(Format{"mesh_gz",
                           [] {
                               std::vector<Bytes> out;
                               for (const Bytes& m : meshSamples()) out.push_back(gzipBytes(m));
                               return out;
                           },
                           [](const Bytes& b) { return loadMeshAs(b, ".rmzh"); }, gzipBlocks, whole, true});
        t.push_back(Format{"lightwave", [] { return std::vector<Bytes>{lwtest::sampleScene()}; }, loadScene,
                           lineStarts, none, false});
        t.push_back(Format{"envelope", [] { return std::vector<Bytes>{envelopeSample()}; }, loadEnvelope,
                           [](const Bytes& b) {
                               return readOffsets(b, [](std::istream& in) {
                                   Ref<ember::Envelope> e(new ember::Envelope);
                                   e->read(in);
                               });
                           },
                           whole, false});
        t.push_back(Format{"blit",
                           [] {
                               const Bytes intro = readBytes(kData + "intro.dat");
                               // The sample is the composite block at the start of intro.dat; a
                               // shorter file gives no sample.
                               if (intro.size() < ember::BlitEngine::BlockSize) return std::vector<Bytes>{};
                               return std::vector<Bytes>{intro.substr(0, ember::BlitEngine::BlockSize)};
                           },
                           loadBlit,
                           [](const Bytes& b) {
                               return readOffsets(b, [](std::istream& in) { offlineComposite()->read(in); });
                           },
                           whole, false});
        t.push_back(
            Format{"shader_include",
                   [] {
                       return dataFiles({"shaders/deferred/ambientlight.frag", "shaders/post/ssao.frag"});
                   },
                   loadShader, lineStarts, none, false});
        t.push_back(Format{"song", songSamples, loadSong, oggPages, whole, false});
        t.push_back(Format{"intro_params", [] { return dataFiles({"intro.dat"}); }, loadPart<OfflineIntro>,
                           partBlocks<OfflineIntro>, [](const Bytes& b) { return parametersRequired(b, 6); },
                           false});
        t.push_back(Format{"flow_params", [] { return dataFiles({"flow.dat"}); }, loadPart<OfflineFlow>,
                           partBlocks<OfflineFlow>, [](const Bytes& b) { return parametersRequired(b, 1); },
                           false});
        t.push_back(Format{"instances", [] { return std::vector<Bytes>{instanceSample(false)}; },
                           loadInstances<false>, instanceBlocks<false>, whole, false});
        t.push_back(Format{"instances_anim", [] { return std::vector<Bytes>{instanceSample(true)}; },
                           loadInstances<true>, instanceBlocks<true>, whole, false});
        // PinHead: its parameter file (raw values between envelopes, so every
        // byte is needed) and its two point files.
        t.push_back(Format{"pinhead_params", [] { return dataFiles({"pinhead.dat"}); },
                           loadPart<OfflinePinHead>, partBlocks<OfflinePinHead>, whole, false});
        // House and Tunnel: the composite and a fixed list of envelopes, every byte needed.
        t.push_back(Format{"house_params", [] { return dataFiles({"house.dat"}); }, loadPart<OfflineHouse>,
                           partBlocks<OfflineHouse>, whole, false});
        t.push_back(Format{"tunnel_params", [] { return dataFiles({"tunnel.dat"}); }, loadPart<OfflineTunnel>,
                           partBlocks<OfflineTunnel>, whole, false});
        t.push_back(
            Format{"voxel_points", [] { return std::vector<Bytes>{pointSample<qm::PointFile::Voxels>()}; },
                   loadPoints<qm::PointFile::Voxels>, pointBlocks<qm::PointFile::Voxels>, whole, false});
        t.push_back(Format{
            "pin_orientations", [] { return std::vector<Bytes>{pointSample<qm::PointFile::Orientations>()}; },
            loadPoints<qm::PointFile::Orientations>, pointBlocks<qm::PointFile::Orientations>, whole, false});
        // The point files as the demo ships them: gzip, read through the same
        // stream as the plain ones; the sample compressed and the shipped file.
        t.push_back(Format{"voxel_points_gz",
                           [] {
                               std::vector<Bytes> out{gzipBytes(pointSample<qm::PointFile::Voxels>())};
                               for (Bytes& b : dataFiles({kShippedVoxels})) out.push_back(std::move(b));
                               return out;
                           },
                           loadPoints<qm::PointFile::Voxels>, gzipBlocks, whole, true});
        // The compressed point files follow the gzstream rules for short cuts and early flips.
        t.back().shortestCut = 2;
        t.push_back(Format{"pin_orientations_gz",
                           [] {
                               std::vector<Bytes> out{gzipBytes(pointSample<qm::PointFile::Orientations>())};
                               for (Bytes& b : dataFiles({kShippedOrientations})) out.push_back(std::move(b));
                               return out;
                           },
                           loadPoints<qm::PointFile::Orientations>, gzipBlocks, whole, true});
        t.back().shortestCut = 2;
        // What each reader's lines name (the input's path counts for all).
        const std::vector<std::pair<std::string, std::vector<std::string>>> names = {
            {"png", {"PNG"}},
            {"jpeg", {"JPEG"}},
            {"mesh", {"mesh", "vertex", "index", "Index", "skinning", "RAWMeshLoader::"}},
            {"mesh_gz", {"mesh", "vertex", "index", "Index", "skinning", "RAWMeshLoader::"}},
            {"lightwave", {"LightwaveSceneLoader::", "Envelope::"}},
            {"envelope", {"Envelope::"}},
            {"blit", {"BlitEngine::"}},
            {"shader_include", {"deferred/ambientlight.frag", "ShaderLoader::"}},
            {"intro_params", {"BlitEngine::", "Envelope::", "PartParameters::", "DemoPart::", "Intro::"}},
            {"flow_params", {"BlitEngine::", "Envelope::", "PartParameters::", "DemoPart::", "Flow::"}},
            {"pinhead_params", {"BlitEngine::", "Envelope::", "PartParameters::", "DemoPart::", "PinHead::"}},
            {"house_params", {"BlitEngine::", "Envelope::", "PartParameters::", "DemoPart::", "House::"}},
            {"tunnel_params", {"BlitEngine::", "Envelope::", "PartParameters::", "DemoPart::", "Tunnel::"}},
            {"instances", {"InstanceFile::"}},
            {"instances_anim", {"InstanceFile::"}},
            {"voxel_points", {"PointFile::"}},
            {"pin_orientations", {"PointFile::"}},
            {"voxel_points_gz", {"PointFile::"}},
            {"pin_orientations_gz", {"PointFile::"}},
        };
        // Formats left out of the list (manifest, gzstream, song) keep no reader names of their
        // own, so their refusals need a reason from the load or a failure line naming the input's
        // path.
        for (Format& format : t)
            for (const auto& entry : names)
                if (entry.first == format.name) format.logNames = entry.second;
        return t;
    }();
    return table;
}

}  // namespace faults
