// Any text handed to the decompressing functions either unpacks or fails with the
// damaged-data error, within the output bound; and whatever is compressed comes back.
#include "base64.h"
#include "zlib_funcs.h"

#include <algorithm>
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
    // The raw bytes as a zlib stream too, so the fuzzer reaches inflate directly;
    // what a text result keeps of it is the same as the whole output gives.
    constexpr std::size_t kKeep = 1000;
    std::string whole, text;
    bool wholeFails = false, textFails = false;
    try {
        whole = zv::udf::Inflate(input, kLimit);
        if (whole.size() > kLimit) std::abort();
    } catch (const zv::udf::EZipError&) {
        wholeFails = true;
    }
    try {
        text = zv::udf::InflateText(input, kKeep, kLimit);
    } catch (const zv::udf::EZipError&) {
        textFails = true;
    }
    if (wholeFails != textFails) std::abort();
    if (!wholeFails && text != whole.substr(0, std::min(whole.find('\0'), kKeep))) std::abort();

    const std::string encoded = zv::udf::Base64Encode(input);
    if (zv::udf::Base64Decode(encoded) != input) std::abort();
    if (size <= 4096) {
        if (zv::udf::DecompressFromBase64(zv::udf::CompressToBase64(input)) != input) std::abort();
    }
    return 0;
}
