/*
 * Picks a culture for a locale name and uses its strings to write and read dates and numbers. The
 * cultures sit in one constant table, and lookups return references into it, falling back to the
 * invariant row when nothing fits. Formatting uses the culture's own signs and separators; parsing
 * is more lenient about the minus sign, and returns an empty optional when any part of the text
 * does not fit. Numbers are handled apart from the process's C locale, except where the C library
 * itself must read a float.
 */
#include "persistence/Culture.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The cultures we know, each as the player's device would show it. The first entry of a
// language also serves its other regions ("de_AT" reads as de-DE).
const std::vector<Culture>& Table() {
    // The invariant row must stay first, as Invariant() takes the front; its empty name keeps it
    // out of the searches. The table is built on first use and never changed, so references to its
    // rows stay valid.
    static const std::vector<Culture> table = {
        // name     general date-time pattern     AM          PM          minus       decimal  group
        {"", "MM/dd/yyyy HH:mm:ss", "AM", "PM", "-", ".", ","},
        {"en-US", "M/d/yyyy h:mm:ss tt", "AM", "PM", "-", ".", ","},
        {"en-GB", "dd/MM/yyyy HH:mm:ss", "am", "pm", "-", ".", ","},
        {"en-AU", "d/MM/yyyy h:mm:ss tt", "am", "pm", "-", ".", ","},
        {"en-CA", "yyyy-MM-dd h:mm:ss tt", "a.m.", "p.m.", "-", ".", ","},
        {"en-IN", "dd-MM-yyyy HH:mm:ss", "AM", "PM", "-", ".", ","},
        {"de-DE", "dd.MM.yyyy HH:mm:ss", "", "", "-", ",", "."},
        {"fr-FR", "dd/MM/yyyy HH:mm:ss", "", "", "-", ",", "\u202F"},
        {"es-ES", "dd/MM/yyyy H:mm:ss", "a. m.", "p. m.", "-", ",", "."},
        {"es-MX", "dd/MM/yyyy hh:mm:ss tt", "a. m.", "p. m.", "-", ".", ","},
        {"it-IT", "dd/MM/yyyy HH:mm:ss", "", "", "-", ",", "."},
        {"pt-BR", "dd/MM/yyyy HH:mm:ss", "", "", "-", ",", "."},
        {"nl-NL", "d-M-yyyy HH:mm:ss", "a.m.", "p.m.", "-", ",", "."},
        {"pl-PL", "dd.MM.yyyy HH:mm:ss", "", "", "-", ",", "\u00A0"},
        {"ru-RU", "dd.MM.yyyy H:mm:ss", "", "", "-", ",", "\u00A0"},
        {"tr-TR", "d.MM.yyyy HH:mm:ss", "\u00D6\u00D6", "\u00D6S", "-", ",", "."},
        {"sv-SE", "yyyy-MM-dd HH:mm:ss", "fm", "em", "\u2212", ",", "\u00A0"},
        {"ja-JP", "yyyy/MM/dd H:mm:ss", "\u5348\u524D", "\u5348\u5F8C", "-", ".", ","},
        {"ko-KR", "yyyy-MM-dd tt h:mm:ss", "\uC624\uC804", "\uC624\uD6C4", "-", ".", ","},
        {"zh-CN", "yyyy/M/d H:mm:ss", "\u4E0A\u5348", "\u4E0B\u5348", "-", ".", ","},
        {"zh-TW", "yyyy/M/d tt hh:mm:ss", "\u4E0A\u5348", "\u4E0B\u5348", "-", ".", ","},
    };
    return table;
}

// Folds case byte by byte, which is enough for locale names and the words Infinity and NaN.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed,
// whatever the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// An empty prefix counts as no match, so true always means that text grew shorter.
bool Take(std::string_view& text, std::string_view prefix) {
    if (prefix.empty() || text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Reads one optional sign; true when it was a minus.
bool TakeSign(std::string_view& text, const Culture& culture) {
    // A plus and no sign both give false. At most one sign is taken, so the second minus of "--5"
    // is left over and fails the digit checks.
    if (Take(text, "+")) return false;
    return Take(text, culture.minusSign) || Take(text, "-") || Take(text, "\u2212");
}

// The width counts digits and not the sign: -5 at width 2 gives "-05".
std::string Padded(std::int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// Takes a whole UTF-8 character: bytes of the form 10xxxxxx continue the one before, so a Korean
// or Chinese designator is not cut inside its three-byte first character.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return text;
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return text.substr(0, length);
}

}  // namespace

const Culture& Culture::Invariant() { return Table().front(); }

const Culture& Culture::FromLocaleName(std::string_view localeName) {
    // Drops the encoding and modifier and unifies the separator: "de_DE.UTF-8@euro" becomes
    // "de-DE".
    std::string name(localeName.substr(0, localeName.find_first_of(".@")));
    for (char& c : name)
        if (c == '_') c = '-';
    if (name.empty() || name == "C" || name == "POSIX") return Invariant();
    const auto& table = Table();
    for (const Culture& culture : table)
        if (!culture.name.empty() && SameIgnoringCase(culture.name, name)) return culture;
    // Without an exact match the language alone decides, and the first row wins: "en_NZ" gets
    // en-US. Moving rows of one language therefore changes what its other regions get.
    const std::string_view language = std::string_view(name).substr(0, name.find('-'));
    for (const Culture& culture : table)
        if (!culture.name.empty() && SameIgnoringCase(std::string_view(culture.name).substr(0, culture.name.find('-')), language))
            return culture;
    return Invariant();
}

const Culture& Culture::Current() {
    // The first variable that is set and not empty decides, even if its locale is unknown:
    // LC_ALL=xx with LANG=de_DE gives the invariant culture, not German.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return FromLocaleName(value);
    return Invariant();
}

// Walks the pattern once, taking quoted text, an escaped character or a run of one letter at each
// step. Letters without a meaning here, and marks such as '/' and ':', are copied as they stand.
std::string Culture::Format(const LocalDateTime& when, std::string_view pattern) const {
    const WallTimeFields f = when.Fields();
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            // The text up to the matching quote is copied unread; with no closing quote, all the
            // rest of the pattern is.
            const std::size_t end = pattern.find(c, i + 1);
            out.append(pattern.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            i = end == std::string_view::npos ? pattern.size() : end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < pattern.size()) {
            out += pattern[i + 1];
            i += 2;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // Longer runs give no names: "MMM" writes two digits just as "MM" does.
        const int width = run >= 2 ? 2 : 1;
        switch (c) {
            case 'd': out += Padded(f.day, width); break;
            case 'M': out += Padded(f.month, width); break;
            // For 2005, "y" gives 5, "yy" gives 05 and "yyyy" gives 2005.
            case 'y': out += run <= 2 ? Padded(f.year % 100, width) : Padded(f.year, static_cast<int>(run)); break;
            case 'H': out += Padded(f.hour, width); break;
            // On the 12-hour clock both midnight and noon read 12, and 13 reads 1.
            case 'h': out += Padded(f.hour % 12 == 0 ? 12 : f.hour % 12, width); break;
            case 'm': out += Padded(f.minute, width); break;
            case 's': out += Padded(f.second, width); break;
            case 't': {
                // Some cultures have empty designators, so "tt" may add nothing.
                const std::string& designator = f.hour < 12 ? amDesignator : pmDesignator;
                out += run == 1 ? FirstCharacter(designator) : designator;
                break;
            }
            default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::string Culture::FormatInteger(std::int64_t value) const {
    if (value >= 0) return std::to_string(value);
    // The magnitude of the lowest value does not fit a signed number.
    return minusSign + std::to_string(static_cast<std::uint64_t>(-(value + 1)) + 1);
}

// Writes at most seven significant digits without trailing zeros, in plain form for exponents from
// -4 to 6 and in scientific form outside them: 1234.5 stays as it is, 0.00001 becomes 1E-05.
std::string Culture::FormatFloat(float value) const {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : minusSign + "Infinity";
    // Taken from the sign bit, not from a comparison, so negative zero is written with its minus.
    const std::string sign = std::signbit(value) ? minusSign : "";
    if (value == 0.0f) return sign + "0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(static_cast<double>(value)));
    // buffer is "d.dddddde±XX": seven significant digits, correctly rounded.
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 6);
    // Index 9 is the exponent's sign. The decimal point at index 1 was skipped, so it does not
    // matter if the C locale writes a comma there.
    const int exponent = std::atoi(buffer + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = sign;
    if (exponent >= 7 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) out += decimalSeparator + digits.substr(1);
        out += "E";
        out += exponent < 0 ? minusSign : "+";
        out += Padded(std::abs(exponent), 2);
    } else if (exponent >= 0) {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // Trailing zeros stripped above are put back before the point: 1200 has digits "12" and
        // four whole places, so two zeros follow.
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + decimalSeparator + digits.substr(whole);
        }
    } else {
        // For 0.00123 the exponent is -3, so two zeros go between the separator and "123".
        out += "0" + decimalSeparator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

// Accepts outer spaces, one sign and digits; group separators are refused. A sign alone is no
// number.
std::optional<std::int64_t> Culture::ParseInt64(std::string_view text) const {
    text = Trim(text);
    const bool negative = TakeSign(text, *this);
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // The negative side reaches one further than the positive, so the limit depends on the sign.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the magnitude never passes the limit: after
        // 922337203685477580 a positive number may still take a 7 but not an 8.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // A magnitude of 2^63 does not fit the signed type, so it is not cast and negated but returned
    // as the constant.
    return magnitude == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> Culture::ParseInt32(std::string_view text) const {
    auto value = ParseInt64(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Rewrites the text into plain digits with '.' and 'e', then converts that; in de-DE "1.234,5"
// becomes "1234.5".
std::optional<float> Culture::ParseFloat(std::string_view text) const {
    text = Trim(text);
    const bool negative = TakeSign(text, *this);
    if (SameIgnoringCase(text, "Infinity") || text == "\u221E")
        return negative ? -INFINITY : INFINITY;
    if (SameIgnoringCase(text, "NaN")) return NAN;

    std::string normal = negative ? "-" : "";
    bool anyDigit = false;
    // If both separators were the same, the decimal one would be swallowed as a group.
    const bool groupsAllowed = !groupSeparator.empty() && groupSeparator != decimalSeparator;
    while (!text.empty()) {
        if (text.front() >= '0' && text.front() <= '9') {
            normal += text.front();
            text.remove_prefix(1);
            anyDigit = true;
        } else if (anyDigit && groupsAllowed && Take(text, groupSeparator)) {
        } else {
            break;
        }
    }
    // Digits may be absent on one side, so ".5" and "5." both pass, while a separator alone fails
    // the digit check below.
    if (Take(text, decimalSeparator)) {
        normal += '.';
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            normal += text.front();
            text.remove_prefix(1);
            anyDigit = true;
        }
    }
    if (!anyDigit) return std::nullopt;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        normal += 'e';
        if (TakeSign(text, *this)) normal += '-';
        // An exponent needs at least one digit: "1e" and "1e-" are refused.
        if (text.empty()) return std::nullopt;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            normal += c;
        }
        text = {};
    }
    if (!text.empty()) return std::nullopt;
    // The text is in the classic form by now; the C library reads it with the decimal point of
    // the process's locale, whatever that is. A value beyond float's range fails the read. Not
    // from_chars: the web build's library has none for floating point; not a stream: the web
    // build would carry their whole locale machinery for this alone.
    std::string digits = normal.substr(negative ? 1 : 0);
    if (const std::size_t point = digits.find('.'); point != std::string::npos) digits.replace(point, 1, std::localeconv()->decimal_point);
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(digits.c_str(), &end);
    // The whole text must be consumed. Overflow is refused, but a value too small for float is
    // kept as what strtof returns, at or near zero.
    if (end != digits.c_str() + digits.size() || (errno == ERANGE && std::isinf(value))) return std::nullopt;
    // The sign is applied last, so "-0" gives negative zero, which FormatFloat() writes back as
    // such.
    return negative ? -value : value;
}
