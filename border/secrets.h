// Locators, alone or in the lines of a talk, as messages may show them: what gives access is left out.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "border/text.h"

namespace kv::border {

inline constexpr std::string_view kHidden = "***";

/// Where the part of a locator ends that can hold a login. Of a URL that is its host; in an S3 address, whose secrets
/// hold slashes, it is the first "@" wherever it stands.
inline std::size_t endOfLogin(std::string_view locator, std::size_t begin, bool isUrl) {
    const std::size_t at = locator.find('@', begin);
    const std::size_t slash = locator.find('/', begin);
    return isUrl && slash < at ? std::string_view::npos : at;
}

/// Whether the scheme that ends here is one of those that are read as URLs.
inline bool isUrlScheme(std::string_view upToScheme) {
    constexpr std::string_view kSchemes[] = {"http", "https", "ftp"};
    return std::ranges::any_of(kSchemes, [upToScheme](std::string_view scheme) {
        return upToScheme.size() >= scheme.size() &&
               equalAnyCase(upToScheme.substr(upToScheme.size() - scheme.size()), scheme);
    });
}

inline void hideSignatures(std::string& line) {
    constexpr std::string_view kSignature = "X-Amz-Signature=";
    constexpr const char* kBehindValue = "& \t\r\n\"'<>";
    std::size_t begin = 0;
    while ((begin = line.find(kSignature, begin)) != std::string::npos) {
        begin += kSignature.size();
        line.replace(begin, std::min(line.find_first_of(kBehindValue, begin), line.size()) - begin, kHidden);
    }
}

inline void hideLogins(std::string& line) {
    constexpr std::string_view kSchemeEnd = "://";
    const bool isStore = line.find("s3.") != std::string::npos || line.find("S3.") != std::string::npos;
    std::size_t begin = 0;
    while ((begin = line.find(kSchemeEnd, begin)) != std::string::npos) {
        const bool isUrl = !isStore && isUrlScheme(std::string_view(line).substr(0, begin));
        begin += kSchemeEnd.size();
        const std::size_t end = endOfLogin(line, begin, isUrl);
        const std::size_t colon = line.find(':', begin);
        if (end != std::string::npos && colon < end) line.replace(colon + 1, end - colon - 1, kHidden);
    }
}

/// The text, a locator or lines that hold some, without the secrets of logins ("scheme://name:secret@...") and without
/// the signatures of presigned URLs: each becomes "***". All other texts come back as they are.
inline std::string withoutSecrets(std::string_view text) {
    std::string shown;
    while (!text.empty()) {
        const std::size_t length = std::min(text.find('\n'), text.size() - 1) + 1;
        std::string line(text.substr(0, length));
        hideSignatures(line);
        hideLogins(line);
        shown += line;
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace kv::border
