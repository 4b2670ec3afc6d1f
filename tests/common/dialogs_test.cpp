// The real boxes: Qt's own texts in Russian, and every box wide enough for
// the window manager to show its caption whole.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>

#include "dialogs.h"
#include "qttranslation.h"

// Failures show Qt's strings as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Answers the real modal boxes as a user would: whenever a box not seen
// before is the active modal window, the next step gets it. Polls until
// every step has run, so it waits for a box however slowly it opens.
class BoxAnswerer {
public:
    using Step = std::function<void(QWidget*)>;

    explicit BoxAnswerer(std::deque<Step> steps) : steps_(std::move(steps))
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }
    ~BoxAnswerer() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " box(es) never opened"; }

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (steps_.empty()) {
            timer_.stop();
            return;
        }
        if (clock_.elapsed() > 60000) {  // a box that never came: do not hang the run
            if (w)
                w->close();
            return;
        }
        if (!w || !w->isVisible() || w->property("answered").toBool())
            return;
        w->setProperty("answered", true);
        // Queued: a step that opens the next box runs a nested loop, in
        // which this timer would not fire again until the step returned.
        QTimer::singleShot(0, w, [w, step = std::move(steps_.front())] { step(w); });
        steps_.pop_front();
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
};

QStringList buttonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (QAbstractButton* b : buttons)
        texts << b->text().remove('&');
    texts.sort();
    return texts;
}

QAbstractButton* buttonReading(const QList<QAbstractButton*>& buttons, const QString& text)
{
    for (QAbstractButton* b : buttons)
        if (b->text().remove('&') == text)
            return b;
    return nullptr;
}

class RussianQtTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool loaded = zl::installRussianQtTexts(*QCoreApplication::instance());
        ASSERT_TRUE(loaded) << "qtbase_ru.qm missing: install qt6-translations-l10n";
    }

    zl::QtDialogs dialogs;
};

TEST_F(RussianQtTexts, StandardButtonsReadInRussianAndAnswerAsBefore)
{
    struct Case {
        zl::MsgButtons buttons;
        QStringList texts;  // sorted
        QString click;
        zl::MsgButton expected;
    };
    const Case cases[] = {
        {zl::Yes | zl::No, {"Да", "Нет"}, "Нет", zl::No},
        {zl::Yes | zl::No, {"Да", "Нет"}, "Да", zl::Yes},
        {zl::Ok | zl::Cancel, {"OK", "Отмена"}, "Отмена", zl::Cancel},
        {zl::Ok, {"OK"}, "OK", zl::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.toStdString());
        QStringList shown;
        zl::MsgButton result;
        {
            BoxAnswerer answer({[&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                shown = buttonTexts(box->buttons());
                if (QAbstractButton* b = buttonReading(box->buttons(), c.click))
                    b->click();
                else
                    box->close();
            }});
            result = dialogs.message(nullptr, QStringLiteral("Стереть архив?"), QStringLiteral("ЗЛ-4170Д"),
                                     zl::MsgIcon::Question, c.buttons);
        }
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(result, c.expected);
    }
}

// The save dialog is Qt's own: its buttons and its question about an existing
// file come from Qt's translation too.
TEST_F(RussianQtTexts, SaveDialogAndItsReplaceQuestionReadInRussian)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("arc.txt");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList dialogButtons;
    QString question;
    QStringList questionButtons;
    QString chosen;
    {
        BoxAnswerer answer({
            [&](QWidget* w) {
                auto* dlg = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dlg, nullptr);
                auto* box = dlg->findChild<QDialogButtonBox*>();
                auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
                if (!box || !name) {
                    ADD_FAILURE() << "not Qt's own file dialog";
                    dlg->reject();
                    return;
                }
                dialogButtons = buttonTexts(box->buttons());
                name->setText("arc");  // the suffix is added before the question
                box->button(QDialogButtonBox::Save)->click();
            },
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                question = box->text();
                questionButtons = buttonTexts(box->buttons());
                if (QAbstractButton* yes = buttonReading(box->buttons(), "Да"))
                    yes->click();
                else
                    box->close();
            },
        });
        chosen = dialogs.saveFile(nullptr, QStringLiteral("Сохранить в файл"), dir.path(),
                                  QStringLiteral("txt (*.txt)"), QStringLiteral("txt"));
    }
    EXPECT_EQ(dialogButtons, (QStringList{"Отмена", "Сохранить"}));
    EXPECT_TRUE(question.contains("arc.txt")) << question.toStdString();
    EXPECT_TRUE(question.contains("уже существует")) << question.toStdString();
    EXPECT_EQ(questionButtons, (QStringList{"Да", "Нет"}));
    EXPECT_EQ(chosen, existing);
}

// The window manager elides a caption its title bar has no room for; the box
// itself must be at least that wide. The caption is measured in a bold font,
// as title bars show it, with 100 pixels for the icon and the buttons.
TEST(BoxWidth, EveryBoxIsWideEnoughForItsCaption)
{
    enum class Kind { Message, Input, Password };
    struct Case {
        Kind kind;
        QString caption;
        QString text;
    };
    const Case cases[] = {
        {Kind::Input, "Введите сетевой адрес регулятора", "1-127"},
        {Kind::Message, "Ошибка", "Ошибка!"},
        {Kind::Message, "ЗЛ-4170Д", "RX Error"},
        {Kind::Password, "Введите пароль", ""},
        {Kind::Message, "Не удалось сохранить настройки в файл настроек программы", "Ошибка"},
    };
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    zl::QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        int width = 0;
        QString title;
        {
            BoxAnswerer answer({[&](QWidget* w) {
                width = w->width();
                title = w->windowTitle();
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    box->buttons().first()->click();
                else if (auto* input = qobject_cast<QInputDialog*>(w))
                    input->reject();
                else
                    w->close();
            }});
            switch (c.kind) {
            case Kind::Message:
                dialogs.message(nullptr, c.text, c.caption, zl::MsgIcon::Error, zl::Ok);
                break;
            case Kind::Input: dialogs.input(nullptr, c.caption, c.text, "1"); break;
            case Kind::Password: dialogs.password(nullptr, c.caption, c.text, 255); break;
            }
        }
        EXPECT_EQ(title, c.caption);
        EXPECT_GE(width, fm.horizontalAdvance(c.caption) + 100);
    }
}

}  // namespace
