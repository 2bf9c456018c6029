// Every action and slot body of PostPad runs guarded: an error in it goes to the host's
// error display, a database error in the operator's words.
#pragma once

#include "common/contract.h"
#include "common/database.h"

#include <exception>

namespace postpad {

template <class F> void Guarded(IHostApplication* app, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        try {
            app->showError(zv::OperatorMessage(e));
        } catch (...) {
        }
    } catch (...) {
        try {
            app->showError(QStringLiteral("Unknown error"));
        } catch (...) {
        }
    }
}

} // namespace postpad
