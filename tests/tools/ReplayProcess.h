#pragma once

// vantile-replay run to its end over one input, for every replay test.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace vantile::test {

struct ReplayRun {
    int exitCode = -1; // -1 when the tool crashed or did not finish
    QByteArray output;
    QByteArray errors;
};

// The test's own environment unless one is given.
inline ReplayRun runReplay(const QByteArray& input, const QStringList& arguments,
                           const std::optional<QProcessEnvironment>& environment = std::nullopt)
{
    QProcess process;
    if (environment)
        process.setProcessEnvironment(*environment);
    process.start(QStringLiteral(VANTILE_REPLAY_PATH), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    ReplayRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace vantile::test
