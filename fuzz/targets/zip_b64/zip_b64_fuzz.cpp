// Any text handed to the decompressing functions either unpacks or fails with the
// damaged-data error, within the output bound; and whatever is compressed comes back.
#include "base64.h"
#include "zlib_funcs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kLimit = 1 << 20;

    try {
        const std::string out = zv::udf::DecompressFromBase64(input, kLimit);
        if (out.size() > kLimit) std::abort();
    } catch (const zv::udf::EZipError&) {
    }
    // The raw bytes as a zlib stream too, so the fuzzer reaches inflate directly.
    try {
        const std::string out = zv::udf::Inflate(input, kLimit);
        if (out.size() > kLimit) std::abort();
    } catch (const zv::udf::EZipError&) {
    }

    const std::string encoded = zv::udf::Base64Encode(input);
    if (zv::udf::Base64Decode(encoded) != input) std::abort();
    if (size <= 4096) {
        if (zv::udf::DecompressFromBase64(zv::udf::CompressToBase64(input)) != input) std::abort();
    }
    return 0;
}
