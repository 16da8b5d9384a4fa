#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantile {

// Dates in stored JSON count seconds from 2001-01-01 00:00:00 UTC, the form
// the settings have always had.
inline constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;
double secondsSinceReferenceDate(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point timeFromReferenceSeconds(double seconds);

// One command of the recent-commands list.
struct CommandRecord {
    using TimePoint = std::chrono::system_clock::time_point;

    QUuid id;
    // Cleaned of prompts and escape sequences.
    std::string command;
    std::string category;
    TimePoint timestamp;
    std::string paneTitle;

    // The age as the widget shows it: "45s ago", "3m ago", "2h ago",
    // "12d ago". A timestamp after `now` (the clock was set back) is "0s ago".
    std::string timeAgo(TimePoint now) const;

    // The group a command belongs to by how it begins ("Git", "Navigation",
    // ... or "Shell").
    static std::string detectCategory(std::string_view command);

    // {"id", "command", "category", "timestamp", "paneTitle"}; the id in
    // capitals.
    QJsonObject toJson() const;
    // None unless all five keys are there with their types.
    static std::optional<CommandRecord> fromJson(const QJsonValue& value);
};

} // namespace vantile
