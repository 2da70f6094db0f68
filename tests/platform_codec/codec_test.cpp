// Digest vectors and strict Base64: padding, leftover bits, foreign characters.
#include <gtest/gtest.h>

#include "platform/codec/base64.hpp"
#include "platform/codec/sha256.hpp"

namespace codec = quorvel::platform::codec;

namespace {

TEST(Sha256, GivesLowerCaseHexOfKnownVectors) {
  EXPECT_EQ(codec::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(codec::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(codec::sha256_hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(codec::sha256_hex(std::string("\0", 1)),
            "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // Pieces that end inside, at and across the digest's 64-byte blocks.
  const std::string whole(1000000, 'a');
  for (std::size_t piece : {1u, 63u, 64u, 65u, 4096u, 999999u}) {
    codec::Sha256 digest;
    for (std::size_t at = 0; at < whole.size(); at += piece) digest.add(std::string_view(whole).substr(at, piece));
    EXPECT_EQ(digest.finish_hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0") << piece;
  }
  EXPECT_EQ(codec::Sha256().finish_hex(), codec::sha256_hex(""));
}

TEST(Base64, DecodesCanonicalTextOnly) {
  const struct {
    std::string_view text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QUJDRA==", "ABCD"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"AA==", std::string("\0", 1)},
      {"QR==", std::nullopt},     // leftover bits of one byte not zero
      {"QUJ=", std::nullopt},     // leftover bits of two bytes not zero
      {"QQ", std::nullopt},       // padding missing
      {"QQ=", std::nullopt},      // incomplete group
      {"QQ===", std::nullopt},    // surplus padding
      {"QUI==", std::nullopt},
      {"Q===", std::nullopt},
      {"====", std::nullopt},
      {"QQ==QUJD", std::nullopt},  // padding before the last group
      {"QU=I", std::nullopt},
      {"Q=I=", std::nullopt},
      {"QUJD\n", std::nullopt},   // white space is the caller's to remove
      {"QU JD", std::nullopt},
      {"QUJ-", std::nullopt},     // URL-safe alphabet not accepted
      {"QUJ_", std::nullopt},
      {"QUJ\xC3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::decode_base64(c.text), c.bytes) << c.text;
}

TEST(Base64, RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9Q"
      "UVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch"
      "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy"
      "8/T19vf4+fr7/P3+/w==";
  EXPECT_EQ(codec::decode_base64(text), all);
}

}  // namespace
