// The signature of requests, held against the provider's published examples.
#include <gtest/gtest.h>

#include "file/s3/signature.h"

namespace {

using namespace kv::file::s3;

const Credentials kPublished{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""};
constexpr std::int64_t kPublishedTime = 1369353600;  // 2013-05-24T00:00:00Z
constexpr char kEmptyDigest[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

HttpRequest publishedRequest(const std::string& method, const std::string& path, const NamedTexts& query,
                             const NamedTexts& headers) {
    HttpRequest request{method, path, query, {{"Host", "examplebucket.s3.amazonaws.com"}}};
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    return request;
}

std::string header(const HttpRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) return value;
    }
    return "(none)";
}

std::string authorizationOf(HttpRequest request, std::string_view payload) {
    sign(request, kPublished, "us-east-1", payload, kPublishedTime);
    return header(request, "authorization");
}

std::string published(const std::string& names, const std::string& signature) {
    return "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,SignedHeaders=" +
           names + ",Signature=" + signature;
}

std::span<const std::byte> bytesOf(std::string_view text) { return std::as_bytes(std::span(text)); }

TEST(S3Signature, OfAGetWithARangeIsThePublishedOne) {
    EXPECT_EQ(authorizationOf(publishedRequest("GET", "/test.txt", {}, {{"Range", "bytes=0-9"}}), kEmptyDigest),
              published("host;range;x-amz-content-sha256;x-amz-date",
                        "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"));
}

TEST(S3Signature, OfAPutIsThePublishedOne) {
    const auto request =
        publishedRequest("PUT", percentEncodedPath("/test$file.text"), {},
                         {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}});
    EXPECT_EQ(authorizationOf(request, hexDigest(bytesOf("Welcome to Amazon S3."))),
              published("date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
                        "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"));
}

TEST(S3Signature, OfAQueryWithoutAValueIsThePublishedOne) {
    EXPECT_EQ(authorizationOf(publishedRequest("GET", "/", {{"lifecycle", ""}}, {}), kEmptyDigest),
              published("host;x-amz-content-sha256;x-amz-date",
                        "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"));
}

TEST(S3Signature, OfAListingIsThePublishedOneWhateverTheOrderOfItsQuery) {
    for (const NamedTexts& query :
         {NamedTexts{{"max-keys", "2"}, {"prefix", "J"}}, NamedTexts{{"prefix", "J"}, {"max-keys", "2"}}}) {
        EXPECT_EQ(authorizationOf(publishedRequest("GET", "/", query, {}), kEmptyDigest),
                  published("host;x-amz-content-sha256;x-amz-date",
                            "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"));
    }
}

TEST(S3Signature, CanonicalRequestIsThePublishedOne) {
    HttpRequest request = publishedRequest("GET", "/test.txt", {}, {{"Range", "bytes=0-9"}});
    request.headers.emplace_back("x-amz-content-sha256", kEmptyDigest);
    request.headers.emplace_back("x-amz-date", "20130524T000000Z");
    const std::string canonical = canonicalRequest(request, kEmptyDigest);
    EXPECT_EQ(canonical, std::string("GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
                                     "x-amz-content-sha256:") +
                             kEmptyDigest +
                             "\nx-amz-date:20130524T000000Z\n\n"
                             "host;range;x-amz-content-sha256;x-amz-date\n" +
                             kEmptyDigest);
    EXPECT_EQ(stringToSign(canonical, "us-east-1", kPublishedTime),
              "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
}

TEST(S3Signature, HeadersAreLowerCaseTrimmedAndSortedByNameAlone) {
    // As whole lines, "x-amz-copy-source-if-match:" would stand ahead of "x-amz-copy-source:", "-" being below ":".
    const HttpRequest request{
        "PUT", "/", {}, {{"X-Amz-Copy-Source-If-Match", "  a   b\t"}, {"x-amz-copy-source", "c"}, {"HOST", "h"}}};
    EXPECT_EQ(canonicalRequest(request, kUnsignedPayload),
              "PUT\n/\n\nhost:h\nx-amz-copy-source:c\nx-amz-copy-source-if-match:a b\n\n"
              "host;x-amz-copy-source;x-amz-copy-source-if-match\nUNSIGNED-PAYLOAD");
}

TEST(S3Signature, EverythingButTheUnreservedIsEncodedOnce) {
    EXPECT_EQ(percentEncoded("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncoded("a b+c%d&e=f/g"), "a%20b%2Bc%25d%26e%3Df%2Fg");
    EXPECT_EQ(percentEncoded("\xC3\xA9*'()!"), "%C3%A9%2A%27%28%29%21");
    EXPECT_EQ(percentEncoded(std::string_view("\0\x7F", 2)), "%00%7F");
    EXPECT_EQ(percentEncodedPath("/.a//../b c/"), "/.a//../b%20c/");
}

TEST(S3Signature, AQueryIsSortedByEncodedNameAndThenByValue) {
    EXPECT_EQ(canonicalQuery({}), "");
    EXPECT_EQ(canonicalQuery({{"b", "2"}, {"a", "z"}, {"a", "b"}, {"a-c", "d"}, {"uploads", ""}, {"\xC3\xA9", " "}}),
              "%C3%A9=%20&a=b&a=z&a-c=d&b=2&uploads=");
}

TEST(S3Signature, DigestsOfBodiesAreHexadecimal) {
    EXPECT_EQ(hexDigest({}), kEmptyDigest);
    EXPECT_EQ(hexDigest(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(S3Signature, TheStateOfThePayloadIsAlwaysSent) {
    HttpRequest request = publishedRequest("GET", "/", {}, {});
    sign(request, kPublished, "us-east-1", kUnsignedPayload, kPublishedTime);
    EXPECT_EQ(header(request, "x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
    EXPECT_EQ(header(request, "x-amz-date"), "20130524T000000Z");
    EXPECT_EQ(header(request, "x-amz-security-token"), "(none)");
}

TEST(S3Signature, ASessionTokenIsSentAndSigned) {
    Credentials credentials = kPublished;
    credentials.sessionToken = "token";
    HttpRequest request = publishedRequest("GET", "/", {}, {});
    sign(request, credentials, "eu-west-3", kUnsignedPayload, kPublishedTime);
    EXPECT_EQ(header(request, "x-amz-security-token"), "token");
    EXPECT_NE(header(request, "authorization").find(";x-amz-date;x-amz-security-token,"), std::string::npos);
    EXPECT_NE(header(request, "authorization").find("/20130524/eu-west-3/s3/aws4_request,"), std::string::npos);
}

TEST(S3Signature, TheSecretIsNowhereInTheRequest) {
    HttpRequest request = publishedRequest("GET", "/", {}, {});
    sign(request, kPublished, "us-east-1", kUnsignedPayload, kPublishedTime);
    for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find(kPublished.secretKey), std::string::npos);
}

TEST(S3Signature, TheDayIsTheOneInUtc) {
    HttpRequest request = publishedRequest("GET", "/", {}, {});
    sign(request, kPublished, "us-east-1", kUnsignedPayload, 1709251199);
    EXPECT_EQ(header(request, "x-amz-date"), "20240229T235959Z");
}

}  // namespace
