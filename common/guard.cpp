/*
 * Parses integers the user typed, shows a caught exception's message in an error box, and delivers
 * each Qt event inside the guard so that no exception leaves notify.
 */
#include "guard.h"

#include <climits>
#include <cstdio>
#include <string>

#include "codecs.h"

namespace zl {

int StrToInt(const QString& text)
{
    const std::string utf8 = text.toStdString();
    if (const auto v = parseInt(utf8, INT_MIN, INT_MAX, kLibraryInt))
        return int(v.value);
    throw ConvertError("'" + utf8 + "' не является целым числом");
}

void Guard::report(const QString& message) noexcept
{
    try {
        dialogs_.message(parent_, message, title_, MsgIcon::Error, Ok);
    } catch (...) {
        // The box itself failed: there is nothing left to show it with.
        std::fprintf(stderr, "%s: %s\n", qPrintable(title_), qPrintable(message));
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    auto deliver = [&] { result = QApplication::notify(receiver, event); };
    // With no guard set, an escaping exception is only printed to stderr, and the event counts as
    // not handled (false).
    if (guard_)
        guard_->run(deliver);
    else {
        try {
            deliver();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "unknown exception\n");
        }
    }
    return result;
}

}  // namespace zl
