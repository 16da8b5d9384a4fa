#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vantile::fuzz {

// The inputs a fuzzer kept, by file name, read from a folder of the source
// tree (for example "tests/fuzz/corpus"), so the normal build replays them.
inline std::vector<std::pair<std::string, std::string>> corpusFiles(const char* folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VANTILE_SOURCE_DIR) / folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    return files;
}

} // namespace vantile::fuzz
