// The lexer under TXMLNode::Parse. pos is a 0-based byte offset shared with the
// parser and advanced in place; offsets at or beyond len are the end of the text
// and nothing beyond it is ever read. Errors are thrown as EXMLError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace zv {

enum TTokenKind : unsigned char {
  tkClose,     // ">"
  tkSlash,     // "/"
  tkName,      // a run of name characters; also the end of the text (empty token)
  tkString,    // a value between double quotes (decoded)
  tkBang,      // "!"
  tkQuestion,  // "?"
};

// Reads one token at pos without skipping blanks. token is set only for tkName
// and tkString. Throws "Unterminated attribute" and
// "<offset> :Illegal symbol in XML:<byte>".
TTokenKind ReadToken(std::string_view text, std::size_t& pos, std::size_t len,
                     std::string& token);
// Advances pos over the bytes 0x00-0x20, never past len.
void SkipBlanks(std::string_view text, std::size_t& pos, std::size_t len);
// Character data up to the next "<" (or the end), decoded; pos moves to the "<".
std::string ReadText(std::string_view text, std::size_t& pos, std::size_t len);
// Comment content up to "-->", pos past it; throws the missing-end message.
std::string ReadComment(std::string_view text, std::size_t& pos, std::size_t len);
// CDATA content up to "]]>" (or the rest of the text), pos past it.
std::string ReadCData(std::string_view text, std::size_t& pos, std::size_t len);

}  // namespace zv
