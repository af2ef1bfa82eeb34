// The hand-made seeds (see SeedWriter.h).
#include "seeds/SeedWriter.h"

#include <sndfile.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "OfflineParts.h"
#include "SceneFiles.h"
#include "scene/Envelope.h"
#include "shared/InstanceFile.h"
#include "shared/PointFile.h"

namespace {

// Directory that every seed goes under. write sets it before anything else, and put and gzip build
// their paths from it.
std::string root;

// Makes <root>/<target> as needed and writes the bytes unchanged. If the stream cannot open the
// file, nothing is written and that seed is simply absent.
void put(const std::string& target, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(root + "/" + target);
    std::ofstream out(root + "/" + target + "/" + name, std::ios::binary);
    out << bytes;
}

// Turns the fixture encoders' byte vectors into the strings that put takes.
std::string str(const loadertest::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// An envelope of keys at 0, 16, 32, ... with values cycling through -1 ... 2.
ember::Ref<ember::Envelope> keyed(int keys, int32_t shape, int32_t behavior) {
    // Pre and post behaviour share one value, so a single argument tests both ends of the
    // envelope.
    ember::Ref<ember::Envelope> envelope(new ember::Envelope);
    envelope->preBehavior = behavior;
    envelope->postBehavior = behavior;
    for (int k = 0; k < keys; ++k) {
        ember::Envelope::Key key;
        key.time = 16.0f * static_cast<float>(k);
        // Cycles through -1, 0, 1, 2: k = 0 gives -1, k = 3 gives 2, and k = 4 gives -1 again.
        key.value = static_cast<float>(k % 4) - 1.0f;
        key.shape = shape;
        envelope->addKey(key);
    }
    return envelope;
}

// Writes whatever save produced; save's result is not checked, so a failed save still leaves its
// partial output as a seed.
template <typename PartType>
std::string saved(PartType& part) {
    std::ostringstream out;
    part.save(out);
    return out.str();
}

// Compresses by writing the text with lwtest::writeFile's compress flag to a scratch file under
// root, then reading that file's raw bytes back and deleting it. The scratch name is fixed, so
// calls must not overlap.
std::string gzip(const std::string& text) {
    const std::string path = root + "/.gz.tmp";
    lwtest::writeFile(path, text, true);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove(path);
    return s.str();
}

}  // namespace

namespace ember::fuzz {

// root has to be set first, since put and gzip read it.
void SeedWriter::write(const std::string& directory) {
    root = directory;
    using namespace ember;

    // Images: the smallest of each colour layout.
    loadertest::PngSpec png;
    png.rows = {255, 0, 0, 128};
    put("png", "rgba1x1.png", str(loadertest::encodePng(png)));
    // Colour type 3 is palette-indexed: two RGB palette entries, and one transparency entry that
    // gives only index 0 an alpha of 128.
    png.colorType = 3;
    png.bitDepth = 8;
    png.width = png.height = 2;
    png.rows = {0, 1, 1, 0};
    png.palette = {255, 0, 0, 0, 255, 0};
    png.transparency = {128};
    put("png", "palette2x2.png", str(loadertest::encodePng(png)));
    // The sample buffer is width × height × components: 8×8×1 = 64 grey samples of 100, and 4×4×3
    // = 48 RGB samples of 30.
    put("jpeg", "grey8x8.jpg", str(loadertest::encodeJpeg(8, 8, 1, loadertest::Bytes(64, 100))));
    put("jpeg", "rgb4x4.jpg", str(loadertest::encodeJpeg(4, 4, 3, loadertest::Bytes(48, 30))));

    // Meshes, with and without skinning, both index sizes.
    loadertest::MeshSpec mesh = loadertest::simpleMesh(0x0B, 6, 2);
    put("mesh", "simple.rmsh", str(loadertest::encodeMesh(mesh)));
    // The same mesh goes to both targets, plain for the ".rmsh" target and gzip-compressed for the
    // ".rmzh" target.
    put("mesh_gz", "simple.rmzh", gzip(str(loadertest::encodeMesh(mesh))));
    loadertest::MeshSpec skinned = loadertest::simpleMesh(0x3F, 4, 4);
    skinned.writeSkin = true;
    skinned.bones = {"root", "arm"};
    skinned.entries = {{0, 1, 0.5f}, {1, 0, 1.0f}};
    put("mesh", "skinned.rmsh", str(loadertest::encodeMesh(skinned)));
    put("mesh_gz", "skinned.rmzh", gzip(str(loadertest::encodeMesh(skinned))));

    // gzip streams: text and a few empty members.
    put("gzstream", "text.gz", gzip("line one\nline two\n" + std::string(3000, 'x')));
    // Compressing empty text still yields a valid stream with no data in it.
    put("gzstream", "empty.gz", gzip(""));

    // LightWave scenes: every item kind, plain and compressed.
    const std::string scene = lwtest::sampleScene();
    put("lightwave", "sample.lws", scene);
    put("lightwave", "sample-gz.lws", gzip(scene));

    // Envelopes: one per key shape and behaviour pair.
    for (int shape = 0; shape <= 5; ++shape) {
        Ref<Envelope> envelope(new Envelope);
        envelope->preBehavior = shape;
        envelope->postBehavior = 5 - shape;
        envelope->tag = shape;
        for (int k = 0; k < 4; ++k) {
            Envelope::Key key;
            key.time = static_cast<float>(k) * 0.75f;
            key.value = static_cast<float>((k * 7) % 5) - 2.0f;
            key.shape = shape;
            key.tension = 0.25f;
            key.param[0] = 0.5f;
            key.param[2] = -0.5f;
            envelope->addKey(key);
        }
        std::ostringstream out;
        envelope->write(out);
        put("envelope", "shape" + std::to_string(shape) + ".envl", out.str());
    }

    // The composite's settings with default effects, and with every effect on.
    Ref<BlitEngine> blit(new BlitEngine);
    blit->createOfflineEffects();
    std::ostringstream defaults;
    blit->write(defaults);
    put("blit", "defaults.blit", defaults.str());
    for (bool& flag : blit->effectFlags) flag = true;
    std::ostringstream all;
    blit->write(all);
    put("blit", "all-effects.blit", all.str());

    // The parts' parameter files: one-key envelopes, and keys of every shape
    // with the composite's effects on; returns the latter.
    auto partSeeds = [](auto* part, const std::string& target) {
        const qm::PartParameters& items = part->parameters();
        for (size_t i = 0; i < items.itemCount(); ++i)
            if (items.isEnvelope(i)) items.setEnvelope(items.itemName(i), keyed(1, Envelope::Linear, 0));
        put(target, "constant.dat", saved(*part));
        int32_t shape = 0;
        for (size_t i = 0; i < items.itemCount(); ++i) {
            if (!items.isEnvelope(i)) continue;
            items.setEnvelope(items.itemName(i), keyed(3, shape % 6, shape % 6));
            ++shape;
        }
        for (bool& flag : part->composite()->effectFlags) flag = true;
        const std::string keys = saved(*part);
        put(target, "keys.dat", keys);
        return keys;
    };
    {
        // The Intro's also ending inside its tail (the rest keeps its defaults).
        Ref<fuzz::OfflineIntro> intro(new fuzz::OfflineIntro);
        const std::string keys = partSeeds(intro.get(), "intro_params");
        // Dropping the last 42 bytes leaves a file that stops partway through the Intro's tail.
        put("intro_params", "short-tail.dat", keys.substr(0, keys.size() - 42));
        Ref<fuzz::OfflinePinHead> pinhead(new fuzz::OfflinePinHead);
        partSeeds(pinhead.get(), "pinhead_params");
        Ref<fuzz::OfflineHouse> house(new fuzz::OfflineHouse);
        partSeeds(house.get(), "house_params");
        Ref<fuzz::OfflineTunnel> tunnel(new fuzz::OfflineTunnel);
        partSeeds(tunnel.get(), "tunnel_params");
    }

    // The Flow's parameter file: with its whole tail, and ending after the envelope.
    {
        Ref<fuzz::OfflineFlow> flow(new fuzz::OfflineFlow);
        // Four stepped keys with behaviour 1 on the camera envelope, saved with the whole tail.
        flow->partEnvelope = keyed(4, Envelope::Stepped, 1);
        const std::string whole = saved(*flow);
        put("flow_params", "tail.dat", whole);
        // Removing exactly TailBytes from the end makes the file stop right after the envelope
        // block, which reaches the optional-tail case.
        put("flow_params", "no-tail.dat", whole.substr(0, whole.size() - qm::FlowModel::TailBytes));
        // Bezier2 keys with behaviour 5, plus a changed deltaX, so this seed differs from tail.dat
        // beyond its envelope.
        flow->partEnvelope = keyed(2, Envelope::Bezier2, 5);
        flow->model().deltaX = 0.5f;
        put("flow_params", "bezier.dat", saved(*flow));
    }

    // Point files: three voxels and two pin matrices, plain and gzip, and none.
    {
        qm::PointFile voxels(qm::PointFile::Voxels);
        std::vector<float> values;
        // Twelve values from -2.0 to 3.5 in steps of 0.5.
        for (int i = 0; i < 12; ++i) values.push_back(0.5f * static_cast<float>(i) - 2.0f);
        voxels.setValues(values);
        put("voxel_points", "three.vox", voxels.bytes());
        put("voxel_points", "three-gz.vox", gzip(voxels.bytes()));
        // A file of this kind with no values set, for the empty case.
        put("voxel_points", "none.vox", qm::PointFile(qm::PointFile::Voxels).bytes());
        qm::PointFile pins(qm::PointFile::Orientations);
        values.clear();
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 16; ++i) values.push_back(i % 5 == 0 ? 1.0f : 0.25f * static_cast<float>(k));
        pins.setValues(values);
        put("pin_orientations", "two.ori", pins.bytes());
        put("pin_orientations", "two-gz.ori", gzip(pins.bytes()));
        put("pin_orientations", "none.ori", qm::PointFile(qm::PointFile::Orientations).bytes());
    }

    // Instance files: three records, none, and an animated one of three
    // frames; each plain and gzip-compressed.
    {
        qm::InstanceFile file;
        // Twelve floats from -1.0 to 1.75 in steps of 0.25.
        for (int i = 0; i < 12; ++i) file.records.push_back(0.25f * static_cast<float>(i) - 1.0f);
        std::ostringstream plain;
        file.write(plain, false);
        put("instances", "three.vbo", plain.str());
        put("instances", "three-gz.vbo", gzip(plain.str()));
        std::ostringstream none;
        qm::InstanceFile().write(none, false);
        put("instances", "empty.vbo", none.str());
        // The same records, now written as an animated file with these frame values, for the
        // animated target.
        file.frames = {0, 2, 1, 2, 3, 0};
        std::ostringstream animated;
        file.write(animated, true);
        put("instances_anim", "three.avbo", animated.str());
        put("instances_anim", "three-gz.avbo", gzip(animated.str()));
    }

    // Shader includes: nesting, a cycle, a missing file, text after '>'.
    put("shader_include", "nested.txt",
        "#version 330\n#include <f1.glsl>\nvoid main() {}\n@@\nfloat a;\n#include <f2.glsl> // b\n@@\nfloat "
        "b;\n");
    // f1 includes f2 and f2 includes f1 again. This seed and missing.txt are the ones refusedSeeds
    // names.
    put("shader_include", "cycle.txt",
        "#include <f1.glsl>\n@@\n#include <f2.glsl>\n@@\n#include <f1.glsl>\n");
    put("shader_include", "missing.txt", "#include <f7.glsl>\n");

    // Songs: tiny WAV files (mono at a rate that needs resampling, stereo at
    // the output rate) and a short Ogg Vorbis file, as the content tool writes.
    struct Song {
        const char* name;
        int format, channels, rate, frames;
    };
    // Each song has a format, channel count, sample rate and frame count. The WAVs are 64 frames
    // long; the Ogg file is 2048 frames.
    for (const Song& song : {Song{"mono22k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 64},
                             Song{"stereo44k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 64},
                             Song{"short.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 2048}}) {
        // libsndfile writes by path rather than through put, so the directory is created here.
        const std::string path = root + "/song/" + song.name;
        std::filesystem::create_directories(root + "/song");
        SF_INFO info{};
        info.format = song.format;
        info.channels = song.channels;
        info.samplerate = song.rate;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // A format the library cannot open for writing just leaves that seed out.
        if (!file) continue;
        // Samples are interleaved, so the buffer holds frames × channels shorts; sf_writef_short
        // counts frames, not samples.
        std::vector<short> pcm(static_cast<size_t>(song.frames) * song.channels);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<short>(8000 * std::sin(0.05 * double(i)));
        sf_writef_short(file, pcm.data(), song.frames);
        sf_close(file);
    }

    // The manifest skeleton.
    put("manifest", "tiny.xml",
        "<?xml version=\"1.0\"?>\n<demo>\n <song file=\"music/song.ogg\" bpm=\"140\"/>\n <framebuffers>"
        "<texture name=\"t\" width=\"64\" height=\"64\"><sampler><filtering "
        "min=\"linear\"/></sampler></texture>"
        "<fbo name=\"f\"><attachment point=\"color0\" texture=\"t\"/></fbo></framebuffers>\n "
        "<shaders><program "
        "name=\"p\" vertex=\"a.vert\" fragment=\"a.frag\"><sampler name=\"s\" "
        "unit=\"0\"/></program></shaders>\n "
        "<textures/>\n <models/>\n</demo>\n");
}

const std::vector<std::string>& SeedWriter::refusedSeeds() {
    // The shader include expansions that must fail: a cycle and a missing file.
    static const std::vector<std::string> refused = {"shader_include/cycle.txt",
                                                     "shader_include/missing.txt"};
    return refused;
}

}  // namespace ember::fuzz
