#pragma once
// Small helpers of the widget tests: Qt strings printed as text, keys typed.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Types `keys` into the widget as the keyboard would, from the cursor on.
inline void typeKeys(QWidget* w, const QString& keys)
{
    for (QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}
