#pragma once

// A running store driver on private XDG folders, asked one operation at a
// time, for the driver tests that talk with it.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

namespace vantile::test {

class ModelDriverProcess {
public:
    explicit ModelDriverProcess(const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.insert(name, home + "/" + name);
        m_process.setProcessEnvironment(environment);
        m_process.start(VANTILE_MODEL_PATH, {});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~ModelDriverProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    QJsonObject ask(const QByteArray& request)
    {
        m_process.write(request + "\n");
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < 20000)
            m_process.waitForReadyRead(100);
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }
    // Asks again until `holds` or the deadline; the last answer.
    QJsonObject askUntil(const QByteArray& request, const std::function<bool(const QJsonObject&)>& holds)
    {
        QElapsedTimer timer;
        timer.start();
        QJsonObject reply = ask(request);
        while (!holds(reply) && timer.elapsed() < 20000) {
            ask(R"({"op":"wait","seconds":0.05})");
            reply = ask(request);
        }
        return reply;
    }
    int exitCode()
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(20000));
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};

} // namespace vantile::test
