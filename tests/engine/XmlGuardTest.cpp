#include <gtest/gtest.h>

#include "engine/XmlGuard.h"

#include <ostream>
#include <string>

namespace
{
// Texts as they arrive from a file or a host: raw bytes, turned into a juce::String without any
// check, as the readers do before they ask the guard.
struct GuardCase
{
    const char* name;
    std::string bytes;
    bool isSafe;
};

void PrintTo (const GuardCase& c, std::ostream* os) { *os << c.name; }

juce::String rawText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.c_str()));
}

class XmlGuardTexts : public ::testing::TestWithParam<GuardCase> {};

TEST_P (XmlGuardTexts, AreRefusedUnlessTheParserCanReadThemSafely)
{
    const auto& c = GetParam();
    EXPECT_EQ (isSafeToParseAsXml (rawText (c.bytes)), c.isSafe);
}

INSTANTIATE_TEST_SUITE_P (Table, XmlGuardTexts, ::testing::Values (
    GuardCase { "plainElement",                 "<A x=\"1\"/>", true },
    GuardCase { "declarationThenElement",       "<?xml version=\"1.0\"?><A/>", true },
    GuardCase { "twoByteCharacter",             "<A x=\"\xc3\xa9\"/>", true },
    // A lead byte whose continuation is missing: the decoder steps over the bytes that follow,
    // so the characters' own byte count is shorter than the stored text.
    GuardCase { "leadByteWithoutContinuation",  "<A>\xe2\x82</A>", false },
    GuardCase { "leadByteAtTheEnd",             "<A/>\xf0", false },
    GuardCase { "strayContinuationByte",        "<A>\x80</A>", false },
    GuardCase { "overlongSlash",                "<A>\xc0\xaf</A>", false },
    GuardCase { "surrogate",                    "<A>\xed\xa0\x80</A>", false },
    GuardCase { "aboveTheLastCodePoint",        "<A>\xf4\x90\x80\x80</A>", false },
    GuardCase { "fiveByteForm",                 "<A>\xf8\x88\x80\x80\x80</A>", false },
    GuardCase { "processingInstructionInside",  "<A><?x?>t</A>", false },
    GuardCase { "documentType",                 "<!DOCTYPE A [<!ENTITY e \"e\">]><A>&e;</A>", false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (XmlGuard, MarkupBeyondTheLimitIsRefused)
{
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("<A>", depth) + juce::String::repeatedString ("</A>", depth);
    };

    // Every element costs two '<': the deepest accepted document holds half the limit.
    EXPECT_TRUE (isSafeToParseAsXml (nested (maxXmlMarkupCharacters / 2)));
    EXPECT_FALSE (isSafeToParseAsXml (nested (maxXmlMarkupCharacters / 2 + 1)));
}

struct ByteCase
{
    const char* name;
    std::string bytes;
    bool isStrict;
};

void PrintTo (const ByteCase& c, std::ostream* os) { *os << c.name; }

class StrictUtf8Bytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P (StrictUtf8Bytes, CountEveryStoredByte)
{
    const auto& c = GetParam();
    EXPECT_EQ (isStrictUtf8WithoutNul (c.bytes.data(), c.bytes.size()), c.isStrict);
}

INSTANTIATE_TEST_SUITE_P (Table, StrictUtf8Bytes, ::testing::Values (
    ByteCase { "empty",                 std::string(), true },
    ByteCase { "ascii",                 "abc", true },
    ByteCase { "fourByteCharacter",     "\xf0\x9f\x8e\xb5", true },
    ByteCase { "nulInside",             std::string ("a\0b", 3), false },
    ByteCase { "sequenceCutByTheEnd",   "\xf0\x9f\x8e", false },
    ByteCase { "overlongNul",           "\xc0\x80", false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
