// Every action and slot body runs guarded: no exception leaves it, the error goes to the
// host's error display (a database error in the operator's words, through the host).
#pragma once

#include "common/contract.h"

#include <QString>
#include <exception>
#include <utility>

namespace zv {

// `unknownError` is shown for what is no std::exception.
template <class F>
void Guarded(IHostApplication* app, F&& body,
             const QString& unknownError = QString::fromUtf8("Неизвестная ошибка"))
{
    try {
        std::forward<F>(body)();
    } catch (const std::exception& e) {
        try {
            app->showException(e);
        } catch (...) {
        }
    } catch (...) {
        try {
            app->showError(unknownError);
        } catch (...) {
        }
    }
}

} // namespace zv
