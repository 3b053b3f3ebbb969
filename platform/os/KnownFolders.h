#pragma once
// The user's folders for saved games, local data and pictures, after the XDG conventions:
//   saved games -> $XDG_DATA_HOME, else $HOME/.local/share
//   local data  -> $XDG_CONFIG_HOME, else $HOME/.config
//   pictures    -> XDG_PICTURES_DIR of the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, else
//                  $HOME/.config/user-dirs.dirs), else $HOME/Pictures
// XDG variables count only when they hold an absolute path. Paths are UTF-8, without a trailing
// separator, and are not created or checked for existence.

#include <string>

namespace platform::os {

enum class KnownFolder { SavedGames, LocalData, Pictures };

// The folder, or an empty string when it is unknown (no usable XDG variable and no HOME).
std::string GetKnownFolder(KnownFolder folder);

// GetKnownFolder, or when that is unknown the stand-in under the working folder:
// workingFolder + "/Saved Games" or workingFolder + "/Local Data". Pictures have no stand-in
// (empty result).
std::string KnownFolderOrFallback(KnownFolder folder, const std::string& workingFolder);

}  // namespace platform::os
