#include "spinedit.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace korsel {

SpinEdit::SpinEdit(QWidget* parent, const char* name, int min, int max) : QSpinBox(parent)
{
    setObjectName(name);
    setRange(min, max);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The double-click lands on the text inside the box.
    lineEdit()->installEventFilter(this);
}

int SpinEdit::current()
{
    bool ok = false;
    const qlonglong typed = cleanText().trimmed().toLongLong(&ok);
    const qlonglong v = ok ? std::clamp<qlonglong>(typed, minimum(), maximum()) : minimum();
    setValue(int(v));
    // setValue leaves the text alone when the value is unchanged.
    lineEdit()->setText(textFromValue(value()));
    return value();
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QSpinBox::eventFilter(watched, event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    current();
    QSpinBox::focusOutEvent(event);
}

}  // namespace korsel
