/*
 * Wraps a spin box so that user changes, but not values the program sets, raise edited, a
 * double-click on its text raises doubleClicked, and leaving the field rewrites typed text as the
 * in-range value.
 */
#include "spinedit.h"

#include <QEvent>
#include <QLineEdit>

#include "codecs.h"

namespace korsel {

SpinEdit::SpinEdit(QWidget* parent, const char* name, int min, int max) : QSpinBox(parent)
{
    setObjectName(name);
    setRange(min, max);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The double-click lands on the text inside the box.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!isReadOnly())
            emit edited();
    });
}

void SpinEdit::stepBy(int steps)
{
    const int before = value();
    QSpinBox::stepBy(steps);
    // Compared with the value before, so a step stopped at a range end emits nothing.
    if (!isReadOnly() && value() != before)
        emit edited();
}

int SpinEdit::current()
{
    setValue(int(zl::clampInt(cleanText().toStdString(), minimum(), maximum())));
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
    // Commits typed text before the base class handles the focus loss.
    current();
    QSpinBox::focusOutEvent(event);
}

}  // namespace korsel
