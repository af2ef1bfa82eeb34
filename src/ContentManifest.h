#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "core/Object.h"
#include "sound/audio/AudioOutput.h"

class TiXmlElement;

namespace ember {

class Song;
class SoundDevice;
struct TextureState;

// Reads the content manifest (data/demo.xml) within the log section
// "content": the song first, then the sections "framebuffers" (render
// targets, cube maps, render buffers, then the framebuffers over them),
// "shaders" (programs from data/shaders/), "textures" (images and cube maps
// from data/textures/) and "models" (meshes from data/models/), in that order
// whatever their order in the file. Everything it creates is registered
// under its manifest name in the texture, framebuffer, program and mesh
// registries. One reader serves one load.
class ContentManifest {
public:
    // What the song element chose: the opened song (tempo set) and the stretch
    // the demo plays (start beat, stop beat, looping).
    struct SongChoice {
        Ref<Song> song;
        float start = 0;
        float stop = 0;
        bool looping = false;
    };

    // screenWidth x screenHeight is the size "screen" means in a render
    // target's size; anisotropy is the level asked for (1 or below: none) and
    // maxAnisotropy the driver's greatest; the song plays on soundDevice.
    // progress, when set, is called after each entry with the loading
    // progress (framebuffers up to 0.1, programs to 0.2, textures to 0.8,
    // meshes to 1).
    ContentManifest(int32_t screenWidth, int32_t screenHeight, float anisotropy, float maxAnisotropy,
                    SoundDevice* soundDevice, std::function<void(float)> progress);

    // Reads path. The song element's values go into song as they are read
    // (what is not reached keeps its value). False after the logged reason;
    // what was registered before the failure stays registered.
    bool load(const std::string& path, SongChoice& song);

private:
    // Reads the song element and starts decoding its file; openSong() makes
    // the song once the other sections are loaded.
    bool loadSong(TiXmlElement* demo, SongChoice& song);
    bool openSong(SongChoice& song);
    bool loadFramebuffers(TiXmlElement* section);
    bool loadShaders(TiXmlElement* section);
    bool loadTextures(TiXmlElement* section);
    bool loadModels(TiXmlElement* section);
    // Applies an image's "sampler" child to state and to anisotropy (the
    // level its texture gets); false after the logged reason when "filtering"
    // or "wrap" names nothing.
    bool readTextureSampler(TiXmlElement* e, TextureState& state, float& anisotropy);
    void showProgress(float progress);

    int32_t screenWidth_;
    int32_t screenHeight_;
    float anisotropy_;
    float maxAnisotropy_;
    SoundDevice* soundDevice_;
    std::function<void(float)> progress_;
    // The song decoding on a worker thread while the sections load.
    std::string songPath_;
    int songTempo_ = 0;
    std::future<audio::AudioOutput::DecodedFile> songDecoding_;
};

}  // namespace ember
