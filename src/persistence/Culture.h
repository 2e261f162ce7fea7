#pragma once
// The device's culture: how dates and numbers read to the player, taken from the process
// locale (LC_ALL, then LC_TIME, then LANG). Unset, "C", "POSIX" and locales we have no entry
// for use the invariant culture.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time/LocalDateTime.h"

struct Culture {
    std::string name;             // "en-US"; "" for the invariant culture
    std::string dateTimePattern;  // the general form: short date, a space, long time
    std::string amDesignator;
    std::string pmDesignator;
    std::string minusSign;
    std::string decimalSeparator;
    std::string groupSeparator;

    static const Culture& Invariant();
    // Reads a locale name such as "de_DE.UTF-8" or "de-DE"; a region we do not list falls back
    // to the first culture of its language, anything else to the invariant culture.
    static const Culture& FromLocaleName(std::string_view localeName);
    // From the environment, read on every call.
    static const Culture& Current();

    // Pattern letters: d dd M MM yy yyyy H HH h hh m mm s ss t tt, 'quoted' text, \x.
    std::string Format(const LocalDateTime& when, std::string_view pattern) const;
    std::string FormatGeneral(const LocalDateTime& when) const { return Format(when, dateTimePattern); }

    // Decimal digits with the minus sign; never group separators.
    std::string FormatInteger(std::int64_t value) const;
    // At most 7 significant digits; exponent form ("1E+10", "1.234568E-05") below 1E-04 and
    // from 1E+07 on.
    std::string FormatFloat(float value) const;

    // White space around, one leading sign. The plain "-" and U+2212 count as minus in every
    // culture, so a number written under one culture still reads under another.
    std::optional<std::int64_t> ParseInt64(std::string_view text) const;
    std::optional<std::int32_t> ParseInt32(std::string_view text) const;
    // Also a decimal separator, group separators in the integer part and an exponent;
    // "Infinity", "-Infinity" and "NaN" in any letter case.
    std::optional<float> ParseFloat(std::string_view text) const;
};
