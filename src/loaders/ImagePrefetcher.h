#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loaders/ImageLoader.h"

namespace ember {

class JPEGLoader;
class PNGLoader;

// Decodes a list of image files on worker threads, in list order, while the
// main thread makes textures of the ones already done. Each decoding uses
// loaders of its own and keeps what they log (Logger::Capture) for the main
// thread to write when it takes the image, so the log reads as if the images
// had been decoded one after the other where they are taken. A job no worker
// has started yet when it is taken is decoded by the taker itself, so the
// list is decoded whether or not any worker could be started.
class ImagePrefetcher {
public:
    struct Job {
        std::string path;
        bool jpeg = false;         // decoded by the JPEG loader, else the PNG loader
        bool premultiply = false;  // PNG only: colour multiplied by alpha
    };

    ImagePrefetcher() = default;
    // Stops the workers after the images they are decoding; the rest are dropped.
    ~ImagePrefetcher();
    ImagePrefetcher(const ImagePrefetcher&) = delete;
    ImagePrefetcher& operator=(const ImagePrefetcher&) = delete;

    // Starts decoding jobs (with their mipmap levels when mipmaps is set) on
    // up to `workers` threads (0: one per hardware thread). False when no
    // thread could be started: take then decodes every job itself.
    bool start(std::vector<Job> jobs, bool mipmaps, unsigned workers = 0);
    // Number of jobs given to start.
    size_t size() const { return jobs_.size(); }
    // Waits for job index (or decodes it, when no worker has started it) and
    // hands over its image; the lines its loader logged are written to the
    // log first. False when it failed to decode (its lines say why), when the
    // index is out of range or when it was taken already.
    bool take(size_t index, PreparedImage& prepared);

private:
    struct Result {
        PreparedImage prepared;
        std::vector<std::string> lines;
        bool done = false;
        bool decoded = false;
        bool taken = false;
    };

    void work();
    // Decodes job index on the calling thread and stores its result.
    void decode(size_t index, PNGLoader& png, JPEGLoader& jpeg);
    void stop();

    std::vector<Job> jobs_;
    std::vector<Result> results_;
    // Set by whoever decodes the job: a worker or the taker.
    std::unique_ptr<std::atomic<bool>[]> claimed_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stopping_{false};
    bool mipmaps_ = false;
};

}  // namespace ember
