// Locators as messages may show them: what gives access is left out.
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

/// The text without the secret of a login ("scheme://name:secret@...") and without the signature of a presigned URL:
/// each becomes "***". All other texts come back as they are.
inline std::string withoutSecrets(std::string_view locator) {
    constexpr std::string_view kSchemeEnd = "://";
    constexpr std::string_view kSignature = "X-Amz-Signature=";
    std::string shown(locator);
    if (const std::size_t signature = shown.find(kSignature); signature != std::string::npos) {
        const std::size_t begin = signature + kSignature.size();
        shown.replace(begin, std::min(shown.find('&', begin), shown.size()) - begin, kHidden);
    }
    const std::size_t scheme = shown.find(kSchemeEnd);
    if (scheme == std::string::npos) return shown;
    const std::size_t begin = scheme + kSchemeEnd.size();
    const bool isUrl = shown.find("s3.") == std::string::npos && shown.find("S3.") == std::string::npos &&
                       (beginsWithAnyCase(shown, "http") || beginsWithAnyCase(shown, "ftp"));
    const std::size_t end = endOfLogin(shown, begin, isUrl);
    const std::size_t colon = shown.find(':', begin);
    if (end != std::string::npos && colon < end) shown.replace(colon + 1, end - colon - 1, kHidden);
    return shown;
}

}  // namespace kv::border
