// A stand-in for the server's blob record: the read routine delivers the bytes in
// configurable pieces with configurable answers, the write routine records each call.
#pragma once

#include "udf_types.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zv::udf::test {

class FakeBlob {
public:
    explicit FakeBlob(std::string data = {}) : data_(std::move(data)) { Reset(); }

    // Pieces delivered per call, used in turn; empty: as much as asked.
    std::vector<std::size_t> pieces;
    // Deliver the last bytes together with the "nothing more" answer.
    bool lastWithZero = false;
    // What the record claims as its size; -1: the real size.
    long claimedSize = -1;
    // The answer given while bytes remain.
    short moreAnswer = 1;

    // Called at each write, inside the call that writes.
    std::function<void()> onWrite;

    // The requests the reader made (their sizes) and the writes made to it.
    std::vector<unsigned short> requests;
    std::vector<std::string> writes;

    TBlob* In() {
        Reset();
        rec_.TotalSize = static_cast<int32_t>(claimedSize < 0 ? static_cast<long>(data_.size()) : claimedSize);
        return &rec_;
    }
    TBlob* Out() {
        Reset();
        return &rec_;
    }
    // A record that names no blob.
    TBlob* Null() {
        Reset();
        rec_.BlobHandle = nullptr;
        return &rec_;
    }

    // Writes made through a record that names no blob.
    static int& StrayWrites() {
        static int n = 0;
        return n;
    }

    std::string Written() const {
        std::string all;
        for (const auto& w : writes) all += w;
        return all;
    }

private:
    void Reset() {
        pos_ = 0;
        turn_ = 0;
        requests.clear();
        writes.clear();
        rec_ = TBlob{};
        rec_.GetSegment = &FakeBlob::Get;
        rec_.PutSegment = &FakeBlob::Put;
        rec_.BlobHandle = this;
        rec_.TotalSize = static_cast<int32_t>(data_.size());
    }

    static short Get(void* handle, unsigned char* buffer, unsigned short size, unsigned short* delivered) {
        auto* self = static_cast<FakeBlob*>(handle);
        self->requests.push_back(size);
        std::size_t n = self->data_.size() - self->pos_;
        if (!self->pieces.empty()) {
            n = std::min(n, self->pieces[self->turn_ % self->pieces.size()]);
            ++self->turn_;
        }
        n = std::min<std::size_t>(n, size);
        std::memcpy(buffer, self->data_.data() + self->pos_, n);
        self->pos_ += n;
        *delivered = static_cast<unsigned short>(n);
        const bool done = self->pos_ == self->data_.size();
        if (done && (self->lastWithZero || n == 0)) return 0;
        return self->moreAnswer;
    }

    static void Put(void* handle, const unsigned char* buffer, unsigned short length) {
        if (handle == nullptr) {
            ++StrayWrites();
            return;
        }
        auto* self = static_cast<FakeBlob*>(handle);
        self->writes.emplace_back(reinterpret_cast<const char*>(buffer), length);
        if (self->onWrite) self->onWrite();
    }

    std::string data_;
    std::size_t pos_ = 0;
    std::size_t turn_ = 0;
    TBlob rec_{};
};

}  // namespace zv::udf::test
