#pragma once
// Panel: a container that places and centres itself in the client area (floats, not snapped to
// whole pixels). Like every container it eats the mouse.
//
// BitmapNumber: a movie (not a component) that collects its digit children "digit_0",
// "digit_1", ... up to the first missing name, each with its "minus" and "point" children,
// which start hidden. Scripts set the digits' frames and marks through the movie methods.

#include "engine/ui/Component.h"

#include <vector>

namespace ZelvEngine {

class Panel : public Container {
    ZELV_DECLARE_RINSTANCECLASS(Panel)

    Panel() = default;

    ZELV_DECLARE_SCRIPT_CLASS(Panel)

    void Init(const WString& name) override;

    virtual void SetPanelPosition(float x, float y);
    // Centres the box w x h in the region from (ox, oy) to the client area's far corner.
    virtual void CenterBox(float ox, float oy, float w, float h);
    // The same with the panel's own size.
    virtual void CenterIn(float ox, float oy);
    // Centred in the client area.
    virtual void Center();
};

class BitmapNumber : public Instance_Movie, public IInstanceEventHandler {
    ZELV_DECLARE_RINSTANCECLASS(BitmapNumber)

    struct Digit {
        Handle_IMovie movie;
        Handle_IMovie minus;
        Handle_IMovie point;
    };

    BitmapNumber() = default;

    ZELV_DECLARE_SCRIPT_CLASS(BitmapNumber)

    // Movie initialisation, its own event handler.
    void Init(const WString& name) override;

    int32_t GetDigitCount() const { return m_digitCount; }
    const std::vector<Digit>& GetDigits() const { return m_digits; }

    // ---- IInstanceEventHandler ----
    // Collects the digit children, from the current count on.
    void OnStart(const Handle_IMovie& movie) override;

private:
    std::vector<Digit> m_digits;
    int32_t m_digitCount = 0;
};

}  // namespace ZelvEngine
