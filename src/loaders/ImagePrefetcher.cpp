/*
 * Decodes a job list on worker threads that draw indices in order from a shared atomic counter,
 * while take hands each result to the caller. Whichever thread flips a job's claimed flag first,
 * worker or taker, decodes it, so no job is decoded twice. Results are stored under mutex_, and
 * finished_ wakes takers waiting for them. start calls stop first, so the arrays are replaced only
 * after earlier workers are joined.
 */
#include "loaders/ImagePrefetcher.h"

#include <algorithm>
#include <system_error>

#include "core/Logger.h"
#include "loaders/JPEGLoader.h"
#include "loaders/PNGLoader.h"

namespace ember {

ImagePrefetcher::~ImagePrefetcher() {
    stop();
}

void ImagePrefetcher::stop() {
    // Workers check stopping_ only between jobs, so joining waits for the decodes already running.
    stopping_ = true;
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

bool ImagePrefetcher::start(std::vector<Job> jobs, bool mipmaps, unsigned workers) {
    stop();
    jobs_ = std::move(jobs);
    results_ = std::vector<Result>(jobs_.size());
    claimed_.reset(new std::atomic<bool>[jobs_.size()]);
    for (size_t k = 0; k < jobs_.size(); ++k) claimed_[k] = false;
    mipmaps_ = mipmaps;
    next_ = 0;
    stopping_ = false;
    // Zero means one worker per hardware thread, and at least one when that count is unknown.
    // Never more threads than jobs are started; an empty list starts none and still returns true.
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::min<size_t>(workers, jobs_.size()));
    for (unsigned k = 0; k < workers; ++k) {
        try {
            threads_.emplace_back(&ImagePrefetcher::work, this);
        } catch (const std::system_error&) {
            // Fewer workers only take longer: what none starts, take decodes.
            break;
        }
    }
    return !threads_.empty() || jobs_.empty();
}

void ImagePrefetcher::work() {
    PNGLoader png;
    JPEGLoader jpeg;
    for (;;) {
        if (stopping_) return;
        // Each worker gets a distinct index; a job the taker has already claimed is skipped.
        const size_t index = next_++;
        if (index >= jobs_.size()) return;
        if (!claimed_[index].exchange(true)) decode(index, png, jpeg);
    }
}

void ImagePrefetcher::decode(size_t index, PNGLoader& png, JPEGLoader& jpeg) {
    const Job& job = jobs_[index];
    PreparedImage prepared;
    bool decoded = false;
    std::vector<std::string> lines;
    {
        Logger::Capture capture;
        png.setMipmaps(mipmaps_);
        jpeg.setMipmaps(mipmaps_);
        png.setPremultiply(job.premultiply);
        ImageLoader& loader = job.jpeg ? static_cast<ImageLoader&>(jpeg) : png;
        decoded = loader.prepareImage(job.path, prepared);
        // The lines are moved out while the capture is still in scope.
        lines.swap(capture.lines());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Result& result = results_[index];
    result.prepared = std::move(prepared);
    result.lines = std::move(lines);
    result.decoded = decoded;
    result.done = true;
    finished_.notify_all();
}

bool ImagePrefetcher::take(size_t index, PreparedImage& prepared) {
    if (index >= results_.size()) return false;
    // An unclaimed job is decoded here, on the caller's thread, with loaders of its own; otherwise
    // the wait below covers a decode still running.
    if (!claimed_[index].exchange(true)) {
        PNGLoader png;
        JPEGLoader jpeg;
        decode(index, png, jpeg);
    }
    std::vector<std::string> lines;
    bool decoded = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Result& result = results_[index];
        // A second take of the same index returns false without waiting.
        if (result.taken) return false;
        finished_.wait(lock, [&] { return result.done; });
        result.taken = true;
        prepared = std::move(result.prepared);
        lines = std::move(result.lines);
        decoded = result.decoded;
    }
    // The captured lines are written after the lock is released.
    Logger::instance().writeLines(lines);
    return decoded;
}

}  // namespace ember
