/*
 * Makes an image that displays a 3-D mesh, dresses that mesh in a flat picture, and turns it over
 * time. A piece exists only when both its image and its mesh could be made. The usual path is to
 * create the piece, let it take its picture from a flat instance, and hand it to a spin action,
 * which shares it through a counted holder and writes new angles to the mesh at each update. The
 * piece ends in Remove, reached from the stop of a removing action or from the destructor,
 * whichever comes first.
 */
#include "game/board/MapPieceMesh.h"

#include "engine/render/Md5Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "game/board/BoardObjects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Image;
using ZelvEngine::Instance_Movie;
using ZelvEngine::MeshInstance;

namespace {

// The camera's distance and direction that show the piece face on.
constexpr float kDistance = 85.0f, kAngleZ = -90.0f, kAngleY = 90.0f;

Instance_Image* ImageOf(const Handle_IMovie& handle) {
    return ZelvEngine::instance_cast<Instance_Image>(LiveInstance(handle));
}

}  // namespace

THolder<CMapPieceMesh> CMapPieceMesh::Create(Instance_Movie* parent, const ZelvEngine::WString& name,
                                             const ZelvEngine::WString& meshFile, float x, float y) {
    if (!parent) return {};
    std::unique_ptr<MeshInstance> mesh(ZelvEngine::MeshSet::Instance().CreateInstance(meshFile));
    if (!mesh) return {};
    const Handle_IMovie handle = parent->CreateInstance(u"renderTexture.png", name);
    Instance_Image* image = ImageOf(handle);
    if (!image) {
        // The handle may name something that is not an image, so it is removed here and no stray
        // child stays in the parent. The mesh goes with its unique_ptr.
        RemoveMovie(handle);
        return {};
    }
    THolder<CMapPieceMesh> piece(new CMapPieceMesh());
    mesh->SetOrientation(kDistance, kAngleZ, kAngleY, 0.0f);
    mesh->SetPosition(ZelvEngine::Vector3{0.0f, 0.0f, 0.0f});
    image->SetScaleY(-1.0f);
    // With the registration point in the middle, (x, y) is the piece's centre, and the flip and
    // later scaling leave it there.
    image->SetRegistrationPoint(image->GetWidth() / 2.0f, image->GetHeight() / 2.0f);
    image->SetPosition(x, y);
    // The image gets a bare pointer while the piece keeps ownership, so the image must let go
    // before the mesh is deleted.
    image->SetMeshInstance(mesh.get());
    piece->m_image = handle;
    piece->m_mesh = std::move(mesh);
    return piece;
}

CMapPieceMesh::~CMapPieceMesh() { Remove(); }

void ShowArtefactPiece(Instance_Movie* flat, uint32_t piece) {
    const uint32_t frames = flat ? flat->GetNumFrames() : 0;
    // Zero frames must leave here, because frames - 1 is unsigned and would wrap. With 4 frames,
    // piece 6 shows frame 3.
    if (frames == 0) return;
    flat->SetFrame(std::min(piece, frames - 1));
    flat->SetPlaying(false);
}

void CMapPieceMesh::TakePicture(Instance_Movie* flat) {
    if (!m_mesh || !flat || flat->GetChildren().empty()) return;
    const Instance_Image* picture = ZelvEngine::instance_cast<Instance_Image>(flat->GetChildren().front());
    if (!picture) return;
    // The defaults cover the whole texture, for which the mapping below changes nothing. With left
    // 0.25 and right 0.75, a u of 0.5 gives 0.25 + 0.5 * 0.5 = 0.5, and a u of 0 gives 0.25.
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const int32_t texture = picture->GetTextureInfo(uv, nullptr, nullptr);
    if (texture == 0) return;
    for (size_t i = 0; i < m_mesh->TextureIds().size(); ++i) m_mesh->SetMeshTexture(i, texture);
    flat->Update();
    ZelvEngine::Md5Model* model = m_mesh->EditModel();
    if (!model) return;
    // The model is shared by every piece of the file: map, build this piece's buffers, and put
    // the file's coordinates back.
    const float left = uv[0], top = uv[1], width = uv[2] - uv[0], height = uv[3] - uv[1];
    std::vector<std::vector<ZelvEngine::Md5Vertex>> saved;
    for (ZelvEngine::Md5Mesh& mesh : model->meshes) {
        saved.push_back(mesh.vertices);
        for (ZelvEngine::Md5Vertex& v : mesh.vertices) {
            v.u = left + width * v.u;
            v.v = top + height * v.v + 1.0f - height;
        }
    }
    m_mesh->BuildBuffers();
    for (size_t i = 0; i < model->meshes.size(); ++i) model->meshes[i].vertices = std::move(saved[i]);
}

void CMapPieceMesh::Remove() {
    // Detached first, so the image never points at a deleted mesh.
    if (Instance_Image* image = ImageOf(m_image)) image->SetMeshInstance(nullptr);
    if (m_mesh) {
        for (size_t i = 0; i < m_mesh->TextureIds().size(); ++i)
            m_mesh->SetMeshTexture(i, m_mesh->TextureIds()[i]);
        m_mesh.reset();
    }
    RemoveMovie(m_image);
    // With the handle cleared and the mesh gone, the destructor finds nothing left to do after an
    // earlier removal.
    m_image = Handle_IMovie();
}

// ---- the spin ----

THolder<CFlyMapPiceAction> CFlyMapPiceAction::Create(THolder<CMapPieceMesh> piece, bool remove,
                                                     float duration, float phase, float startAngle,
                                                     float angleSpan, float tiltAmplitude,
                                                     float tiltFrequency) {
    return THolder<CFlyMapPiceAction>(new CFlyMapPiceAction(
        std::move(piece), remove, duration, phase, startAngle, angleSpan, tiltAmplitude, tiltFrequency));
}

void CFlyMapPiceAction::Start() {
    if (m_remove) SetFinished(true);
}

void CFlyMapPiceAction::Update(float elapsed) {
    m_elapsed += elapsed;
    // A duration of zero counts as complete at once, which also avoids the division.
    const float t = m_duration > 0.0f ? std::min(1.0f, m_elapsed / m_duration) : 1.0f;
    // Finishing is flagged before the pose is written, so the last update still sets the final
    // angle.
    if (t >= 1.0f) SetFinished(true);
    MeshInstance* mesh = m_piece ? m_piece->GetMesh() : nullptr;
    if (!mesh || !LiveInstance(m_piece->GetImage())) {
        SetFinished(true);
        return;
    }
    constexpr float pi = std::numbers::pi_v<float>;
    const float e = (1.0f - std::cos(t * pi)) / 2.0f;
    // With tilt 20, frequency 1 and phase 0, the distance goes from 85 to 65 at e = 0.5 and back
    // to 85 at the end.
    mesh->SetOrientation(kDistance - m_tiltAmplitude * std::sin((m_phase + e) * pi * m_tiltFrequency),
                         kAngleZ, kAngleY, 0.0f);
    const float turn = (m_startAngle + m_angleSpan * e) * pi;
    mesh->rotationY = turn;
    mesh->rotationZ = turn;
}

void CFlyMapPiceAction::Stop() {
    // Without the remove flag the action only drops its holder, and the piece lives on for the
    // others who hold it.
    if (m_remove && m_piece) m_piece->Remove();
    m_piece.Reset();
}
