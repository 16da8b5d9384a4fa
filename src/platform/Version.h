#pragma once

namespace vantile {

// The program's version ("1.0.0") and build number, from the project's
// version in CMakeLists.txt: --version, the About tab and the manual show it.
const char* versionString();
int buildNumber();

} // namespace vantile
