/*
 * Checks a stored photo record and copies its pixels into a texture on a frame movie, which is
 * reused if the place already has one.
 */
#include "game/screens/PhotoSupport.h"

#include <cstring>
#include <vector>

using namespace ZelvEngine;

bool IsUsablePhoto(const AnimalPhoto& photo) {
    if (photo.width == 0 || photo.height == 0 || photo.width > kMaxPhotoSide || photo.height > kMaxPhotoSide)
        return false;
    // Widening before the multiplication keeps the product from wrapping at 32 bits. A 100 x 50
    // photo must hold exactly 20000 bytes.
    return photo.photo.size() == static_cast<size_t>(photo.width) * photo.height * 4;
}

Instance_Image* FirstImageChild(Instance_Movie& movie) {
    for (Instance_Base* child : movie.GetChildren()) {
        if (child && child->GetKind() == InstanceKind::Image) return static_cast<Instance_Image*>(child);
    }
    return nullptr;
}

Handle_IMovie ShowPhotoIn(Instance_Movie& place, const AnimalPhoto& photo) {
    Handle_IMovie frame = place.FindChildByPath(u"photo");
    // Made only once per place; a later unusable photo leaves the frame's earlier picture showing.
    if (!frame.IsValid()) frame = place.CreateInstance(u"camera_cursor_2", u"photo");
    auto* movie = frame.GetMovie();
    if (!movie) return frame;
    if (IsUsablePhoto(photo)) {
        if (Instance_Image* image = FirstImageChild(*movie)) {
            image->CreateDynamicTexture(photo.width, photo.height);
            // The string's bytes are the pixels as the texture stores them; copied for alignment.
            std::vector<uint32_t> pixels(static_cast<size_t>(photo.width) * photo.height);
            // IsUsablePhoto has matched the byte count to width x height x 4, so the copy exactly
            // fills the buffer.
            std::memcpy(pixels.data(), photo.photo.data(), photo.photo.size());
            image->WritePixels(pixels.data(), photo.width, photo.height);
        }
    }
    movie->SetRegistrationPoint(movie->GetWidth() / 2, movie->GetHeight() / 2);
    return frame;
}
