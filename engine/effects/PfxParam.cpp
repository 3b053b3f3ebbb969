#include "engine/effects/PfxParam.h"

#include "engine/core/StringUtil.h"
#include "engine/scene/TextCompare.h"

#include <algorithm>
#include <cmath>

namespace ZelvEngine {

namespace {

// Clamped to 0..1; not-a-number reads as 0 so that no NaN reaches a particle.
float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Equal ends have no scale: everything normalises to 0 rather than dividing by zero.
float Normalise(float x, float a, float b) {
    if (b == a) return 0.0f;
    return Clamp01((x - a) / (b - a));
}

// The comma-separated numbers of one field, count of them; missing ones read as 0. Empty
// pieces are kept in place (",5" is 0 and 5).
void ReadNumbers(WStringView field, float* out, int count) {
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        if (start > field.size()) {
            out[i] = 0.0f;
            continue;
        }
        size_t comma = field.find(u',', start);
        if (comma == WStringView::npos) comma = field.size();
        out[i] = StringUtil::ToFloat(field.substr(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace

bool PfxParam::Parse(WStringView text) {
    std::vector<WString> fields;
    StringUtil::Split(text, fields, u';', false);
    if (fields.size() < 6 || fields[0] != u"1") return false;

    m_hermite = EqualsIgnoringAsciiCase(fields[1], u"hermite");
    m_loop = fields[2] == u"1";
    float range[2];
    ReadNumbers(fields[4], range, 2);
    m_timeBegin = range[0];
    m_timeEnd = range[1];
    ReadNumbers(fields[5], range, 2);
    m_valueLow = range[0];
    m_valueHigh = range[1];

    // The closing ";" leaves an empty last field, which is not a key.
    size_t present = fields.size() - 6;
    if (present > 0 && fields.back().empty()) --present;
    const int32_t declared = StringUtil::ToInt(fields[3]);
    const size_t count = declared <= 0 ? 0 : std::min(present, static_cast<size_t>(declared));

    m_keys.clear();
    m_keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        float k[3];
        ReadNumbers(fields[6 + i], k, 3);
        Key key;
        key.time = Normalise(k[0], m_timeBegin, m_timeEnd);
        key.value = Normalise(k[1], m_valueLow, m_valueHigh);
        key.slope = k[2];
        m_keys.push_back(key);
    }
    m_coefficientsValid = false;
    m_single = m_keys.size() == 1;
    m_singleValue = m_single ? m_valueLow + (m_valueHigh - m_valueLow) * m_keys[0].value : 0.0f;
    return true;
}

void PfxParam::SetConstant(float value) {
    m_keys.assign(1, Key{0.0f, 1.0f, 0.0f});
    m_coefficients.clear();
    m_coefficientsValid = false;
    m_timeBegin = 0.0f;
    m_timeEnd = 1.0f;
    m_valueLow = 0.0f;
    m_valueHigh = value;
    m_hermite = false;
    m_loop = false;
    m_single = true;
    m_singleValue = value;
}

void PfxParam::BuildCoefficients() {
    const size_t n = m_keys.size();
    m_coefficients.assign(n > 1 ? (n - 1) * 4 : 0, 0.0f);
    for (size_t i = 0; i + 1 < n; ++i) {
        const Key& k0 = m_keys[i];
        const Key& k1 = m_keys[i + 1];
        float* c = &m_coefficients[i * 4];
        c[0] = k0.value;
        const float h = k1.time - k0.time;
        // Two keys at one time make a segment of no width: it holds its first value.
        if (h == 0.0f) continue;
        const float d = (k1.value - k0.value) / h;
        c[1] = k0.slope;
        c[2] = (d - k0.slope) / h;
        c[3] = ((k1.slope - d) / h - c[2]) / h;
    }
    m_coefficientsValid = true;
}

float PfxParam::Evaluate(float x) {
    if (m_single) return m_singleValue;
    const size_t n = m_keys.size();
    if (n == 0) return m_valueLow;

    float u = m_timeEnd == m_timeBegin ? 0.0f : (x - m_timeBegin) / (m_timeEnd - m_timeBegin);
    if (m_loop) {
        if (u <= 0.0f) u = 0.0f;
        u = u - std::trunc(u);
    } else {
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    }

    float w = m_keys[n - 1].value;
    if (!m_hermite) {
        for (size_t i = 0; i + 1 < n; ++i) {
            if (m_keys[i].time <= u && u < m_keys[i + 1].time) {
                const Key& a = m_keys[i];
                const Key& b = m_keys[i + 1];
                w = a.value + (u - a.time) / (b.time - a.time) * (b.value - a.value);
                break;
            }
        }
    } else {
        if (!m_coefficientsValid) BuildCoefficients();
        for (size_t i = 0; i + 1 < n; ++i) {
            if (u < m_keys[i + 1].time) {
                const float a = m_keys[i].time;
                const float b = m_keys[i + 1].time;
                const float* c = &m_coefficients[i * 4];
                const float s = u - a;
                w = c[0] + c[1] * s + c[2] * s * s + c[3] * s * s * (u - b);
                break;
            }
        }
    }
    return m_valueLow + (m_valueHigh - m_valueLow) * Clamp01(w);
}

}  // namespace ZelvEngine
