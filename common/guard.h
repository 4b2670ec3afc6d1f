#pragma once
// Exceptions never cross Qt's event loop: every slot that can throw runs
// through a Guard, which shows the exception's message in the application's
// error box and lets the program go on.
#include <QApplication>
#include <QPointer>
#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>

#include "dialogs.h"

namespace zl {

// A typed number that is no number.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whole number of the text, as the user typed it: blanks around, optional
// sign, decimal digits or hex after "$" / "0x". Throws ConvertError with
// "'<text>' не является целым числом".
int StrToInt(const QString& text);

class Guard {
public:
    Guard(Dialogs& dialogs, QString title, QWidget* parent = nullptr)
        : dialogs_(dialogs), title_(std::move(title)), parent_(parent)
    {
    }

    // Runs f; an exception of any kind ends up in the error box.
    template <class F>
    bool run(F&& f) noexcept
    {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QString());
        }
        return false;
    }

    // The error box: application title as caption, error icon, the message.
    void report(const QString& message) noexcept;

    const QString& title() const { return title_; }

private:
    Dialogs& dialogs_;
    QString title_;
    QPointer<QWidget> parent_;
};

// Last resort: an exception that escapes an event handler anyway is caught
// here and shown the same way, instead of ending the program.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void setGuard(Guard* guard) { guard_ = guard; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Guard* guard_ = nullptr;
};

}  // namespace zl
