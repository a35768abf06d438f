// What messages show of a locator.
#include "border/secrets.h"

#include <gtest/gtest.h>

using kv::border::withoutSecrets;

TEST(Secrets, TheSecretOfALoginIsLeftOut) {
    EXPECT_EQ(withoutSecrets("s3://AKIA:secret@host:9000/bucket/key"), "s3://AKIA:***@host:9000/bucket/key");
    EXPECT_EQ(withoutSecrets("https://AKIA:secret@bucket.s3.host/key"), "https://AKIA:***@bucket.s3.host/key");
    EXPECT_EQ(withoutSecrets("ftp://user:secret@host/path"), "ftp://user:***@host/path");
    EXPECT_EQ(withoutSecrets("HTTP://user:secret@host"), "HTTP://user:***@host");
}

TEST(Secrets, ASecretWithSlashesAndColonsIsLeftOutWhole) {
    EXPECT_EQ(withoutSecrets("s3://AKIA:se/cr:et+/@host/bucket/key"), "s3://AKIA:***@host/bucket/key");
    EXPECT_EQ(withoutSecrets("https://AKIA:se/cr/et@s3.host/bucket/key"), "https://AKIA:***@s3.host/bucket/key");
    EXPECT_EQ(withoutSecrets("S3://AKIA:se/cret@host/b/k"), "S3://AKIA:***@host/b/k");
    EXPECT_EQ(withoutSecrets("glacier://AKIA:se/cret@host/b/k"), "glacier://AKIA:***@host/b/k");
}

TEST(Secrets, WhatHasNoLoginIsShownAsItIs) {
    for (const char* text :
         {"", "/path/with:colon@sign", "s3://host:9000/bucket/key", "http://host:8080/path@version",
          "http://host/a:b@c", "s3://user@host/bucket/key", "mem://x", "://", "https://user@host/"}) {
        EXPECT_EQ(withoutSecrets(text), text);
    }
}

TEST(Secrets, AnEmptySecretIsShownAsOne) { EXPECT_EQ(withoutSecrets("s3://a:@h/b/k"), "s3://a:***@h/b/k"); }

TEST(Secrets, TheSignatureOfAPresignedUrlIsLeftOut) {
    EXPECT_EQ(withoutSecrets("https://host/k?X-Amz-Signature=0123&X-Amz-Date=1"),
              "https://host/k?X-Amz-Signature=***&X-Amz-Date=1");
    EXPECT_EQ(withoutSecrets("https://host/k?X-Amz-Signature=0123"), "https://host/k?X-Amz-Signature=***");
    EXPECT_EQ(withoutSecrets("X-Amz-Signature=01&X-Amz-Signature=23"), "X-Amz-Signature=***&X-Amz-Signature=***");
}

TEST(Secrets, OfLocatorsInTheLinesOfATalkAreLeftOut) {
    EXPECT_EQ(withoutSecrets("> GET /x?X-Amz-Signature=01 HTTP/1.1\r\n> Host: h:80\r\n"),
              "> GET /x?X-Amz-Signature=*** HTTP/1.1\r\n> Host: h:80\r\n");
    EXPECT_EQ(withoutSecrets("* Issue another request to this URL: 'http://u:pw@h/?X-Amz-Signature=01'\n"),
              "* Issue another request to this URL: 'http://u:***@h/?X-Amz-Signature=***'\n");
    EXPECT_EQ(withoutSecrets("http://h/\nhttp://u:one@h/\nftp://u:two@h/ s3://u:th/ree@h"),
              "http://h/\nhttp://u:***@h/\nftp://u:***@h/ s3://u:***@h");
    EXPECT_EQ(withoutSecrets("< Location: http://h:80/\r\n\r\n< From: a@b"),
              "< Location: http://h:80/\r\n\r\n< From: a@b");
}
