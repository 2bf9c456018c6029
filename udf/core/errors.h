// The one error type of the XML core.
//
// Every routine of the core reports a failure by throwing EXMLError (or one of the
// two kinds derived from it) whose Message() is the exact text that an exported
// function hands back to SQL as its text result. Message() may hold any byte,
// NUL included (the illegal-symbol message carries the offending byte); what()
// gives the same bytes up to the first NUL. Apart from these, only std::bad_alloc
// can leave the core. Nothing in the core catches and hides an error.
#pragma once

#include <exception>
#include <string>

namespace zv {

class EXMLError : public std::exception {
 public:
  explicit EXMLError(std::string message) : FMessage(std::move(message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }

 private:
  std::string FMessage;
};

// A text that is no integer or no date: "'%s' is not a valid integer value",
// "Invalid argument to date encode".
class EConvertError : public EXMLError {
 public:
  using EXMLError::EXMLError;
};

// An index outside a node list: "List index out of bounds (%d)".
class EListError : public EXMLError {
 public:
  using EXMLError::EXMLError;
};

}  // namespace zv
