// The XML value functions: get, set, sub, insert, count, path and find, each on a
// document given as text or as a blob. Every call builds its own tree and frees it.
#include "exports.h"

#include "blob_io.h"
#include "conversions.h"
#include "results.h"

#include "core/xmls.h"

#include <memory>
#include <optional>
#include <string>

using zv::TXMLNode;
using zv::udf::BlobSize;
using zv::udf::CallBlobText;
using zv::udf::BlobResult;
using zv::udf::CallKind;
using zv::udf::CallNeed;
using zv::udf::CallSettled;
using zv::udf::HasBlob;
using zv::udf::HasBlob4;
using zv::udf::HasOutBlob;
using zv::udf::MessageResult;
using zv::udf::NoBlobResult;
using zv::udf::NullOnErrorResult;
using zv::udf::ProcessSettings;
using zv::udf::TextSize;
using zv::udf::TimestampResult;
using zv::udf::TimestampValueResult;
using zv::udf::ValueResult;
using zv::udf::ValueText;

namespace {

using Text = std::optional<std::string>;
// A whole document as a result: in memory that goes back to the system.
using Document = std::optional<zv::TXMLText>;

// A document as a function takes it: the text parameter where it stands (the
// server keeps it for the call), or a blob's bytes read into memory the call
// keeps (a blob is read once, whatever the starts of the call); nothing when a
// blob is too large to take whole.
class Doc {
public:
    // A text parameter always gives a present document, whose length runs to its first NUL; every
    // caller refuses a null pointer before building one.
    explicit Doc(const char* text) : text_(text) {}
    // From a blob read, an empty optional makes a Doc that tests false, so every helper below
    // returns its own empty result without parsing.
    explicit Doc(std::optional<std::string_view> text) : text_(text) {}

    // False only for a blob that could not be taken whole; a text parameter always tests true.
    explicit operator bool() const { return text_.has_value(); }
    // Use only after the bool test. The view points into the server's parameter or the call's
    // memory, so it must not outlive the call.
    std::string_view operator*() const { return *text_; }

private:
    std::optional<std::string_view> text_;
};

// CallBlobText gives the blob's bytes as the call holds them, or an empty optional, which makes a
// Doc that tests false.
Doc BlobDocument(TBlob* doc) { return Doc(CallBlobText(*doc)); }

Doc TextDocument(const char* doc) { return Doc(doc); }

// Unlike ParseToRead it does not settle the call, because Sub still builds the text of a node
// after parsing.
std::unique_ptr<TXMLNode> Parse(std::string_view doc) { return TXMLNode::Create(doc); }

// A tree that is only read: the call holds no more from here on than it does
// now, so what it reserved beyond that goes to the calls that wait.
std::unique_ptr<TXMLNode> ParseToRead(std::string_view doc) {
    auto root = TXMLNode::Create(doc);
    // Must come after Create: settling before the tree exists would give up room that the parse
    // still needs.
    CallSettled();
    return root;
}

// The text of a changed tree, given only when it reads back as that tree; the
// tree goes first, so the two are never held at once.
zv::TXMLText WrittenBack(std::unique_ptr<TXMLNode> root) {
    zv::TXMLText out = root->GetXML();
    // The image is taken while the tree still exists; after the reset only out and image remain
    // for the comparison.
    const zv::TXMLText image = zv::TreeImage(root.get());
    root.reset();
    // Compares the written text with the image of the freed tree; the text is returned only when
    // this call returns.
    zv::CheckReadsBack(out, image);
    return out;
}

// ---- get ---------------------------------------------------------------------------

Text GetValue(const Doc& doc, const char* path) {
    // An unreadable blob gives a null result, not an empty string.
    if (!doc) return std::nullopt;
    // The tree is a temporary and is freed at the end of this statement, after its value has been
    // copied into the returned string.
    return ParseToRead(*doc)->GetValue(path);
}

int32_t GetInteger(const Doc& doc, const char* path) {
    // A missing node and a text that TextToInteger refuses both come out as 0, so neither can be
    // told apart from a stored 0.
    const auto text = GetValue(doc, path);
    return text ? zv::udf::TextToInteger(*text).value_or(0) : 0;
}

double GetDouble(const Doc& doc, const char* path) {
    const auto text = GetValue(doc, path);
    // Converted with the process-wide settings; as with integers, a missing or unconvertible value
    // gives 0.0.
    return text ? zv::udf::TextToDouble(*text, ProcessSettings()).value_or(0.0) : 0.0;
}

TISC_TIMESTAMP GetTimestamp(const Doc& doc, const char* path) {
    const auto text = GetValue(doc, path);
    // A missing or unconvertible value becomes date-time 0.0, which is then turned into a
    // timestamp like any other value.
    const double dt = text ? zv::udf::TextToDateTime(*text, ProcessSettings()).value_or(0.0) : 0.0;
    return zv::udf::DateTimeToTimestamp(dt);
}

// ---- set ---------------------------------------------------------------------------

// A document of its own for a path when the given one is too short to hold any: an
// XML declaration and an empty root element named by the path's first step. That
// name goes into the markup, so it must be a name ("/" alone is left to the
// reader's own message).
std::string NewDocument(std::string_view path) {
    const auto slash = path.find('/');
    const std::string_view piece = slash == std::string_view::npos ? path : path.substr(0, slash + 1);
    // The name is the part of the path before its first slash: "root" for "root/a", and the whole
    // path when it has no slash.
    const std::string_view name = piece.substr(0, slash == std::string_view::npos ? piece.size() : slash);
    // An empty name, as for a path that begins with "/", skips the check, so the parse of the new
    // document reports it.
    if (!name.empty()) zv::CheckXMLName(name);
    std::string doc = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><";
    doc += piece;
    // For the path "root" the new document is the declaration followed by "<root/>".
    doc += "/>";
    return doc;
}

Document SetValue(const Doc& doc, const char* path, std::string_view value) {
    if (!doc) return std::nullopt;
    std::string_view text = *doc;
    std::string fresh;
    // Under four bytes, such as "" or "<a>", the given text is dropped whole; "<a/>" has four
    // bytes and is kept.
    if (text.size() < 4) {
        fresh = NewDocument(path);
        // fresh lives until the function returns, so the view stays valid through the parse below.
        text = fresh;
    }
    // ParseToRead is not used here because the tree is changed and written back, so the call is
    // not settled.
    auto root = zv::CreateWhole(text);
    root->SetValue(path, value);
    return WrittenBack(std::move(root));
}

// A null parameter is written as 0; the Double and Timestamp forms below write 0.0 and
// kZeroTimestamp the same way.
std::string IntegerValue(const int32_t* v) { return zv::udf::IntegerToText(v ? *v : 0); }

std::string DoubleValue(const double* v) { return zv::udf::DoubleToText(v ? *v : 0.0, ProcessSettings()); }

std::string TimestampValue(const TISC_TIMESTAMP* v) {
    return zv::udf::DateTimeToText(zv::udf::TimestampToDateTime(v ? *v : zv::udf::kZeroTimestamp),
                                   ProcessSettings());
}

// ---- sub and insert ------------------------------------------------------------------

Document Sub(const Doc& doc, const char* path) {
    if (!doc) return std::nullopt;
    // A plain parse: the call stays unsettled while the node's text is built.
    auto root = Parse(*doc);
    const TXMLNode* node = root->SelectNode(path);
    // A path that leads nowhere gives the same null result as an unreadable document.
    if (node == nullptr) return std::nullopt;
    // Only the selected node's own markup is returned, not the whole document.
    return node->GetXML();
}

// The insert document is read only once the path has led to a node.
template <class ReadInsert>
Document Insert(const Doc& doc, const char* path, ReadInsert&& readInsert) {
    if (!doc) return std::nullopt;
    // The whole tree is kept and changed, then written back, so it is not settled the way reading
    // is.
    auto root = zv::CreateWhole(*doc);
    TXMLNode* node = root->SelectNode(path);
    if (node == nullptr) return std::nullopt;
    // Called only here, so a path that misses returns before a second document is read into the
    // call's memory.
    const Doc ins = readInsert();
    // An insert blob that cannot be taken whole gives a null result, even though the path has
    // already matched.
    if (!ins) return std::nullopt;
    auto inserted = zv::CreateWhole(*ins);
    // Checked only after the insert has been parsed, so a malformed insert is reported first.
    if (node->ChildNodes == nullptr) throw zv::EXMLError("An attribute takes no child nodes");
    // Runs while inserted is still owned here; a refusal leaves the main tree unchanged.
    zv::CheckNestingBelow(node, inserted.get());
    // The inserted document's root, with all it holds, becomes the last child of the selected
    // node.
    node->ChildNodes->Append(std::move(inserted));
    return WrittenBack(std::move(root));
}

// ---- count, path, find -----------------------------------------------------------------

enum class List { Children, Attributes };

// Either list may be null; every caller treats null as empty.
zv::TXMLNodeList* ListOf(const TXMLNode* node, List which) {
    return which == List::Children ? node->ChildNodes : node->Attributes;
}

int32_t Count(const Doc& doc, const char* path, List which) {
    // A missing document, a path that misses and a node without the list all count as 0.
    if (!doc) return 0;
    auto root = ParseToRead(*doc);
    const TXMLNode* node = root->SelectNode(path);
    if (node == nullptr) return 0;
    const auto* list = ListOf(node, which);
    return list ? list->Count() : 0;
}

Text EntryPath(const Doc& doc, const char* path, const int32_t* indexParam, List which) {
    if (!doc) return std::nullopt;
    // A null index reads as 0, the first entry.
    const int32_t index = indexParam ? *indexParam : 0;
    auto root = ParseToRead(*doc);
    const TXMLNode* node = root->SelectNode(path);
    // A path that misses gives an empty string, while an unreadable document gives null.
    if (node == nullptr) return std::string();
    const auto* list = ListOf(node, which);
    const int count = list ? list->Count() : 0;
    // With three entries, index 3 or more gives an empty string.
    if (index >= count) return std::string();
    // Reached only for a negative index when there is no list, since count is then 0: index -1
    // throws with "(-1)" in its message.
    if (list == nullptr)
        throw zv::EListError("List index out of bounds (" + std::to_string(index) + ")");
    // The entry's path with "/" as its separator.
    return list->Get(index)->GetPath("/");
}

Text Find(const Doc& doc, const char* name, const char* attribute, const char* value) {
    if (!doc) return std::nullopt;
    auto root = ParseToRead(*doc);
    // Name, attribute and value together pick the node; a null attribute or value goes through
    // ValueText rather than being refused.
    const TXMLNode* node = root->FindNode(name, ValueText(attribute), ValueText(value));
    // No match gives an empty string; only an unreadable document gives null.
    return node ? node->GetPath("/") : std::string();
}

}  // namespace

// ---- get -----------------------------------------------------------------------------

XML_EXPORT char* xmlbgets(TBlob* doc, const char* path) {
    // Null inputs return the empty result at once, before any memory is asked of CallNeed.
    if (!HasBlob4(doc) || path == nullptr) return nullptr;
    // The document's size goes to CallNeed before the lambda runs, and the blob is first read
    // inside the lambda.
    return MessageResult(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return GetValue(BlobDocument(doc), path); });
}

XML_EXPORT int32_t xmlbgeti(TBlob* doc, const char* path) {
    if (!HasBlob4(doc) || path == nullptr) return 0;
    // Numeric getters return 0 for null inputs; inside, a missing or unconvertible value also
    // gives 0.
    return ValueResult<int32_t>(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return GetInteger(BlobDocument(doc), path); });
}

XML_EXPORT double xmlbgetf(TBlob* doc, const char* path) {
    if (!HasBlob4(doc) || path == nullptr) return 0.0;
    return ValueResult<double>(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return GetDouble(BlobDocument(doc), path); });
}

XML_EXPORT TISC_TIMESTAMP* xmlbgetd(TBlob* doc, const char* path) {
    // Null inputs give a zero timestamp through TimestampResult, never a null pointer.
    if (!HasBlob4(doc) || path == nullptr) return TimestampResult(zv::udf::kZeroTimestamp);
    return TimestampValueResult(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return GetTimestamp(BlobDocument(doc), path); });
}

XML_EXPORT char* xmlsgets(const char* doc, const char* path) {
    // The text forms measure the document with TextSize instead of reading a blob.
    if (doc == nullptr || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Read, TextSize(doc)), [&] { return GetValue(TextDocument(doc), path); });
}

XML_EXPORT int32_t xmlsgeti(const char* doc, const char* path) {
    if (doc == nullptr || path == nullptr) return 0;
    return ValueResult<int32_t>(CallNeed(CallKind::Read, TextSize(doc)), [&] { return GetInteger(TextDocument(doc), path); });
}

XML_EXPORT double xmlsgetf(const char* doc, const char* path) {
    if (doc == nullptr || path == nullptr) return 0.0;
    return ValueResult<double>(CallNeed(CallKind::Read, TextSize(doc)), [&] { return GetDouble(TextDocument(doc), path); });
}

XML_EXPORT TISC_TIMESTAMP* xmlsgetd(const char* doc, const char* path) {
    if (doc == nullptr || path == nullptr) return TimestampResult(zv::udf::kZeroTimestamp);
    return TimestampValueResult(CallNeed(CallKind::Read, TextSize(doc)), [&] { return GetTimestamp(TextDocument(doc), path); });
}

// ---- set into a blob -------------------------------------------------------------------

XML_EXPORT void xmlbssetb(TBlob* doc, const char* path, const char* value, TBlob* out) {
    // Setters check the input blob with HasBlob, not HasBlob4, and answer every refused input
    // through NoBlobResult on out.
    if (!HasBlob(doc) || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    // Only the document's size is counted; the value's size is not added.
    BlobResult(out, CallNeed(CallKind::Write, BlobSize(doc)), [&] { return SetValue(BlobDocument(doc), path, ValueText(value)); });
}

XML_EXPORT void xmlbisetb(TBlob* doc, const char* path, const int32_t* value, TBlob* out) {
    if (!HasBlob(doc) || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, BlobSize(doc)), [&] { return SetValue(BlobDocument(doc), path, IntegerValue(value)); });
}

XML_EXPORT void xmlbfsetb(TBlob* doc, const char* path, const double* value, TBlob* out) {
    if (!HasBlob(doc) || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, BlobSize(doc)), [&] { return SetValue(BlobDocument(doc), path, DoubleValue(value)); });
}

XML_EXPORT void xmlbdsetb(TBlob* doc, const char* path, const TISC_TIMESTAMP* value, TBlob* out) {
    if (!HasBlob(doc) || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, BlobSize(doc)), [&] { return SetValue(BlobDocument(doc), path, TimestampValue(value)); });
}

XML_EXPORT void xmlsssetb(const char* doc, const char* path, const char* value, TBlob* out) {
    // A null value is not refused here; it goes through ValueText, while a null number or
    // timestamp is written as zero.
    if (doc == nullptr || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, ValueText(value)); });
}

XML_EXPORT void xmlsisetb(const char* doc, const char* path, const int32_t* value, TBlob* out) {
    if (doc == nullptr || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, IntegerValue(value)); });
}

XML_EXPORT void xmlsfsetb(const char* doc, const char* path, const double* value, TBlob* out) {
    if (doc == nullptr || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, DoubleValue(value)); });
}

XML_EXPORT void xmlsdsetb(const char* doc, const char* path, const TISC_TIMESTAMP* value, TBlob* out) {
    if (doc == nullptr || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, TimestampValue(value)); });
}

// ---- set into a text ----------------------------------------------------------------------

XML_EXPORT char* xmlsssets(const char* doc, const char* path, const char* value) {
    if (doc == nullptr || path == nullptr) return nullptr;
    // The changed document comes back as a text result through MessageResult.
    return MessageResult(CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, ValueText(value)); });
}

XML_EXPORT char* xmlsisets(const char* doc, const char* path, const int32_t* value) {
    if (doc == nullptr || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, IntegerValue(value)); });
}

XML_EXPORT char* xmlsfsets(const char* doc, const char* path, const double* value) {
    if (doc == nullptr || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, DoubleValue(value)); });
}

XML_EXPORT char* xmlsdsets(const char* doc, const char* path, const TISC_TIMESTAMP* value) {
    if (doc == nullptr || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Write, TextSize(doc)), [&] { return SetValue(TextDocument(doc), path, TimestampValue(value)); });
}

// ---- sub ------------------------------------------------------------------------------------

XML_EXPORT void xmlbsubb(TBlob* doc, const char* path, TBlob* out) {
    if (!HasBlob4(doc) || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    // Counted as a Cut, with the size of the whole document.
    BlobResult(out, CallNeed(CallKind::Cut, BlobSize(doc)), [&] { return Sub(BlobDocument(doc), path); });
}

XML_EXPORT char* xmlbsubs(TBlob* doc, const char* path) {
    if (!HasBlob4(doc) || path == nullptr) return nullptr;
    // The text forms of sub and insert go through NullOnErrorResult, not MessageResult as the
    // getters and setters do.
    return NullOnErrorResult(CallNeed(CallKind::Cut, BlobSize(doc)), [&] { return Sub(BlobDocument(doc), path); });
}

XML_EXPORT char* xmlssubs(const char* doc, const char* path) {
    if (doc == nullptr || path == nullptr) return nullptr;
    return NullOnErrorResult(CallNeed(CallKind::Cut, TextSize(doc)), [&] { return Sub(TextDocument(doc), path); });
}

// ---- insert -----------------------------------------------------------------------------------

XML_EXPORT void xmlbbinsb(TBlob* doc, TBlob* ins, const char* path, TBlob* out) {
    if (!HasBlob4(doc) || !HasBlob4(ins) || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    // Both documents may be in memory at once, so both sizes are counted: a 10 KB document and a 2
    // KB insert ask for 12 KB.
    BlobResult(out, CallNeed(CallKind::Write, BlobSize(doc) + BlobSize(ins)), [&] { return Insert(BlobDocument(doc), path, [&] { return BlobDocument(ins); }); });
}

XML_EXPORT void xmlbsinsb(TBlob* doc, const char* ins, const char* path, TBlob* out) {
    if (!HasBlob4(doc) || ins == nullptr || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    // A text insert is measured with TextSize and added to the blob's size.
    BlobResult(out, CallNeed(CallKind::Write, BlobSize(doc) + TextSize(ins)), [&] { return Insert(BlobDocument(doc), path, [&] { return TextDocument(ins); }); });
}

XML_EXPORT void xmlssinsb(const char* doc, const char* ins, const char* path, TBlob* out) {
    if (doc == nullptr || ins == nullptr || path == nullptr || !HasOutBlob(out)) return NoBlobResult(out);
    BlobResult(out, CallNeed(CallKind::Write, TextSize(doc) + TextSize(ins)), [&] { return Insert(TextDocument(doc), path, [&] { return TextDocument(ins); }); });
}

XML_EXPORT char* xmlbbinss(TBlob* doc, TBlob* ins, const char* path) {
    if (!HasBlob4(doc) || !HasBlob4(ins) || path == nullptr) return nullptr;
    return NullOnErrorResult(CallNeed(CallKind::Write, BlobSize(doc) + BlobSize(ins)), [&] { return Insert(BlobDocument(doc), path, [&] { return BlobDocument(ins); }); });
}

XML_EXPORT char* xmlbsinss(TBlob* doc, const char* ins, const char* path) {
    if (!HasBlob4(doc) || ins == nullptr || path == nullptr) return nullptr;
    return NullOnErrorResult(CallNeed(CallKind::Write, BlobSize(doc) + TextSize(ins)), [&] { return Insert(BlobDocument(doc), path, [&] { return TextDocument(ins); }); });
}

XML_EXPORT char* xmlssinss(const char* doc, const char* ins, const char* path) {
    if (doc == nullptr || ins == nullptr || path == nullptr) return nullptr;
    return NullOnErrorResult(CallNeed(CallKind::Write, TextSize(doc) + TextSize(ins)), [&] { return Insert(TextDocument(doc), path, [&] { return TextDocument(ins); }); });
}

// ---- count ----------------------------------------------------------------------------------------

XML_EXPORT int32_t xmlbncnt(TBlob* doc, const char* path) {
    if (!HasBlob4(doc) || path == nullptr) return 0;
    // The node count and attribute count differ only in the list they pass to Count.
    return ValueResult<int32_t>(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return Count(BlobDocument(doc), path, List::Children); });
}

XML_EXPORT int32_t xmlsncnt(const char* doc, const char* path) {
    if (doc == nullptr || path == nullptr) return 0;
    return ValueResult<int32_t>(CallNeed(CallKind::Read, TextSize(doc)), [&] { return Count(TextDocument(doc), path, List::Children); });
}

XML_EXPORT int32_t xmlbacnt(TBlob* doc, const char* path) {
    if (!HasBlob4(doc) || path == nullptr) return 0;
    return ValueResult<int32_t>(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return Count(BlobDocument(doc), path, List::Attributes); });
}

XML_EXPORT int32_t xmlsacnt(const char* doc, const char* path) {
    if (doc == nullptr || path == nullptr) return 0;
    return ValueResult<int32_t>(CallNeed(CallKind::Read, TextSize(doc)), [&] { return Count(TextDocument(doc), path, List::Attributes); });
}

// ---- path -------------------------------------------------------------------------------------------

XML_EXPORT char* xmlbnpath(TBlob* doc, const char* path, const int32_t* index) {
    if (!HasBlob4(doc) || path == nullptr) return nullptr;
    // The index pointer goes through unchanged; a null one reads as 0 in EntryPath.
    return MessageResult(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return EntryPath(BlobDocument(doc), path, index, List::Children); });
}

XML_EXPORT char* xmlsnpath(const char* doc, const char* path, const int32_t* index) {
    if (doc == nullptr || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Read, TextSize(doc)), [&] { return EntryPath(TextDocument(doc), path, index, List::Children); });
}

XML_EXPORT char* xmlbapath(TBlob* doc, const char* path, const int32_t* index) {
    if (!HasBlob4(doc) || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return EntryPath(BlobDocument(doc), path, index, List::Attributes); });
}

XML_EXPORT char* xmlsapath(const char* doc, const char* path, const int32_t* index) {
    if (doc == nullptr || path == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Read, TextSize(doc)), [&] { return EntryPath(TextDocument(doc), path, index, List::Attributes); });
}

// ---- find ---------------------------------------------------------------------------------------------

XML_EXPORT char* xmlbfind(TBlob* doc, const char* name, const char* attribute, const char* value) {
    // Only the document and the name are required; a null attribute or value still searches.
    if (!HasBlob4(doc) || name == nullptr) return nullptr;
    return MessageResult(CallNeed(CallKind::Read, BlobSize(doc)), [&] { return Find(BlobDocument(doc), name, attribute, value); });
}

XML_EXPORT char* xmlsfind(const char* doc, const char* name, const char* attribute, const char* value) {
    if (doc == nullptr || name == nullptr) return nullptr;
    // As with the blob form, no match gives an empty string and a missing document gives null.
    return MessageResult(CallNeed(CallKind::Read, TextSize(doc)), [&] { return Find(TextDocument(doc), name, attribute, value); });
}
