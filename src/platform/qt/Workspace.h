#pragma once

#include <QString>
#include <QUrl>

#include <vector>

namespace vantile {

// Hands folders and web addresses to the desktop. Views reach it only through
// the current workspace, so tests record what would have opened instead of
// starting a file manager or a browser.
class Workspace {
public:
    virtual ~Workspace();

    // Shows the folder in the file manager; false when nothing could open it.
    bool openFolder(const QString& path) { return open(QUrl::fromLocalFile(path)); }
    // Opens a fixed web address in the browser.
    bool openWebAddress(const QUrl& address) { return open(address); }

    // The workspace in use: the desktop's unless one was installed.
    static Workspace& current();
    // Installs `workspace` (not owned) until reset with nullptr.
    static void setCurrent(Workspace* workspace);

protected:
    virtual bool open(const QUrl& url) = 0;
};

// The real one: QDesktopServices::openUrl.
class DesktopWorkspace final : public Workspace {
protected:
    bool open(const QUrl& url) override;
};

// Opens nothing and remembers every address, in order; answers `succeeds`.
class RecordingWorkspace final : public Workspace {
public:
    const std::vector<QUrl>& opened() const { return m_opened; }
    void clear() { m_opened.clear(); }
    bool succeeds = true;

protected:
    bool open(const QUrl& url) override;

private:
    std::vector<QUrl> m_opened;
};

// Installs a workspace for the life of the object, then puts the old one back.
class ScopedWorkspace {
public:
    explicit ScopedWorkspace(Workspace& workspace);
    ~ScopedWorkspace();
    ScopedWorkspace(const ScopedWorkspace&) = delete;
    ScopedWorkspace& operator=(const ScopedWorkspace&) = delete;

private:
    Workspace* m_previous;
};

} // namespace vantile
