/*
 * Checks PfxParam, which parses a curve from a line of text and gives its value at an input. A
 * table of curve texts covers interpolation, looping, clamping and degenerate ranges. Separate
 * tests cover the state around it: a failed Parse must leave the old curve in force, a good one
 * must replace it entirely, and copies must not affect each other.
 */
#include "engine/effects/PfxParam.h"

#include "engine/core/EngineString.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZelvEngine;

namespace {

// A curve text is split by semicolons: format number 1, linear or hermite, loop flag, key count,
// input range, value range, then one time,value,slope triple per key. The name only labels a
// failure.
struct CurveCase {
    const char* name;
    const char* text;
    float input;
    float expected;
};

const CurveCase kCases[] = {
    // The worked example: time 0..2, value 0..100, keys 0,0 and 2,100.
    {"linear midway", "1;linear;0;2;0,2;0,100;0,0,0;2,100,0;", 0.5f, 25.0f},
    {"linear at the end", "1;linear;0;2;0,2;0,100;0,0,0;2,100,0;", 2.0f, 100.0f},
    {"linear holds after the end", "1;linear;0;2;0,2;0,100;0,0,0;2,100,0;", 7.0f, 100.0f},
    {"linear before the begin", "1;linear;0;2;0,2;0,100;0,0,0;2,100,0;", -1.0f, 0.0f},
    {"range not at zero", "1;linear;0;2;1,3;10,20;1,10,0;3,20,0;", 2.0f, 15.0f},
    {"looping repeats", "1;linear;1;2;0,2;0,100;0,0,0;2,100,0;", 2.5f, 25.0f},
    {"looping wraps at the period", "1;linear;1;2;0,2;0,100;0,0,0;2,100,0;", 2.0f, 0.0f},
    {"looping negative is the start", "1;linear;1;2;0,2;0,100;0,0,0;2,100,0;", -0.5f, 0.0f},
    // Before the first key a linear curve takes the last key's value.
    {"linear before the first key", "1;linear;0;2;0,1;0,10;0.5,2,0;1,8,0;", 0.25f, 8.0f},
    {"three keys, second segment", "1;linear;0;3;0,1;0,10;0,0,0;0.5,10,0;1,0,0;", 0.75f, 5.0f},
    {"hermite flat midpoint", "1;hermite;0;2;0,1;0,1;0,0,0;1,1,0;", 0.5f, 0.5f},
    {"hermite eases in", "1;hermite;0;2;0,1;0,1;0,0,0;1,1,0;", 0.25f, 0.15625f},
    {"hermite name in capitals", "1;HERMITE;0;2;0,1;0,1;0,0,0;1,1,0;", 0.25f, 0.15625f},
    {"hermite overshoot is cut", "1;hermite;0;2;0,1;0,1;0,0,10;1,1,10;", 0.2f, 1.0f},
    {"hermite after the last key", "1;hermite;0;2;0,1;0,4;0,0,0;0.5,4,0;", 0.8f, 4.0f},
    {"single key is constant", "1;linear;0;1;0,1;10,20;0.5,15,0;", -40.0f, 15.0f},
    {"single key, another input", "1;hermite;1;1;0,1;10,20;0.5,15,0;", 123.0f, 15.0f},
    {"key beyond the value range is clamped", "1;linear;0;2;0,1;0,10;0,-5,0;1,50,0;", 1.0f, 10.0f},
    {"key below the value range is clamped", "1;linear;0;2;0,1;0,10;0,-5,0;1,50,0;", 0.0f, 0.0f},
    {"key count beyond the fields", "1;linear;0;5;0,1;0,10;0,0,0;1,10,0;", 0.5f, 5.0f},
    {"no closing separator", "1;linear;0;2;0,1;0,10;0,0,0;1,10,0", 0.5f, 5.0f},
    // Without keys a curve gives the low end of its value range.
    {"no keys, linear", "1;linear;0;0;0,1;3,9;", 0.5f, 3.0f},
    {"no keys, hermite", "1;hermite;0;0;0,1;3,9;", 0.5f, 3.0f},
    {"negative key count", "1;linear;0;-4;0,1;3,9;0,1,0;", 0.5f, 3.0f},
    // Equal range ends divide nothing by zero.
    {"empty time range", "1;linear;0;2;1,1;0,10;0,0,0;1,10,0;", 1.0f, 10.0f},
    {"empty value range", "1;linear;0;2;0,1;5,5;0,0,0;1,9,0;", 0.5f, 5.0f},
    {"two keys at one time, hermite", "1;hermite;0;2;0,1;0,10;0.5,2,0;0.5,8,0;", 0.1f, 2.0f},
};

TEST(PfxParamTest, EvaluatesTheCurveTable) {
    for (const CurveCase& c : kCases) {
        // A new object for each row, so no keys or flags carry over from the row before.
        PfxParam p;
        ASSERT_TRUE(p.Parse(NarrowToWide(c.text))) << c.name;
        const float v = p.Evaluate(c.input);
        EXPECT_NEAR(v, c.expected, 1e-4f) << c.name << ": " << c.text << " at " << c.input;
    }
}

TEST(PfxParamTest, NotACurveKeepsThePreviousState) {
    const char* const rejected[] = {
        " 1;linear;0;1;0,1;0,7;0,1,0;",  // fields are not trimmed
        "2;linear;0;1;0,1;0,7;0,1,0;",   // format number
        "1;linear;0;1;0,1",              // five fields
        "",
        "garbage",
    };
    for (const char* text : rejected) {
        PfxParam p;
        // A constant curve of 4 is in place first. The first two rejected texts hold a key of
        // value 1, so a Parse that stored data before refusing would show up as a changed value.
        ASSERT_TRUE(p.Parse(u"1;linear;0;1;0,1;0,4;0,4,0;"));
        EXPECT_FALSE(p.Parse(NarrowToWide(text))) << text;
        EXPECT_FLOAT_EQ(p.Evaluate(0.3f), 4.0f) << text;
    }
}

TEST(PfxParamTest, ReadsFlagsAndRanges) {
    PfxParam p;
    ASSERT_TRUE(p.Parse(u"1;Hermite;1;2;-1,3;2,6;-1,2,0.5;3,6,-0.5;"));
    EXPECT_TRUE(p.IsHermite());
    EXPECT_TRUE(p.IsLooping());
    EXPECT_FALSE(p.IsSingle());
    EXPECT_FLOAT_EQ(p.GetTimeBegin(), -1.0f);
    EXPECT_FLOAT_EQ(p.GetTimeEnd(), 3.0f);
    EXPECT_FLOAT_EQ(p.GetValueLow(), 2.0f);
    EXPECT_FLOAT_EQ(p.GetValueHigh(), 6.0f);
    ASSERT_EQ(p.GetKeys().size(), 2u);
    EXPECT_FLOAT_EQ(p.GetKeys()[1].time, 1.0f);
    EXPECT_FLOAT_EQ(p.GetKeys()[1].slope, -0.5f);

    // Loop only for exactly "1".
    ASSERT_TRUE(p.Parse(u"1;linear;yes;2;0,1;0,1;0,0,0;1,1,0;"));
    EXPECT_FALSE(p.IsLooping());
    EXPECT_FALSE(p.IsHermite());
}

TEST(PfxParamTest, CopiesKeepTheirCoefficients) {
    PfxParam a;
    ASSERT_TRUE(a.Parse(u"1;hermite;0;3;0,1;0,1;0,0,0;0.5,1,0;1,0,0;"));
    const float before = a.Evaluate(0.25f);  // builds the coefficients
    // Copied after the first evaluation, so the copy must give right values with coefficients that
    // were already built, on both segments: 0.25 lies in the first and 0.75 in the second.
    PfxParam b = a;
    EXPECT_FLOAT_EQ(b.Evaluate(0.25f), before);
    EXPECT_FLOAT_EQ(b.Evaluate(0.75f), a.Evaluate(0.75f));
    // Reparsing one leaves the other alone.
    ASSERT_TRUE(a.Parse(u"1;linear;0;1;0,1;0,9;0,9,0;"));
    EXPECT_FLOAT_EQ(b.Evaluate(0.25f), before);
    EXPECT_FLOAT_EQ(a.Evaluate(0.25f), 9.0f);
}

TEST(PfxParamTest, NotANumberInputGivesAValueInRange) {
    PfxParam p;
    // Looping hermite sends the input through both the wrap and the segment search, where
    // comparisons with NaN are false.
    ASSERT_TRUE(p.Parse(u"1;hermite;1;2;0,1;0,10;0,0,0;1,10,0;"));
    const float v = p.Evaluate(std::nanf(""));
    // Checked on its own because a NaN would fail both range checks below without saying why.
    EXPECT_FALSE(std::isnan(v));
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 10.0f);
}

}  // namespace
