// How the address of an object is split.
#include <array>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>

#include "hosts.h"
#include "kvos/s3.h"

namespace {

/// The six texts of one call, each in a buffer of just the size that it is documented with.
struct Parsed {
    std::array<char, 256> host{};
    std::array<char, 4096> bucket{}, key{};
    std::array<char, 256> contentType{}, accessKey{}, secretKey{};

    void parse(const std::string& locator) {
        kvOSAwsParse(locator.c_str(), host.data(), bucket.data(), key.data(), contentType.data(), accessKey.data(),
                     secretKey.data());
    }
    std::string all() const {
        std::string text;
        for (const char* part : {host.data(), bucket.data(), key.data(), accessKey.data(), secretKey.data()}) {
            text.append(text.empty() && part == host.data() ? "" : "|").append(part);
        }
        return text;
    }
};

}  // namespace

#ifdef KVUTIL_TESTS_WITH_S3

namespace {

const std::string kGlobalHost(kv::hosts::kS3GlobalHost);
const std::string kDomain(kv::hosts::kS3ServiceDomain);

/// "host|bucket|key|access|secret".
std::string partsOf(const std::string& locator) {
    Parsed parsed;
    parsed.parse(locator);
    return parsed.all();
}

std::string typeOf(const std::string& locator) {
    Parsed parsed;
    parsed.parse(locator);
    return parsed.contentType.data();
}

}  // namespace

TEST(S3Parse, AnEndpointABucketAndAKey) {
    EXPECT_EQ(partsOf("s3://127.0.0.1:9000/bucket/key"), "127.0.0.1:9000|/bucket|key||");
    EXPECT_EQ(partsOf("s3://host/bucket/folder/key.mxf"), "host|/bucket|folder/key.mxf||");
}

TEST(S3Parse, CredentialsStandAheadOfTheHost) {
    EXPECT_EQ(partsOf("s3://AKIA:secret@host:9000/bucket/key"), "host:9000|/bucket|key|AKIA|secret");
    EXPECT_EQ(partsOf("https://AKIA:secret@s3.host/bucket/key"), "s3.host|/bucket|key|AKIA|secret");
    EXPECT_EQ(partsOf("http://AKIA:secret@s3.host/bucket/key"), "s3.host|/bucket|key|AKIA|secret");
    EXPECT_EQ(partsOf("s3://AKIA:se/cr+et@host/bucket/key"), "host|/bucket|key|AKIA|se/cr+et");
    EXPECT_EQ(partsOf("s3://AKIA@host/bucket/key"), "host|/bucket|key||");  // no colon, no credentials
}

TEST(S3Parse, AHostThatBeginsWithS3HasTheBucketInThePath) {
    EXPECT_EQ(partsOf("https://s3.eu.host:90/bucket/folder/key"), "s3.eu.host:90|/bucket|folder/key||");
    EXPECT_EQ(partsOf("s3://s3.eu.host/bucket/key"), "s3.eu.host|/bucket|key||");
}

TEST(S3Parse, ABucketAheadOfTheHostKeepsTheCharacterAheadOfIt) {
    EXPECT_EQ(partsOf("https://bucket.s3.host/folder/key"), "s3.host|/bucket|folder/key||");
    EXPECT_EQ(partsOf("s3://bucket.s3.host/key"), "s3.host|/bucket|key||");
    EXPECT_EQ(partsOf("https://my.bucket.s3.host/key"), "s3.host|/my.bucket|key||");
    EXPECT_EQ(partsOf("https://AKIA:secret@bucket.s3.host/key"), "s3.host|@bucket|key|AKIA|secret");
}

TEST(S3Parse, TheGlobalHostGivesAnEmptyHost) {
    EXPECT_EQ(partsOf("https://" + kGlobalHost + "/bucket/key"), "|/bucket|key||");
    EXPECT_EQ(partsOf("https://bucket." + kGlobalHost + "/key"), "|/bucket|key||");
    EXPECT_EQ(partsOf("s3://" + kGlobalHost + ":443/bucket/key"), "|/bucket|key||");
    EXPECT_EQ(partsOf("https://s3.eu-west-1." + kDomain + "/bucket/key"), "s3.eu-west-1." + kDomain + "|/bucket|key||");
}

TEST(S3Parse, CapitalsAreFoundWhenThereIsNoHostInSmallLetters) {
    EXPECT_EQ(partsOf("HTTPS://S3.HOST/bucket/key"), "S3.HOST|/bucket|key||");
    EXPECT_EQ(partsOf("S3://host/bucket/key"), "host|/bucket|key||");
}

TEST(S3Parse, ASchemeInCapitalsCountsAsEightCharacters) {
    // "S3://" is passed over as if it were "https://": the credentials lose their first three letters.
    EXPECT_EQ(partsOf("S3://ABCD:secret@host/bucket/key"), "host|/bucket|key|D|secret");
    EXPECT_EQ(partsOf("HTTP://AKIA:secret@s3.host/b/k"), "s3.host|/b|k|KIA|secret");
}

TEST(S3Parse, TheGlacierSchemeNeedsAHostThatBeginsWithS3) {
    EXPECT_EQ(partsOf("glacier://AKIA:secret@s3.host/bucket/key"), "s3.host|/bucket|key|AKIA|secret");
    EXPECT_EQ(partsOf("glacier://host/bucket/key"), "||||");
}

TEST(S3Parse, WhatHasNoPlaceForAHostLeavesEverythingAsItWas) {
    Parsed parsed;
    parsed.host = {"h"};
    parsed.bucket = {"b"};
    parsed.key = {"k"};
    parsed.contentType = {"c"};
    parsed.parse("x s4://bucket/key");
    EXPECT_EQ(parsed.all(), "h|b|k||");
    EXPECT_STREQ(parsed.contentType.data(), "c");
    parsed.parse("");
    EXPECT_EQ(parsed.all(), "h|b|k||");
}

TEST(S3Parse, AKeyThatEndsInASlashKeepsIt) {
    EXPECT_EQ(partsOf("s3://host/bucket/folder/"), "host|/bucket|folder/||");
    EXPECT_EQ(partsOf("s3://host/bucket/a/b//"), "host|/bucket|a/b/||");
}

TEST(S3Parse, ALocatorThatEndsBehindItsBucketHasNoKey) {
    EXPECT_EQ(partsOf("s3://host/bucket/"), "host|/bucket|||");
    EXPECT_EQ(partsOf("s3://host/bucket"), "host|/bucket|||");
    EXPECT_EQ(partsOf("https://bucket.s3.host/"), "s3.host|/bucket|||");
}

TEST(S3Parse, WhatIsMissingIsEmpty) {
    EXPECT_EQ(partsOf("s3://"), "||||");
    EXPECT_EQ(partsOf("s3://host"), "host||||");
    EXPECT_EQ(partsOf("s3:///bucket/key"), "|/bucket|key||");
    EXPECT_EQ(partsOf("s3://@"), "||||");
    EXPECT_EQ(partsOf("s3://a:@host/b/k"), "host|/b|k|a|");
    EXPECT_EQ(partsOf("s3://:s@host/b/k"), "host|/b|k||s");
    EXPECT_EQ(partsOf("s3."), "s3.||||");
    EXPECT_EQ(partsOf("S3./"), "S3.||||");
}

TEST(S3Parse, EmptyPiecesAreDropped) { EXPECT_EQ(partsOf("s3://host//bucket///a//b"), "host|/bucket|a/b||"); }

// ---- the loose search for its marks, which is meant ----

TEST(S3Parse, TheHostIsWhereItsMarkFirstStandsAlsoInAKey) {
    EXPECT_EQ(partsOf("s3://host/bucket/clips3.mxf"), "s3.mxf||||");
    EXPECT_EQ(partsOf("s3://host/bucket/S3.mxf"), "S3.mxf||||");
    EXPECT_EQ(partsOf("s3://s3.host/bucket/S3.mxf"),
              "s3.host|/bucket|||");  // and a piece that begins with it is dropped
}

TEST(S3Parse, CredentialsEndAtTheFirstAtSignAlsoInAKey) {
    EXPECT_EQ(partsOf("s3://host/bucket/a@b/c/d"), "b|/c|d||");
    EXPECT_EQ(partsOf("s3://host:9000/bucket/a@b/c"), "b|/c||host|9000/bucket/a");
    EXPECT_EQ(partsOf("https://s3.host:9000/bucket/a@b/c"), "s3.host:9000|/bucket|a@b/c|s3.host|9000/bucket/a");
    EXPECT_EQ(partsOf("https://bucket.s3.host:9000/a@b/k"), "s3.host:9000|/a@b|k|bucket.s3.host|9000/a");
}

TEST(S3Parse, PiecesThatBeginWithS3AreDropped) {
    EXPECT_EQ(partsOf("https://s3.host/bucket/s3.x/key"), "s3.host|/bucket|key||");
    EXPECT_EQ(partsOf("https://s3.host/s3.x/bucket/key"), "s3.host|/bucket|key||");
    EXPECT_EQ(partsOf("https://bucket.s3.host/a/S3.x/b"), "s3.host|/bucket|a/b||");
}

TEST(S3Parse, AnExtensionCanPassForTheEndOfABucket) {
    EXPECT_EQ(partsOf("s3://AKIA:secret@host/bucket/key.s3x"), "host|@host/bucket/key|bucket/key.s3x|AKIA|secret");
}

// ---- the content type ----

TEST(S3Parse, TheContentTypeIsThatOfTheKeysExtension) {
    EXPECT_EQ(typeOf("s3://host/bucket/a.wav"), "audio/wave");
    EXPECT_EQ(typeOf("s3://host/bucket/a.mov.mp3"), "audio/mp3");
    EXPECT_EQ(typeOf("s3://host/wav.bucket/a.png"), "image/png");
}

TEST(S3Parse, AKeyWithoutAKnownExtensionIsXml) {
    for (const char* key : {"clip", "", "a.WAV", "a.", "folder.wav/clip", "zzz.qqq"}) {
        EXPECT_EQ(typeOf(std::string("s3://host/bucket/") + key), "application/xml") << key;
    }
}

TEST(S3Parse, AnExtensionCountsWhenOneOfTheListOccursInIt) {
    EXPECT_EQ(typeOf("s3://host/bucket/a.xwavx"), "audio/wave");
    EXPECT_EQ(typeOf("s3://host/bucket/a.3gpp"), "audio/3gpp");
}

// ---- buffers ----

TEST(S3Parse, TheKeyIsAppended) {
    Parsed parsed;
    parsed.key = {"before"};
    parsed.parse("s3://host/bucket/clip.wav");
    EXPECT_STREQ(parsed.key.data(), "before/clip.wav");
    EXPECT_STREQ(parsed.contentType.data(), "audio/wave");
}

TEST(S3Parse, WhatTheLocatorDoesNotHoldLeavesItsBufferAlone) {
    Parsed parsed;
    parsed.accessKey = {"a"};
    parsed.secretKey = {"s"};
    parsed.bucket = {"b"};
    parsed.parse("s3://host");
    EXPECT_EQ(parsed.all(), "host|b||a|s");
}

TEST(S3Parse, TheLongestTextsThatFitAreTaken) {
    const std::string text(255, 'x');
    const std::string bucket(4094, 'b');
    const std::string key(4095, 'k');
    EXPECT_EQ(partsOf("s3://" + text + ":" + text + "@" + text + "/b/k"), text + "|/b|k|" + text + "|" + text);
    EXPECT_EQ(partsOf("s3://host/" + bucket + "/" + key), "host|/" + bucket + "|" + key + "||");
}

TEST(S3Parse, ATextThatDoesNotFitEmptiesAll) {
    const std::string text(256, 'x');
    for (const std::string& locator :
         {"s3://" + text + "/b/k", "s3://" + text + ":s@h/b/k", "s3://a:" + text + "@h/b/k",
          "s3://h/" + std::string(4095, 'b') + "/k", "s3://h/b/" + std::string(4096, 'k'),
          "s3://h/b/" + std::string(4095, 'k') + "/"}) {
        Parsed parsed;
        parsed.accessKey = {"a"};
        errno = 0;
        parsed.parse(locator);
        EXPECT_EQ(parsed.all(), "||||");
        EXPECT_STREQ(parsed.contentType.data(), "");
        EXPECT_EQ(errno, ENAMETOOLONG);
    }
}

TEST(S3Parse, NullIsRefused) {
    Parsed parsed;
    for (int missing = 0; missing < 7; ++missing) {
        char* buffers[] = {nullptr,
                           parsed.host.data(),
                           parsed.bucket.data(),
                           parsed.key.data(),
                           parsed.contentType.data(),
                           parsed.accessKey.data(),
                           parsed.secretKey.data()};
        buffers[missing] = nullptr;
        errno = 0;
        kvOSAwsParse(missing == 0 ? nullptr : "s3://host/bucket/key", buffers[1], buffers[2], buffers[3], buffers[4],
                     buffers[5], buffers[6]);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(parsed.all(), "||||");
    }
}

#else

TEST(S3Parse, WithoutS3SupportOnlyTheContentTypeOfTheKeyIsStored) {
    Parsed parsed;
    parsed.key = {"clip.wav"};
    parsed.parse("s3://AKIA:secret@host/bucket/clip.mxf");
    EXPECT_EQ(parsed.all(), "||clip.wav||");
    EXPECT_STREQ(parsed.contentType.data(), "audio/wave");
    kvOSAwsParse(nullptr, nullptr, nullptr, parsed.key.data(), parsed.contentType.data(), nullptr, nullptr);
    EXPECT_STREQ(parsed.contentType.data(), "audio/wave");
    parsed = {};
    parsed.parse("s3://host/bucket/clip.wav");
    EXPECT_STREQ(parsed.contentType.data(), "application/xml");
}

TEST(S3Parse, WithoutS3SupportKeysAreNotLookedFor) {
    EXPECT_EQ(kvOSAwsAccess(nullptr, nullptr, nullptr, nullptr), 0u);
    char text[256] = "untouched";
    EXPECT_EQ(kvOSAwsAccess(text, text, text, "/bucket"), 0u);
    EXPECT_STREQ(text, "untouched");
}

#endif
