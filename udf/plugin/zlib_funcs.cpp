#include "zlib_funcs.h"

#include "base64.h"

#include "core/xml_budget.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace zv::udf {

namespace {

// zlib counts in 32-bit units; larger inputs go through in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;

// zlib's own blocks, served from room the call has counted before zlib asks:
// it may take no more than that (it answers Z_MEM_ERROR past it).
class TZlibHeap {
public:
    explicit TZlibHeap(std::size_t room) : left_(room) {}
    void Serve(z_stream& z) {
        z.zalloc = &Alloc;
        z.zfree = &Free;
        z.opaque = this;
    }
    // What zlib holds now.
    std::size_t Used() const { return used_; }

private:
    // Each block begins with its size.
    static constexpr std::size_t kHead = alignof(std::max_align_t);

    static voidpf Alloc(voidpf opaque, uInt items, uInt size) {
        auto* self = static_cast<TZlibHeap*>(opaque);
        const std::size_t n = std::size_t{items} * size + kHead;
        if (n > self->left_) return Z_NULL;
        auto* p = static_cast<char*>(std::malloc(n));
        if (p == nullptr) return Z_NULL;
        std::memcpy(p, &n, sizeof n);
        self->left_ -= n;
        self->used_ += n;
        return p + kHead;
    }
    static void Free(voidpf opaque, voidpf block) {
        auto* self = static_cast<TZlibHeap*>(opaque);
        char* p = static_cast<char*>(block) - kHead;
        std::size_t n;
        std::memcpy(&n, p, sizeof n);
        self->left_ += n;
        self->used_ -= n;
        std::free(p);
    }

    std::size_t left_;
    std::size_t used_ = 0;
};

// The most zlib takes for one stream: deflate at the default level (its window,
// hash chains and pending output, about 262 KB), inflate (its state and a 32 KB
// window).
constexpr std::size_t kDeflateRoom = std::size_t{288} << 10;
constexpr std::size_t kInflateRoom = std::size_t{48} << 10;

// A deflate state with the heap it lives in.
struct TDeflater {
    TZlibHeap heap{kDeflateRoom};
    z_stream z{};
    TDeflater() {
        heap.Serve(z);
        if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
    }
    ~TDeflater() { deflateEnd(&z); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;
};

// Deflate states kept between calls: making one for every call made the heap
// grow and shrink each time, which cost far more than compressing a short text.
class TDeflaterPool {
public:
    TDeflaterPool() { idle_.reserve(kKeptDeflaters); }

    std::unique_ptr<TDeflater> Take() {
        {
            const std::lock_guard lock(lock_);
            if (!idle_.empty()) {
                auto d = std::move(idle_.back());
                idle_.pop_back();
                return d;
            }
        }
        return std::make_unique<TDeflater>();
    }
    void Put(std::unique_ptr<TDeflater> d) {
        // Reset leaves nothing of the last text.
        if (deflateReset(&d->z) != Z_OK) return;
        const std::lock_guard lock(lock_);
        if (idle_.size() < kKeptDeflaters) idle_.push_back(std::move(d));
    }
    std::size_t Idle() {
        const std::lock_guard lock(lock_);
        return idle_.size();
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<TDeflater>> idle_;
};

// Never destroyed, like the budget: a call still running as the process ends
// never finds it gone.
TDeflaterPool& Deflaters() {
    static TDeflaterPool& pool = *new TDeflaterPool;
    return pool;
}

// A deflate state for one call, counted against it while the call has it.
class TDeflateLease {
public:
    TDeflateLease() {
        charge_.Hold(kDeflateRoom);
        d_ = Deflaters().Take();
        charge_.Hold(d_->heap.Used());
    }
    ~TDeflateLease() { Deflaters().Put(std::move(d_)); }
    TDeflateLease(const TDeflateLease&) = delete;
    TDeflateLease& operator=(const TDeflateLease&) = delete;
    z_stream& Stream() { return d_->z; }

private:
    TXMLMemoryCharge charge_;
    std::unique_ptr<TDeflater> d_;
};

// An inflate state for one stream, its memory counted before zlib takes it.
class TInflater {
public:
    TInflater() {
        charge_.Hold(kInflateRoom);
        heap_.Serve(z);
        if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    }
    ~TInflater() { inflateEnd(&z); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    z_stream z{};

private:
    TXMLMemoryCharge charge_;
    TZlibHeap heap_{kInflateRoom};
};

// zlib's output, whose length is known only once the stream ends. While it
// is small it lives on the heap and grows by doubling. Past that it takes room
// at once for all it is expected to reach, as address space mapped from the
// system: it never moves again, and it grows no further than the huge page
// being written, so that it touches no page that is not written. Growing into
// a new mapping each time cost a page fault for every page of every copy,
// which took longer than the unpacking, and held the old copy beside the new.
class TStreamOutput {
public:
    // first: the size to begin with; room: what it is expected to reach.
    TStreamOutput(std::size_t first, std::size_t room) : room_(std::max(first, room)) { Resize(first); }

    char* Data() { return text_.data(); }
    std::size_t Size() const { return text_.size(); }
    // Grows, but to no more than most bytes.
    void Grow(std::size_t most) {
        const std::size_t size = text_.size();
        std::size_t next = std::max(size * 2, kFirst);
        // In its room, no further than the huge page being written (whose
        // last byte the closing NUL takes).
        if (size >= kSystemFrom) next = std::min(next, ((size + 1) / kHugePage + 1) * kHugePage - 1);
        Resize(std::min(most, next));
    }
    // The text of the first used bytes; it stays counted while the call lives.
    TXMLText Take(std::size_t used) {
        text_.resize(used);
        charge_.Keep();
        return std::move(text_);
    }

    static constexpr std::size_t kFirst = 16384;

private:
    void Resize(std::size_t n) {
        if (n > text_.capacity()) {
            const std::size_t capacity = n < kSystemFrom ? n : std::max(n, room_);
            // The old buffer is there until its bytes are copied.
            charge_.Add(Held(capacity, n));
            text_.reserve(capacity);
        }
        // Counted before the bytes are touched.
        charge_.Hold(Held(text_.capacity(), n));
        text_.resize(n);
    }

    // What a buffer takes: room of huge pages takes them one by one as it is
    // written, whole, its closing NUL included.
    static std::size_t Held(std::size_t capacity, std::size_t size) {
        if (capacity < kHugePage) return capacity;
        return std::min(capacity + 1, (size + kHugePage) / kHugePage * kHugePage);
    }

    const std::size_t room_;
    TXMLText text_;
    // Every buffer counts against the memory of the call while the call lives.
    TXMLMemoryCharge charge_;
};

// The part of an output that a text result gives: the bytes up to the first
// NUL, and no more than keep of them. The rest goes through a small window,
// only so that the stream is checked to its end.
class TTextOutput {
public:
    explicit TTextOutput(std::size_t keep) : keep_(keep), full_(keep == 0) {
        charge_.Hold(keep_ + 1);
        text_.resize(keep_);
    }

    // Where the next bytes go: at most n of them.
    std::pair<char*, std::size_t> Room(std::size_t n) {
        if (!full_) return {text_.data() + size_, std::min(n, keep_ - size_)};
        if (!window_) {
            charge_.Add(kWindow);
            window_ = std::make_unique<char[]>(kWindow);
        }
        return {window_.get(), std::min(n, kWindow)};
    }
    // n bytes went where Room said.
    void Wrote(std::size_t n) {
        if (full_) return;
        const char* at = text_.data() + size_;
        if (const void* nul = std::memchr(at, '\0', n)) {
            size_ += static_cast<std::size_t>(static_cast<const char*>(nul) - at);
            full_ = true;
        } else {
            size_ += n;
            full_ = size_ == keep_;
        }
    }
    // The bytes kept; they stay counted while the call lives.
    TXMLText Take() {
        text_.resize(size_);
        charge_.Keep();
        return std::move(text_);
    }

private:
    static constexpr std::size_t kWindow = std::size_t{32} << 10;
    const std::size_t keep_;
    std::size_t size_ = 0;
    bool full_;
    TXMLText text_;
    std::unique_ptr<char[]> window_;
    TXMLMemoryCharge charge_;
};

// The whole output, in one buffer.
class TWholeOutput {
public:
    TWholeOutput(std::size_t first, std::size_t room) : out_(first, room) {}
    std::pair<char*, std::size_t> Room(std::size_t n) {
        if (size_ == out_.Size()) out_.Grow(size_ + n);
        return {out_.Data() + size_, std::min(n, out_.Size() - size_)};
    }
    void Wrote(std::size_t n) { size_ += n; }
    TXMLText Take() { return out_.Take(size_); }

private:
    TStreamOutput out_;
    std::size_t size_ = 0;
};

// Unpacks the zlib stream into out, until it ends or has given limit + 1
// bytes, which shows that it unpacks beyond the limit.
template <class Output>
void InflateInto(std::string_view stream, std::size_t limit, Output& out) {
    TInflater s;
    const std::size_t most = limit + 1;
    std::size_t produced = 0;
    const auto* in = reinterpret_cast<const Bytef*>(stream.data());
    std::size_t inLeft = stream.size();
    for (;;) {
        if (produced == most) throw EZipError();
        const auto [at, room] = out.Room(std::min(most - produced, kSlice));
        const std::size_t inPiece = std::min(inLeft, kSlice);
        s.z.next_in = const_cast<Bytef*>(in);
        s.z.avail_in = static_cast<uInt>(inPiece);
        s.z.next_out = reinterpret_cast<Bytef*>(at);
        s.z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        const std::size_t usedIn = inPiece - s.z.avail_in;
        in += usedIn;
        inLeft -= usedIn;
        const std::size_t wrote = room - s.z.avail_out;
        produced += wrote;
        out.Wrote(wrote);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc == Z_OK) continue;
        // Z_BUF_ERROR with all input taken and room left: the stream ends early.
        if (rc == Z_BUF_ERROR && (inLeft > 0 || s.z.avail_out == 0)) continue;
        throw EZipError();
    }
    if (produced > limit) throw EZipError();
}

}  // namespace

std::size_t KeptDeflaters() { return Deflaters().Idle(); }

TXMLText CompressToBase64(std::string_view bytes) {
    TDeflateLease state;
    z_stream& z = state.Stream();
    // Room for the most deflate may write; a document shrinks to a fraction of it.
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(bytes.size()));
    TStreamOutput packed(std::min(bound, std::max(TStreamOutput::kFirst, bytes.size() / 4)), bound);
    std::size_t written = 0;
    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t inLeft = bytes.size();
    for (;;) {
        if (written == packed.Size()) packed.Grow(SIZE_MAX);
        const std::size_t inPiece = std::min(inLeft, kSlice);
        const std::size_t outPiece = std::min(packed.Size() - written, kSlice);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inPiece);
        z.next_out = reinterpret_cast<Bytef*>(packed.Data() + written);
        z.avail_out = static_cast<uInt>(outPiece);
        const int flush = inPiece == inLeft ? Z_FINISH : Z_NO_FLUSH;
        const int rc = deflate(&z, flush);
        const std::size_t usedIn = inPiece - z.avail_in;
        in += usedIn;
        inLeft -= usedIn;
        written += outPiece - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();
    }
    return Base64Encode(packed.Take(written));
}

TXMLText Inflate(std::string_view stream, std::size_t limit) {
    if (stream.empty()) return {};
    const std::size_t most = limit + 1;
    TWholeOutput out(std::min(most, std::max(TStreamOutput::kFirst, stream.size() * 4)), most);
    InflateInto(stream, limit, out);
    return out.Take();
}

TXMLText InflateText(std::string_view stream, std::size_t keep, std::size_t limit) {
    if (stream.empty()) return {};
    TTextOutput out(keep);
    InflateInto(stream, limit, out);
    return out.Take();
}

TXMLText DecompressFromBase64(std::string_view text, std::size_t limit) {
    return Inflate(Base64Decode(text), limit);
}

TXMLText DecompressTextFromBase64(std::string_view text, std::size_t keep, std::size_t limit) {
    return InflateText(Base64Decode(text), keep, limit);
}

}  // namespace zv::udf
