#pragma once
// The engine's own settings files: engine.xml from the content, System.prefs in the user's
// local-data folder (else DefaultSystemPreferences.xml from the content).

#include "engine/core/EngineServices.h"

#include <memory>
#include <string>

namespace ZelvEngine {

class UserData;
class XmlCache;
class XmlNode;

// "PauseOnLostFocus" and "HasCustomCursor" are flags by presence, "AudioChannelCount" a number.
// Without the document settings stay as they are.
void ReadEngineSettings(XmlCache& cache, EngineSettings& settings);

// The system preferences document ("Settings"): false when "Version" is not 2 or a required
// flag is missing or empty; "AutoDetectSoftware" is optional (false). out is changed only on
// success.
bool ReadSystemSettings(const XmlNode& document, EnginePrefs& out);
// "Settings" with "Version" 2 and the three flags as "1"/"0".
std::unique_ptr<XmlNode> WriteSystemSettings(const EnginePrefs& prefs);

// The saved System.prefs, else the shipped defaults; a saved file that does not read is deleted
// and the defaults of EnginePrefs stand.
void LoadSystemPrefs(UserData* store, XmlCache* cache, EnginePrefs& prefs);
// Safe save, enciphered; false when it fails. A failure not told before in the store's run is
// told on standard error, once, with where.
bool SaveSystemPrefs(UserData& store, const EnginePrefs& prefs);
// Whether the file can be written where it belongs (its folder made, a byte written beside it):
// empty when it can, else the text that tells the player why and where, which counts as told
// (the caller tells it), so a failing save at the end says nothing more. Empty once told.
std::string CheckSystemPrefsWritable(UserData& store);

}  // namespace ZelvEngine
