/*
 * Converts command records to and from JSON and works out a command's age text and category.
 * Timestamps are stored as a double of seconds since 2001, and the two conversion functions are
 * each other's inverse up to rounding. timeFromReferenceSeconds does no range check of its own, so
 * fromJson bounds the number before calling it.
 */
#include "model/CommandRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vantile {

// Whole seconds and the fraction apart: the clock counts nanoseconds, and a
// product in one double would lose the fraction a stored date carries.
double secondsSinceReferenceDate(std::chrono::system_clock::time_point time)
{
    const auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    // Rounding down keeps the fraction from going negative before 1970: -0.25 s splits into -1 and
    // 0.75.
    const auto whole = std::chrono::floor<std::chrono::seconds>(sinceUnix);
    return double(whole.count() - kReferenceDateUnixSeconds) + double((sinceUnix - whole).count()) / 1e9;
}

std::chrono::system_clock::time_point timeFromReferenceSeconds(double seconds)
{
    // 12.25 splits into 12 s and 250000000 ns, and -0.25 into -1 s and 750000000 ns. The seconds
    // must be finite and small enough for the clock, or the conversions below overflow.
    const double whole = std::floor(seconds);
    const auto sinceUnix = std::chrono::seconds(std::int64_t(whole) + kReferenceDateUnixSeconds)
        + std::chrono::nanoseconds(std::llround((seconds - whole) * 1e9));
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceUnix));
}

std::string CommandRecord::timeAgo(TimePoint now) const
{
    const double interval = std::max(0.0, std::chrono::duration<double>(now - timestamp).count());
    // The cast drops the fraction, so an age of 119 seconds gives 1.98 and reads "1m ago".
    auto text = [](double value, const char* unit) { return std::to_string(std::int64_t(value)) + unit; };
    if (interval < 60)
        return text(interval, "s ago");
    if (interval < 3600)
        return text(interval / 60, "m ago");
    if (interval < 86400)
        return text(interval / 3600, "h ago");
    return text(interval / 86400, "d ago");
}

std::string CommandRecord::detectCategory(std::string_view command)
{
    const auto first = command.find_first_not_of(" \t");
    command = first == std::string_view::npos ? std::string_view() : command.substr(first);
    // For a blank command find_last_not_of returns npos, and npos + 1 wraps to 0. The view stays
    // empty, matches no prefix and ends as "Shell".
    command = command.substr(0, command.find_last_not_of(" \t") + 1);

    // Rows are tried from the top and the first match wins. A prefix need not end at a word
    // boundary, so "python3" counts as Python; the space in "go " and "cd " keeps longer words
    // such as "gofmt" out.
    static const std::array<std::pair<std::array<std::string_view, 4>, const char*>, 11> kPrefixes = {{
        {{"npm", "yarn", "pnpm"}, "Frontend"},
        {{"docker", "kubectl", "helm"}, "DevOps"},
        {{"git"}, "Git"},
        {{"cargo", "rustc"}, "Rust"},
        {{"python", "pip", "poetry"}, "Python"},
        {{"go ", "go."}, "Go"},
        {{"swift", "xcodebuild"}, "Swift"},
        {{"curl", "wget"}, "Network"},
        {{"ssh", "scp"}, "SSH"},
        {{"cd ", "ls", "pwd"}, "Navigation"},
        {{"cat", "less", "head", "tail"}, "Files"},
    }};
    // Rows with fewer than four prefixes are filled up with empty views. Every command starts with
    // an empty view, so without the empty check the first row would claim everything.
    for (const auto& [prefixes, category] : kPrefixes)
        for (std::string_view prefix : prefixes)
            if (!prefix.empty() && command.starts_with(prefix))
                return category;
    return "Shell";
}

QJsonObject CommandRecord::toJson() const
{
    return {{"id", id.toString(QUuid::WithoutBraces).toUpper()},
            {"command", QString::fromStdString(command)},
            {"category", QString::fromStdString(category)},
            {"timestamp", secondsSinceReferenceDate(timestamp)},
            {"paneTitle", QString::fromStdString(paneTitle)}};
}

std::optional<CommandRecord> CommandRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value("id");
    const QJsonValue command = o.value("command");
    const QJsonValue category = o.value("category");
    const QJsonValue timestamp = o.value("timestamp");
    const QJsonValue paneTitle = o.value("paneTitle");
    if (!id.isString() || !command.isString() || !category.isString() || !timestamp.isDouble() || !paneTitle.isString())
        return std::nullopt;
    const QUuid uuid(id.toString());
    // A date past what the clock can hold (nanoseconds in 64 bits, about 292
    // years either way) is as unreadable as a missing one.
    const double seconds = timestamp.toDouble();
    // The bound is about 158 years either side of 2001. With the shift to 1970 the size stays
    // below 5.98e9 seconds, within the roughly 9.22e9 that 64-bit nanoseconds hold.
    if (uuid.isNull() || !std::isfinite(seconds) || std::abs(seconds) > 5e9)
        return std::nullopt;
    return CommandRecord{uuid, command.toString().toStdString(), category.toString().toStdString(),
                         timeFromReferenceSeconds(seconds), paneTitle.toString().toStdString()};
}

} // namespace vantile
