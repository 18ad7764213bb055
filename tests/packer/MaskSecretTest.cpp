/*
 * Checks that MaskSecret puts the given mask in place of each non-overlapping match of a secret
 * and leaves the other bytes alone, those of multi-byte characters included.
 */
#include "packer/MaskSecret.h"

#include <gtest/gtest.h>

namespace qolt {
namespace {

struct MaskCase {
    std::string Text;
    std::string Secret;
    std::string Expected;
};

TEST(MaskSecret, ReplacesEveryOccurrenceLeftToRight) {
    // The mask's width is fixed: a two-byte secret and a six-byte one both become 15 asterisks, so
    // the result doesn't give away the secret's length.
    const std::vector<MaskCase> cases = {
        {"-hpsecret x", "secret", "-hp*************** x"},
        {"secret/secret/secretsecret", "secret",
         "***************/***************/"
         "******************************"},
        {"aaa", "aa", "***************a"},  // no overlap: the search resumes after a match
        {"aaaa", "aa", "******************************"},
        {"no match here", "secret", "no match here"},
        {"", "secret", ""},
        {"secret", "secret", "***************"},
        {"批次secret01", "secret", "批次***************01"},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MaskSecret(c.Text, c.Secret, SecretMask), c.Expected);
    }
}

TEST(MaskSecret, EmptySecretChangesNothing) {
    // An empty string matches at every position, so it has to mean "nothing to mask".
    EXPECT_EQ(MaskSecret("-hp -rr5p", "", SecretMask), "-hp -rr5p");
    EXPECT_EQ(MaskSecret("", "", SecretMask), "");
}

TEST(MaskSecret, UsesTheGivenMask) {
    EXPECT_EQ(MaskSecret("a-b-c", "-", "+"), "a+b+c");
    EXPECT_EQ(SecretMask, std::string(15, '*'));
}

}  // namespace
}  // namespace qolt
