#pragma once
// A particle action's numeric parameter: a keyed curve that maps an input (a time in seconds,
// a distance or a speed) to a value. Keys are stored normalised to 0..1 in both directions;
// the time range maps the input onto 0..1 and the value range maps 0..1 back to a value.
//
// Text form, fields separated by ";" (the closing ";" is customary):
//   "1;" interpolation ";" loop ";" key count ";" begin "," end ";" low "," high ";"
//   then one "time,value,slope" field per key.
// "hermite" (any case) selects cubic Hermite interpolation, anything else linear; loop "1"
// repeats the input with period 1 (in normalised time).

#include "engine/core/EngineString.h"

#include <vector>

namespace ZelvEngine {

class PfxParam {
public:
    struct Key {
        float time = 0.0f;   // normalised, 0..1
        float value = 0.0f;  // normalised, 0..1
        float slope = 0.0f;  // normalised value per normalised time (Hermite only)
    };

    PfxParam() = default;

    // Reads the text form. A text with fewer than six fields or a first field other than "1"
    // is not a curve: false, and the parameter keeps its previous state. Keys outside the
    // ranges are clamped into them; a key count above the key fields present reads only the
    // fields there; a negative count reads none.
    bool Parse(WStringView text);

    // The value at input x. A curve with one key is constant; a curve without keys gives the
    // low end of its value range. The result never leaves the value range.
    float Evaluate(float x);

    // A constant curve (one key), for actions built in code and for tests.
    void SetConstant(float value);

    const std::vector<Key>& GetKeys() const { return m_keys; }
    bool IsHermite() const { return m_hermite; }
    bool IsLooping() const { return m_loop; }
    bool IsSingle() const { return m_single; }
    float GetTimeBegin() const { return m_timeBegin; }
    float GetTimeEnd() const { return m_timeEnd; }
    float GetValueLow() const { return m_valueLow; }
    float GetValueHigh() const { return m_valueHigh; }

private:
    void BuildCoefficients();

    std::vector<Key> m_keys;
    std::vector<float> m_coefficients;  // four per segment: c0, c1, c2, c3
    bool m_coefficientsValid = false;
    float m_timeBegin = 0.0f;
    float m_timeEnd = 1.0f;
    float m_valueLow = 0.0f;
    float m_valueHigh = 1.0f;
    float m_singleValue = 0.0f;
    bool m_hermite = false;
    bool m_loop = false;
    bool m_single = false;
};

}  // namespace ZelvEngine
