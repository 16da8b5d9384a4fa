#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantile::test {

// A root folder with fixture files under proc/ and sys/; each write lands
// whole (a rename), as the kernel's files never show half a line.
class FixtureRoot {
public:
    std::string path() const { return m_dir.path().toStdString(); }
    void write(const QString& relative, const QByteArray& text)
    {
        const QString target = m_dir.path() + "/" + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target + ".new");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_TRUE(std::rename((target + ".new").toLocal8Bit().constData(), target.toLocal8Bit().constData()) == 0);
    }
    void remove(const QString& relative) { QFile::remove(m_dir.path() + "/" + relative); }
    // user nice system idle iowait irq softirq steal
    void cpu(std::uint64_t busy, std::uint64_t idle)
    {
        write("proc/stat",
              QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n").arg(busy).arg(idle).toLatin1());
    }
    void memory(double totalKiB, double availableKiB)
    {
        write("proc/meminfo",
              QStringLiteral("MemTotal:       %1 kB\nMemFree:          1000 kB\n"
                             "MemAvailable:   %2 kB\nBuffers:            10 kB\n")
                  .arg(qint64(totalKiB))
                  .arg(qint64(availableKiB))
                  .toLatin1());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace vantile::test
