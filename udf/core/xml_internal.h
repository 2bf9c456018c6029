// Helpers shared by the parser, the serializer and the path engine; not for callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {
class TXMLNode;
enum TNodeType : std::uint8_t;
}  // namespace zv

namespace zv::detail {

// Nodes of one parse come from one store of blocks instead of one heap block
// each: building and freeing a tree then costs a fraction. The store counts its
// live nodes and frees itself with the last, so a node may move to another tree.
class TNodeArena;

struct TNodeAccess {
  // A new node in arena (created when null).
  static TXMLNode* New(TNodeArena*& arena, TXMLNode* parent, TNodeType type, bool ignoreCase);
  static TNodeArena* ArenaOf(TXMLNode* node);
};

// Name characters as a table: "$%-.0-9:@A-Z_a-z" and 0xC0-0xFF.
struct TNameTable {
  bool map[256];
  constexpr TNameTable() : map() {
    for (int c = '0'; c <= '9'; ++c) map[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) map[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) map[c] = true;
    for (int c = 0xC0; c <= 0xFF; ++c) map[c] = true;
    for (unsigned char c : {'$', '%', '-', '.', ':', '@', '_'}) map[c] = true;
  }
};
inline constexpr TNameTable kNameChars;

inline bool IsBlank(unsigned char c) { return c <= 0x20; }

// The Unicode code point of a Windows-1251 byte from 0x80 up; 0 where the code
// page has no character (0x98).
extern const char16_t kCp1251High[128];

// The Windows-1251 byte of a code point, or -1 when the code page lacks it.
int UnicodeTo1251(std::uint32_t cp);

// "XML nesting is deeper than 512 levels"
const std::string& DepthMessage();

// Decodes entities and character references of a text or attribute value.
void AppendUnescaped(std::string& out, std::string_view text);
// Writes a value as character data / as an attribute value between double quotes.
void AppendEscapedText(std::string& out, std::string_view text);
void AppendEscapedAttribute(std::string& out, std::string_view text);

}  // namespace zv::detail
