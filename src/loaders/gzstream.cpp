/*
 * Implements a read-only std::streambuf over zlib's gzFile, and an istream that owns one. open
 * obtains the handle and the buffer, and underflow refills the get area from gzread on demand.
 * close releases the handle but keeps the buffer for a later open; the destructor frees it.
 * gzifstream forwards open and close to its buffer and turns their failures into failbit.
 */
#include "loaders/gzstream.h"

#include "core/FileObserver.h"

namespace ember {

gzfilebuf::gzfilebuf() = default;

gzfilebuf::~gzfilebuf() {
    close();
    // The buffer survives close, so it is freed only here.
    if (ownsBuffer_) delete[] buffer_;
    buffer_ = nullptr;
}

gzfilebuf* gzfilebuf::open(const char* path, std::ios_base::openmode mode) {
    if (file_ || !path) return nullptr;
    // Streams are only ever read; refuse writing modes instead of half-supporting them.
    if ((mode & std::ios_base::in) == 0 || (mode & std::ios_base::out) != 0) return nullptr;
    file_ = gzopen(path, "rb");
    if (!file_) return nullptr;
    FileObserver::notify(path);
    // Allocated on the first open only; reopening after a close reuses the same buffer.
    if (!buffer_) buffer_ = new char[bufferSize_];
    ownsBuffer_ = true;
    mode_ = mode | std::ios_base::binary;
    // An empty get area makes the first read call underflow.
    setg(buffer_, buffer_, buffer_);
    setp(nullptr, nullptr);
    return this;
}

gzfilebuf* gzfilebuf::close() {
    if (!file_) return nullptr;
    sync();
    int rc = gzclose(file_);
    file_ = nullptr;
    mode_ = std::ios_base::openmode();
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    // The handle is dropped even when gzclose reports an error, so the buffer can be opened again
    // either way.
    return rc == Z_OK ? this : nullptr;
}

gzfilebuf::int_type gzfilebuf::underflow() {
    // Bytes are still buffered: return the next one without reading.
    if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!file_ || (mode_ & std::ios_base::in) == 0) return traits_type::eof();
    // A damaged file makes gzread return -1; treat it as the end of the data.
    int got = gzread(file_, buffer_, static_cast<unsigned>(bufferSize_));
    // Leaving an empty get area means every later read comes back here and asks zlib again.
    if (got <= 0) {
        setg(buffer_, buffer_, buffer_);
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

int gzfilebuf::error(std::string* text) const {
    int code = Z_OK;
    const char* message = nullptr;
    // Without an open file, code stays Z_OK and the text is emptied.
    if (file_) message = gzerror(file_, &code);
    if (text) text->assign(message ? message : "");
    return code;
}

std::streamsize gzfilebuf::showmanyc() {
    if (!file_ || (mode_ & std::ios_base::in) == 0) return -1;
    // Counts only bytes already in the get area, never what zlib could still deliver.
    return egptr() - gptr();
}

gzfilebuf::pos_type gzfilebuf::seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) {
    return pos_type(off_type(-1));
}

gzfilebuf::pos_type gzfilebuf::seekpos(pos_type, std::ios_base::openmode) {
    return pos_type(off_type(-1));
}

int gzfilebuf::sync() {
    // Nothing is ever written, so there is nothing to flush.
    return 0;
}

gzifstream::gzifstream() : std::istream(nullptr) {
    // The base is built with no buffer because buf_ is constructed after it; init attaches buf_
    // once members exist.
    init(&buf_);
}

gzifstream::gzifstream(const char* path, std::ios_base::openmode mode) : std::istream(nullptr) {
    init(&buf_);
    open(path, mode);
}

gzifstream::~gzifstream() = default;

void gzifstream::open(const char* path, std::ios_base::openmode mode) {
    // in is always added, so a caller's mode cannot omit it; success clears earlier fail and eof
    // bits, so one stream can be used for another file.
    if (!buf_.open(path, mode | std::ios_base::in))
        setstate(std::ios_base::failbit);
    else
        clear();
}

void gzifstream::close() {
    // Also fails when nothing was open.
    if (!buf_.close()) setstate(std::ios_base::failbit);
}

}  // namespace ember
