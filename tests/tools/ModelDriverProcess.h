#pragma once

// The store driver on private XDG folders under one home folder, for every
// driver test: asked one operation at a time, or given a whole script.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

namespace vantile::test {

// A script run to its end: the exit code (-1 when the driver crashed or did
// not finish) and each line it answered, raw and parsed.
struct ModelDriverRun {
    int exitCode = -1;
    QList<QByteArray> lines;
    QList<QJsonObject> replies;
};

class ModelDriverProcess {
public:
    explicit ModelDriverProcess(const QString& home) { start(m_process, home); }
    ~ModelDriverProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    // The folders the driver reads and writes its settings and snapshot in.
    static QString configHome(const QString& home) { return home + "/XDG_CONFIG_HOME"; }
    static QString cacheHome(const QString& home) { return home + "/XDG_CACHE_HOME"; }
    static QString defaultsFile(const QString& home) { return configHome(home) + "/com.keldrin.vantile/defaults.json"; }

    // Every line of the script, then the end of its input.
    static ModelDriverRun run(const QString& home, const QByteArray& script)
    {
        QProcess process;
        start(process, home);
        process.write(script);
        process.closeWriteChannel();
        ModelDriverRun result;
        if (!process.waitForFinished(30000)) {
            ADD_FAILURE() << "the driver did not finish";
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        for (const QByteArray& line : process.readAllStandardOutput().trimmed().split('\n')) {
            result.lines.append(line);
            result.replies.append(QJsonDocument::fromJson(line).object());
        }
        return result;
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
    static void start(QProcess& process, const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.insert(name, home + "/" + name);
        process.setProcessEnvironment(environment);
        process.start(VANTILE_MODEL_PATH, {});
        EXPECT_TRUE(process.waitForStarted());
    }

    QProcess m_process;
};

} // namespace vantile::test
