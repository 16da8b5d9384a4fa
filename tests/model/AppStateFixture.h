#pragma once

// The store on a private defaults file and a manual clock, for every test of
// the model layer. Sessions stay out unless a test asks: the warm pool is 0.
#include "model/AppState.h"

#include "theme/AppTheme.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vantile {

inline QJsonObject fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFileBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

class AppStateTest : public ::testing::Test {
protected:
    AppStateTest()
        : m_clockScope(m_clock)
    {
        AppTheme::setUserTerminalBgOverride(std::nullopt);
        AppTheme::setUserCPUColorOverride(std::nullopt);
        AppTheme::setUserRAMColorOverride(std::nullopt);
        AppTheme::setUserDiskColorOverride(std::nullopt);
        AppTheme::setUserRingOpacityOverride(std::nullopt);
        AppTheme::setCurrentPreset(ThemePreset::green);
    }

    QString path() const { return m_dir.path() + "/config/defaults.json"; }
    DefaultsStore& defaults() { return *m_defaults; }
    void store(const QJsonObject& values)
    {
        m_defaults->setValues(values);
        m_defaults->flush();
    }
    std::shared_ptr<AppState> makeState()
    {
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        // The machine's own login shell stays out: a test names one.
        options.loginShell = [this] { return m_loginShell; };
        options.shellsFile = m_shellsFile;
        return AppState::create(*m_defaults, options);
    }
    // A store launched on exactly `stored`: the recent-commands list is marked
    // current, so start-up writes nothing of its own.
    std::shared_ptr<AppState> launch(QJsonObject stored = {})
    {
        m_defaults->clear();
        stored.insert("recentCommandsStorageVersion", 1);
        store(stored);
        return makeState();
    }
    // The same, with a session manager that starts no shells.
    std::shared_ptr<AppState> launchWithoutShells(QJsonObject stored = {})
    {
        auto state = launch(std::move(stored));
        state->sessionManager().setSpawnsShells(false);
        return state;
    }
    // What the file holds once this turn's writes have landed.
    QJsonObject onDisk()
    {
        QCoreApplication::processEvents();
        return fileContents(path());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DefaultsStore> m_defaults = std::make_unique<DefaultsStore>(path());
    // What the password database and the shells file say; by default no
    // login shell, so "defaultShell" defaults to /bin/zsh.
    std::optional<std::string> m_loginShell;
    std::string m_shellsFile = LoginShell::kShellsFile;
    ManualClock m_clock;
    ScopedClock m_clockScope;
};

} // namespace vantile
