// Every action and slot body of PostPad runs guarded: an error in it goes to the host's
// error display, a database error in the operator's words.
#pragma once

#include "common/guard.h"

namespace postpad {

using zv::Guarded;

} // namespace postpad
