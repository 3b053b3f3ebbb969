#pragma once
// Dark levels: the board lies in darkness except inside light circles, the player's own small
// light around the view and a larger one around every burning fire place. The circles are the
// board's allowed areas, so only lit chips can be selected. A fire place within light is lit by
// a click (the nearest one lights by itself 2 s into the level) and burns for 60 s. The
// darkness is a 64 x 64 alpha texture stretched over the screen, cross-faded between two layers
// whenever the lights change; a torch follows the pointer over a fire place that can be lit.
// Levels without fire places leave the strategy idle.

#include "game/board/MatchBoard.h"

#include <array>
#include <vector>

class CFireStrategy : public IBoardStrategy {
public:
    static constexpr int32_t kTexels = 64;
    static constexpr float kDarknessWidth = 1224.0f, kDarknessHeight = 968.0f;
    static constexpr float kBurnTime = 60.0f;
    static constexpr float kFadeDuration = 1.5f;
    static constexpr int32_t kPlayerRadius = 4;
    static constexpr int32_t kFireRadius = 6;

    struct LightCircle {
        int32_t column = 0, row = 0, radius = 0;
        float remaining = 0.0f;
        ZelvEngine::Handle_IMovie particle;  // the fire's flame, when this circle lit it
    };

    static QZ::THolder<CFireStrategy> Create();
    // Stops the torch ambience and takes the torch cursor away.
    ~CFireStrategy() override;

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;

    // The darkness of one texel for the best light value P of the circles (radius squared less
    // the squared distance): black outside every circle, a soft edge, clear well inside.
    static uint8_t DarknessAlpha(float p, bool anyCircle);
    // The cell lies in the circle (the selection rule of the match strategy).
    static bool InCircle(const AllowedArea& circle, int32_t column, int32_t row);

    // Lights every fire place holding the cell, when the cell lies in light (or only the
    // player's light exists).
    void LightFire(CMatchBoard& board, int32_t column, int32_t row);
    // The movie of the fire place holding the cell when the cell lies in light; else none.
    ZelvEngine::Handle_IMovie FindLightableFire(CMatchBoard& board, const CellHolder& cell) const;

    bool IsActive() const { return m_active; }
    const std::vector<LightCircle>& GetBurningFires() const { return m_burning; }
    const ZelvEngine::Handle_IMovie& GetTorchCursor() const { return m_torch; }
    const ZelvEngine::Handle_IMovie& GetNewLayer() const { return m_newLayer; }
    const ZelvEngine::Handle_IMovie& GetOldLayer() const { return m_oldLayer; }
    // The alpha of every texel of the newest darkness, row by row.
    const std::vector<uint8_t>& GetDarkness() const { return m_darkness; }
    CellPair GetLightPosition() const { return m_light; }

private:
    CFireStrategy() = default;
    ZelvEngine::Handle_IMovie CreateFogLayer(CMatchBoard& board, const ZelvEngine::WString& definition,
                                             const ZelvEngine::WString& name);
    void RedrawDarkness(CMatchBoard& board);
    void OccupyFirePlace(CMatchBoard& board, const CGameObjectBase& object);
    void RebuildLights(CMatchBoard& board);
    void SetTorchCursor(bool show);
    // The layer's position in the board movie given to it in its parent's space.
    void PlaceLayer(CMatchBoard& board, const ZelvEngine::Handle_IMovie& layer, QZ::TPoint<float> position);

    CellPair m_light;
    bool m_suspended = false;
    float m_fadeTimer = -1.0f;
    std::vector<QZ::THolder<CGameObjectBase>> m_firePlaces;
    ZelvEngine::Handle_IMovie m_newLayer, m_oldLayer;
    QZ::TPoint<float> m_newPosition, m_oldPosition;
    ZelvEngine::Handle_IMovie m_lastFireParticle;
    QZ::THolder<CGameObjectBase> m_firstFire;
    bool m_firstFirePending = true;
    bool m_active = true;
    std::vector<LightCircle> m_burning;
    ZelvEngine::Handle_IMovie m_torch;
    CellHolder m_lastHovered;
    CMatchBoard* m_board = nullptr;  // the board that owns this strategy, from Start
    std::vector<uint8_t> m_darkness = std::vector<uint8_t>(kTexels * kTexels, 255);
};
