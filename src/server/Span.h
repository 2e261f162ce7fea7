#pragma once
// The three spans a score counts in, and the key of the period a moment falls in: "all",
// an ISO week ("2026-W52": weeks start Monday 00:00 UTC, week 1 holds the year's first
// Thursday) and a UTC date ("2026-12-25").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <array>

namespace server {

enum class Span { All = 0, Week = 1, Day = 2 };
inline constexpr std::size_t kSpanCount = 3;
inline constexpr std::array<Span, kSpanCount> kSpans{Span::All, Span::Week, Span::Day};

std::string_view SpanName(Span span);  // "all", "week", "day"
std::optional<Span> ParseSpan(std::string_view name);

// `ms`: milliseconds since the Unix epoch (negative before 1970).
std::string PeriodOf(Span span, std::int64_t ms);
std::array<std::string, kSpanCount> PeriodsOf(std::int64_t ms);
// The first millisecond after a period (what a week's or a day's board expires by); nothing
// for "all", which never ends, or for a text that is no period of that span.
std::optional<std::int64_t> PeriodEndMs(Span span, std::string_view period);

}  // namespace server
