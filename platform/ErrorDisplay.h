#pragma once
// The standard error display and the guard that every handler runs inside.
// Exceptions must not unwind through Qt's signal code, so each connection to a
// handler is wrapped by guarded(): an exception escaping the handler is shown
// (its text, OK, error icon, the application title as caption) and the
// program goes on.

#include "Prompts.h"

#include <QString>

#include <exception>
#include <type_traits>
#include <stdexcept>
#include <utility>

// A failure reported by the platform layer: a file that can't be read or
// written, a media file the service refuses. The text is for the user.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Shows `text` in the standard error display.
void showStandardError(Prompts &prompts, const QString &text);

// Shows the exception currently being handled; call only inside a catch block.
void showCurrentException(Prompts &prompts);

// Calls `handler` with the signal's arguments, or with none when it wants none.
// A template of its own, so the call it does not make is never compiled.
template <class Handler, class... Args>
void callHandler(Handler &handler, Args &&...args)
{
    if constexpr (std::is_invocable_v<Handler &, Args...>)
        handler(std::forward<Args>(args)...);
    else
        handler();
}

// Wraps a handler so that nothing it throws escapes into Qt.
template <class Handler>
auto guarded(Prompts &prompts, Handler handler)
{
    return [&prompts, handler = std::move(handler)](auto &&...args) {
        try {
            callHandler(handler, std::forward<decltype(args)>(args)...);
        } catch (...) {
            showCurrentException(prompts);
        }
    };
}
