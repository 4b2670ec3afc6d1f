#pragma once
// A statistics logger on a folder of its own, a clock the test sets, a cached
// state the test fills and scripted boxes; no controller is needed, since the
// logger only reads the cache.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cp1251.h"
#include "scripted_dialogs.h"
#include "guard.h"
#include "link.h"
#include "statlogger.h"

inline std::string cp(const std::string& utf8) { return zl::cp1251::fromUtf8(utf8); }

class StatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        datDir = tmp.path() + "/dat";
        ASSERT_TRUE(QDir().mkpath(datDir));
        link.ActivePort = 3;  // only looked at, never used
        link.DevAddr = 7;
        state.SerialNumber = 517;
        state.ChannelCount = 1;
        state.InfoStr = cp("Тавс ЗL-4170Д-2К");
        state.CommentStr = cp("Котельная №1");
        logger = std::make_unique<tarmis::StatLogger>(link, state, dialogs, guard, nullptr, datDir);
        logger->setClock([this] { return now; });
    }

    // One tick, then what it queued: a failure's box opens once the tick
    // has returned.
    void tick()
    {
        logger->Timer2Timer();
        QCoreApplication::sendPostedEvents(logger.get(), QEvent::MetaCall);
    }

    QString path(const QString& name) const { return datDir + "/" + name; }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    std::string read(const QString& name) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }
    void write(const QString& name, const std::string& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }

    QTemporaryDir tmp;
    QString datDir;
    zl::Link link;
    zl::ToolState state;
    zl::ScriptedDialogs dialogs;
    zl::Guard guard{dialogs, QStringLiteral("ZL-4170D")};
    QDateTime now{QDate(2027, 3, 5), QTime(9, 7, 3)};
    std::unique_ptr<tarmis::StatLogger> logger;
};
