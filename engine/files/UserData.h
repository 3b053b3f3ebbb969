#pragma once
// The files the engine writes for the user: the per-user folders (saved games and local data,
// each under "Zelvar Games" and the game's title), a safe save through a temporary ".sxs" file,
// and XML user files, optionally enciphered (XXTEA under a key built from the title, CRC-32 of
// the payload in front). The cipher only keeps casual editors out of the preferences; it is
// not protection. Main thread only.
//
// Folder paths use "/" and end with "/". File names are relative to a folder and may hold
// subfolders with "\" or "/".

#include "engine/core/EngineString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::os {
class DiskFile;
}

namespace ZelvEngine {

class Stream_Base;
class XmlNode;

class UserData {
public:
    enum class FolderKind { LocalData, SavedGames };

    // folderTitle names the game's folders (the localised window title); keyTitle is the
    // title the file key is built from (the start-up record's, before localisation). Sets
    // the global pointer.
    UserData(WString folderTitle, WString keyTitle);
    // Clears the global pointer.
    ~UserData();
    UserData(const UserData&) = delete;
    UserData& operator=(const UserData&) = delete;

    // The live store, or null.
    static UserData* Get();

    // The folder of the kind, found on first use and then fixed; with create, missing folders
    // along it are made. Empty when no usable folder exists (asked again next time).
    // Saved games: $XDG_DATA_HOME, else ~/.local/share, + "/Zelvar Games/<title>/"; without a
    // home folder "./Saved Games/". Local data: $XDG_CONFIG_HOME, else ~/.config, +
    // "/Zelvar Games/<title>/"; without a home folder "./Local Data/".
    WString GetSavedGamesFolder(bool create);
    WString GetLocalDataFolder(bool create);
    WString GetFolder(FolderKind kind, bool create);

    // Opens folder + name: read-only opens an existing file, otherwise the file is created or
    // emptied (missing subfolders are made). Null for a refused name (empty, holding ":" or a
    // ".." part, starting with ".", "/" or "\"), an unknown folder or a failed open.
    std::unique_ptr<platform::os::DiskFile> OpenFile(const WString& name, FolderKind kind, bool readOnly);
    // Appends the whole file from the local-data folder to the stream at its position; false
    // (stream unchanged) when it cannot be read completely.
    bool ReadFile(const WString& name, Stream_Base& stream);
    // Deletes folder + name when the folder is known.
    void DeleteFile(const WString& name, FolderKind kind);
    // Writes the stream's bytes from its position to its end into name + ".sxs", flushes it to
    // disk and renames it over name (then flushes the folder). A failed write deletes the
    // ".sxs" file; a failed rename keeps it. Either way the previous file is untouched.
    // On success the stream's position has moved to its end.
    bool SafeSave(const WString& name, FolderKind kind, Stream_Base& stream);

    // Writes node as a UTF-16LE user file with its byte-order mark, enciphered when asked.
    // False when store is null, the key cannot be built (empty title) or the save fails.
    static bool SaveXml(const XmlNode& node, UserData* store, const WString& name, FolderKind kind,
                        bool encipher);
    // Reads name from the local-data folder: an enciphered file whose CRC matches is
    // deciphered and parsed; otherwise (or when that does not parse) the file is parsed as
    // plain text. Null when nothing parses or the file has 4 bytes or fewer.
    static std::unique_ptr<XmlNode> LoadXml(const WString& name, UserData* store);

    // The 16-byte file key from the key title; false for a title without a non-zero byte.
    bool BuildFileKey(uint8_t key[16]) const;

    // Where the folder of that kind is or would be, whether or not it can be made (for telling
    // the player where saving failed).
    WString PlannedFolder(FolderKind kind) const;

    // Set once the player has been told that System.prefs cannot be written (SystemPrefs.h).
    bool prefsFailureTold = false;

private:
    WString FindFolder(FolderKind kind, bool create) const;

    WString m_folderTitle;
    WString m_keyTitle;
    WString m_savedGames;
    WString m_localData;
};

// The key walk: the title's UTF-16LE bytes from a fixed offset, wrapping around, non-zero
// bytes only, until 16 are taken. False when the title has no non-zero byte.
bool BuildFileKey(const WString& title, uint8_t key[16]);
// Parses a plain user file (FF FE + UTF-16LE, or bytes as they stand); null when it does not
// parse. The tree is owned by the caller.
std::unique_ptr<XmlNode> ParseUserFile(const uint8_t* data, size_t size);
// Parses a user file as it lies on disk: CRC + enciphered payload when the CRC matches and the
// payload parses, else plain. Null for 4 bytes or fewer.
std::unique_ptr<XmlNode> ParseStoredUserFile(const uint8_t* data, size_t size, const uint8_t* key);

// Creates every folder along path up to its last separator ("\" or "/"); the part after the
// last separator is not created. False when a part is a file or cannot be created.
bool CreateFolderPath(const WString& path);
// The system fonts folder ("/usr/share/fonts/").
WString GetFontsFolder();
// The program file's full path; empty when unknown or longer than 1,023 characters.
WString GetModulePath();

}  // namespace ZelvEngine
