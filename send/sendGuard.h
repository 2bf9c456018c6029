// Every action and slot body of PostPad runs guarded: an error in it goes to the host's
// error display, a database error in the operator's words.
#pragma once

#include "common/guard.h"

#include <utility>

namespace postpad {

template <class F> void Guarded(IHostApplication* app, F&& body)
{
    zv::Guarded(app, std::forward<F>(body), QStringLiteral("Unknown error"));
}

} // namespace postpad
