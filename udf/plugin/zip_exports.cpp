// The compression and conversion functions.
#include "exports.h"

#include "blob_io.h"
#include "results.h"
#include "zlib_funcs.h"

#include <optional>
#include <string>

using zv::udf::BlobBytes;
using zv::udf::BlobResult;
using zv::udf::CallKind;
using zv::udf::CallNeed;
using zv::udf::HasBlob;
using zv::udf::HasBlob4;
using zv::udf::HasOutBlob;
using zv::udf::MessageResult;
using zv::udf::NoBlobResult;
using zv::udf::ReadBlobText;
using zv::udf::TextBytes;

// Text inputs are measured with TextBytes, blob inputs with BlobBytes, before any packing is done.
XML_EXPORT char* szips(const char* text) {
    if (text == nullptr) return nullptr;
    // The lambda returns an optional so that MessageResult takes the same result type it does for
    // the XML functions.
    return MessageResult(CallNeed(CallKind::Pack, TextBytes(text)), [&]() -> std::optional<zv::TXMLText> { return zv::udf::CompressToBase64(text); });
}

XML_EXPORT char* bzips(TBlob* blob) {
    if (!HasBlob(blob)) return nullptr;
    return MessageResult(CallNeed(CallKind::Pack, BlobBytes(blob)), [&]() -> std::optional<zv::TXMLText> {
        // The blob is read only inside the lambda, after CallNeed; a blob too large to take whole
        // gives a null result.
        auto text = zv::udf::CallBlobText(*blob);
        if (!text) return std::nullopt;
        return zv::udf::CompressToBase64(*text);
    });
}

XML_EXPORT void szipb(const char* text, TBlob* out) {
    if (text == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    // The same packed base64 text as szips, but it goes to the output blob.
    BlobResult(out, CallNeed(CallKind::Pack, TextBytes(text)), [&]() -> std::optional<zv::TXMLText> { return zv::udf::CompressToBase64(text); });
}

XML_EXPORT void bzipb(TBlob* blob, TBlob* out) {
    if (!HasBlob(blob) || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Pack, BlobBytes(blob)), [&]() -> std::optional<zv::TXMLText> {
        auto text = zv::udf::CallBlobText(*blob);
        if (!text) return std::nullopt;
        return zv::udf::CompressToBase64(*text);
    });
}

// A text result ends at its first NUL and holds at most kMaxTextResult bytes:
// one byte more is kept so that a longer one is still refused as too long.
XML_EXPORT char* sunzips(const char* text) {
    if (text == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Pack, TextBytes(text)), [&]() -> std::optional<zv::TXMLText> {
        // Bytes beyond the first NUL are dropped, though the stream is still unpacked to its end
        // and checked.
        return zv::udf::DecompressTextFromBase64(text, zv::udf::kMaxTextResult + 1);
    });
}

XML_EXPORT char* bunzips(TBlob* blob) {
    if (!HasBlob(blob)) return nullptr;
    return MessageResult(CallNeed(CallKind::Pack, BlobBytes(blob)), [&]() -> std::optional<zv::TXMLText> {
        auto text = zv::udf::CallBlobText(*blob);
        if (!text) return std::nullopt;
        return zv::udf::DecompressTextFromBase64(*text, zv::udf::kMaxTextResult + 1);
    });
}

// A blob result may hold no more than a blob input: unpacking stops there.
XML_EXPORT void sunzipb(const char* text, TBlob* out) {
    if (text == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Pack, TextBytes(text)), [&]() -> std::optional<zv::TXMLText> {
        // A stream that unpacks past kBlobReadLimit throws instead of returning a shortened blob.
        return zv::udf::DecompressFromBase64(text, zv::udf::kBlobReadLimit);
    });
}

XML_EXPORT void bunzipb(TBlob* blob, TBlob* out) {
    if (!HasBlob(blob) || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Pack, BlobBytes(blob)), [&]() -> std::optional<zv::TXMLText> {
        auto text = zv::udf::CallBlobText(*blob);
        if (!text) return std::nullopt;
        return zv::udf::DecompressFromBase64(*text, zv::udf::kBlobReadLimit);
    });
}

XML_EXPORT char* b2s(TBlob* blob) {
    if (!HasBlob4(blob)) return nullptr;
    // ReadBlobText is used here, not CallBlobText as the packing functions use.
    return MessageResult(CallNeed(CallKind::Pack, BlobBytes(blob)), [&]() -> std::optional<zv::TXMLText> { return ReadBlobText(*blob); });
}

XML_EXPORT void s2b(const char* text, TBlob* out) {
    if (!HasOutBlob(out)) return NoBlobResult(out);
    // Unlike every other function, it writes straight through WriteBlob with no CallNeed and no
    // result wrapper; a null text is not refused but goes through ValueText.
    zv::udf::WriteBlob(*out, zv::udf::ValueText(text));
}
