#pragma once
// The spinning 3-D map piece: an image instance ("renderTexture.png") that shows a mesh
// instance wearing the picture of a flat piece, and the action that spins it. The piece owns
// its mesh and gives it up exactly once (whether its removal action ran or an early stop
// dropped the actions), restoring the mesh's own textures first.

#include "engine/core/HandleTable.h"
#include "framework/RefCount.h"
#include "game/core/Action.h"

#include <cstdint>
#include <memory>

namespace ZelvEngine {
class MeshInstance;
class Instance_Movie;
class Instance_Image;
}  // namespace ZelvEngine

class CMapPieceMesh : public QZ::CRefCount {
public:
    // A piece of the mesh file in parent at (x, y), flipped vertically and turned towards the
    // camera; null when the image or the mesh cannot be made (the caller shows the flat piece).
    static QZ::THolder<CMapPieceMesh> Create(ZelvEngine::Instance_Movie* parent,
                                             const ZelvEngine::WString& name,
                                             const ZelvEngine::WString& meshFile, float x, float y);
    ~CMapPieceMesh() override;

    // The mesh shows the picture of the flat piece's first child image: its texture, with the
    // texture coordinates mapped into the picture's rectangle. The mesh file's own coordinates
    // stay as loaded, so pieces never map an already mapped picture again.
    void TakePicture(ZelvEngine::Instance_Movie* flat);
    // Detaches and deletes the mesh and removes the image. Safe to call more than once.
    void Remove();

    const ZelvEngine::Handle_IMovie& GetImage() const { return m_image; }
    ZelvEngine::MeshInstance* GetMesh() const { return m_mesh.get(); }

private:
    CMapPieceMesh() = default;

    ZelvEngine::Handle_IMovie m_image;
    std::unique_ptr<ZelvEngine::MeshInstance> m_mesh;
};

// Spins a map piece: over `duration` the ease e = (1 - cos(t pi)) / 2 turns it from the start
// angle by the span (both in half turns) while the camera distance breathes by the tilt. With
// the remove flag it finishes at once and its stop removes the piece.
class CFlyMapPiceAction : public CActionBase {
public:
    static QZ::THolder<CFlyMapPiceAction> Create(QZ::THolder<CMapPieceMesh> piece, bool remove,
                                                 float duration, float phase, float startAngle,
                                                 float angleSpan, float tiltAmplitude, float tiltFrequency);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    CFlyMapPiceAction(QZ::THolder<CMapPieceMesh> piece, bool remove, float duration, float phase,
                      float startAngle, float angleSpan, float tiltAmplitude, float tiltFrequency)
        : m_startAngle(startAngle), m_angleSpan(angleSpan), m_tiltAmplitude(tiltAmplitude),
          m_tiltFrequency(tiltFrequency), m_remove(remove), m_duration(duration), m_phase(phase),
          m_piece(std::move(piece)) {}

    float m_startAngle, m_angleSpan, m_tiltAmplitude, m_tiltFrequency;
    bool m_remove;
    float m_elapsed = 0.0f;
    float m_duration, m_phase;
    QZ::THolder<CMapPieceMesh> m_piece;
};

// The artefact tile's flat picture ("tile_art") holds a frame for each piece of the artefact:
// it shows piece n (from 0, in the order the pieces are found and the journal places them),
// the last one for a number past them, and stays there.
void ShowArtefactPiece(ZelvEngine::Instance_Movie* flat, uint32_t piece);
