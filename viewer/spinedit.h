#pragma once
// A numeric field that keeps its value in its range: a value outside it
// becomes the nearer end, a text that is no number the minimum. Read-only,
// it takes neither typing nor its arrows; the program can still set it.
#include <QSpinBox>

namespace korsel {

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    SpinEdit(QWidget* parent, const char* name, int min, int max);

    // The value the field shows, after bringing typed text into range.
    int current();

    void stepBy(int steps) override;

signals:
    void doubleClicked();
    // The user changed the field: typed into it or stepped it (arrows,
    // keys, wheel). Values the program sets do not count.
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace korsel
