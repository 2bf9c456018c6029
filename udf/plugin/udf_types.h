// The shapes in which the database server hands values to the functions and takes
// results back. The server passes every parameter by reference.
#pragma once

#include <cstdint>

// Marks the entry points the server binds by name; everything else stays hidden.
#define XML_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
// The server's read routine: fills at most `size` bytes, stores the count delivered and
// answers 0 once nothing more can be read (possibly together with the last bytes).
typedef short (*TGetSegment)(void* handle, unsigned char* buffer, unsigned short size,
                             unsigned short* delivered);
// The server's write routine of an output blob; the length is a 16-bit count.
typedef void (*TPutSegment)(void* handle, const unsigned char* buffer, unsigned short length);
// Present after the write routine in the server's record; never used here.
typedef int32_t (*TSeekSegment)(void* handle, unsigned short mode, int32_t offset);
}

// The server's blob record, field for field.
struct TBlob {
    TGetSegment GetSegment;
    void* BlobHandle;          // zero: no blob
    int32_t SegmentCount;      // not used
    int32_t MaxSegmentLength;  // not used
    int32_t TotalSize;         // what the server claims; only a hint for reading
    TPutSegment PutSegment;
    TSeekSegment Seek;
};

// The server's timestamp: days since 17 November 1858 and 1/10000 s since midnight.
struct TISC_TIMESTAMP {
    int32_t timestamp_date;
    uint32_t timestamp_time;
};
