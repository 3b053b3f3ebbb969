#pragma once
// Animal photos as the screens show them: a photo record is drawn only when its pixels really
// are width x height 32-bit pixels of a sane size (the record comes from the Setting file), into
// a copy of the photo frame "camera_cursor_2" whose first image receives a texture of its own.

#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "game/core/Settings.h"

// Larger sides than this are never a viewfinder picture; no texture is asked for them.
constexpr uint32_t kMaxPhotoSide = 2048;

// The record holds a picture whose byte count is exactly width x height x 4, both sides 1 to
// kMaxPhotoSide.
bool IsUsablePhoto(const AnimalPhoto& photo);

// The movie's first child when it is an image, else its first image child; null when none.
ZelvEngine::Instance_Image* FirstImageChild(ZelvEngine::Instance_Movie& movie);

// The child "photo" of place (found, or made from "camera_cursor_2"), its first image given a
// texture of the photo's size with the photo's pixels, its registration point at its centre.
// A record that is not usable gets no texture and no write. The empty handle when no frame
// could be made.
ZelvEngine::Handle_IMovie ShowPhotoIn(ZelvEngine::Instance_Movie& place, const AnimalPhoto& photo);
