#pragma once

#include <QString>

namespace vantile {

// A directory as panes show it: the home folder as "~", a folder inside it
// as "~/…", anything else in full. Only whole path components count, so a
// sibling such as the home path followed by "2" keeps its full path.
QString shortDirectory(const QString& directory, const QString& home);
QString shortDirectory(const QString& directory);

} // namespace vantile
