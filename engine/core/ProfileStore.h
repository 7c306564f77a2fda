#pragma once
// ProfileStore: the persistent settings of the game, kept as sets of named
// values (Parameters): one set per player (the user profiles, one of them
// active), one common set of machine settings and one global set.
//
// They live in two files named "profile.dat": the user file in the file
// system's user folder holds the common set and every user profile, the
// global file in the all-users folder holds the global set. Both are the XML
// text of the engine's writer (UTF-16 with byte-order mark):
//   <Profiles>
//       <CommonProfile><Parameters>...</Parameters></CommonProfile>
//       <Profile Name="Ann" Active="true"><Parameters>...</Parameters></Profile>
//   </Profiles>
// (the global file holds one "GlobalProfile" instead). With a key, every
// byte of the text is XORed with the repeating key and the CRC-32 of the
// plain text follows, 4 bytes little-endian. A user file without the
// scrambling is still accepted.
//
// The game sets the key (a configuration value of its own, never logged)
// and fills the two default sets, then calls load once; it reads and
// changes the sets in memory and saves a set after changing it. Adding,
// removing and activating profiles changes only memory until a save.
//
// Saving never destroys the previous file: the text goes to
// "profile.dat.tmp", every write is checked and the file is synced to the
// disk; the previous "profile.dat" is copied to "profile.dat.bak" the same
// way (through "profile.dat.bak.tmp" and a rename, so a failed copy keeps
// the old backup); then the new file replaces the old one in one step. When
// any step fails the save answers false, logs why and leaves "profile.dat"
// and "profile.dat.bak" as they were. When the file system knows no user
// (or all-users) folder, nothing is read or saved there: the save answers
// false and logs which folder is missing.
//
// A damaged file (a checksum that does not match, text that is no whole
// profile document) is renamed to "profile.dat.damaged" (or
// "profile.dat.damaged2" ... when that exists) and logged as an error, so
// that the next save cannot overwrite it. When the file is damaged or
// missing and its backup "profile.dat.bak" is whole, the backup is read in
// its place (a logged warning; getUserOrigin tells the game), and it stays
// as it is until a save has made a new file. Otherwise whatever could be
// read from the damaged file is kept, and the default values fill the rest.
//
// The backup is the previous file, except for the first save after a
// profile was removed: that one's backup is the new text as well, so that
// no copy of the removed player is left behind.
//
// Ownership: the store creates every set and holds one reference to each;
// getters lend them. A profile removed from the list loses its owner. The
// file system and the settings collection are not grabbed. Main thread only.

#include "engine/core/Properties.h"

#include <functional>

namespace engine {

class ChunkedMemoryFile;
class DurableWriteFile;
class IReadFile;
class IWriteFile;
class ProfileStore;
class VirtualFileSystem;

// A set of profile values: a Properties collection with the player's name
// (empty for the other sets) and the store that holds it.
class Parameters : public Properties {
public:
    explicit Parameters(ProfileStore* owner);

    // Saves the file that holds this set; false without an owner or when
    // the save fails.
    bool save();
    // Adds every entry of other whose name this set lacks, in other's order,
    // with other's value object itself (shared, not copied).
    void merge(const Properties& other);
    // Empties the set and reads the value elements up to the end tag
    // "Parameters" (the reader stands on the element that holds them).
    bool readXml(XmlReader* reader);
    // The set as one "Parameters" element.
    bool writeXml(XmlWriter* writer) const;

    const core::stringw& getName() const { return name; }
    void setName(const core::stringw& newName) { name = newName; }
    ProfileStore* getOwner() const { return owner; }

private:
    friend class ProfileStore;

    core::stringw name;
    ProfileStore* owner;
};

// Where the sets of a profile file came from at the last load.
enum class ProfileOrigin : u8 {
    None,   // neither the file nor its backup could be read: the defaults
    File,   // the file itself (whatever could be read of a damaged one)
    Backup, // the backup, the file being damaged or missing
};

class ProfileStore : public ReferenceCounted {
public:
    // Makes the files that saves write; tests give one that fails on demand.
    using WriteFileFactory = std::function<DurableWriteFile*(const core::stringw& name)>;

    // fileSystem gives the folders and opens the files; settings is the
    // device's settings collection, kept for its owner's sake only.
    ProfileStore(VirtualFileSystem* fileSystem, ReferenceCounted* settings);
    ~ProfileStore() override;
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // The scramble key of both files; empty writes and reads plain text.
    void setKey(const core::stringc& newKey) { key = newKey; }
    const core::stringc& getKey() const { return key; }

    // The user file, then the global file, then the default common values
    // for the names the common set lacks. Always true.
    bool load();
    // Saves the file that holds the set (the global file for the global set,
    // the user file for the common set and the user profiles); false for
    // any other set and when the save fails.
    bool save(Parameters* set);
    bool saveUserProfiles();
    bool saveGlobalProfile();
    // False when neither the file nor its backup could be read at all.
    bool loadUserProfiles();
    bool loadGlobalProfile();
    ProfileOrigin getUserOrigin() const { return userOrigin; }
    ProfileOrigin getGlobalOrigin() const { return globalOrigin; }
    // True once any save has failed (it stays set).
    bool hasSaveFailed() const { return saveFailed; }

    // Null when index is not below the count.
    Parameters* getProfile(u32 index) const;
    u32 getProfileCount() const { return profiles.size(); }
    // The first profile of that name (case-sensitive), or null.
    Parameters* findProfile(const core::stringw& name) const;
    // False when a profile of that name exists; otherwise appends one with
    // the default player values.
    bool addProfile(const core::stringw& name);
    // False when index is not below the count.
    bool setActiveProfile(u32 index);
    // Out of range is ignored. The active profile stays active unless it is
    // the one removed; then there is none.
    void removeProfile(u32 index);
    Parameters* getActiveProfile() const { return activeProfile; }

    Parameters* getDefaultCommon() const { return defaultCommon; }
    Parameters* getDefaultPlayer() const { return defaultPlayer; }
    Parameters* getGlobalProfile() const { return globalProfile; }
    Parameters* getCommonProfile() const { return commonProfile; }
    ReferenceCounted* getSettings() const { return settings; }

    // The folder + "/profile.dat" of each file; "" when the folder is not
    // known.
    core::stringw getUserFilePath() const;
    core::stringw getGlobalFilePath() const;

    // An empty factory restores the standard one (openDurableWriteFile).
    void setWriteFileFactory(WriteFileFactory factory);

    // The file format on any files (also in memory).
    //
    // Copies source from its position to target, scrambled and followed by
    // the CRC when the key is set; false when a write falls short.
    bool writeScrambled(IReadFile* source, IWriteFile* target) const;
    // A new memory file named "profile.dat" (the caller drops it) with the
    // text of source: unscrambled unless plain or the key is empty; then
    // the CRC flag tells whether the stored CRC matched. A scrambled file
    // too short to hold its CRC clears the flag. Null when memory fails.
    ChunkedMemoryFile* readScrambled(IReadFile* source, bool plain);
    // True at construction; set by each unscrambling read.
    bool isCrcValid() const { return crcValid; }
    // The two documents as XML.
    void writeUserDocument(XmlWriter* writer) const;
    void writeGlobalDocument(XmlWriter* writer) const;
    // Reads a document into the sets; true when it was a whole profile
    // document (its "Profiles" element and that element's end).
    bool readUserDocument(XmlReader* reader);
    bool readGlobalDocument(XmlReader* reader);

private:
    // What reading one file gave: whether it was there, whether it was read
    // whole, and if not, why.
    struct DocumentRead {
        bool found = false;
        bool whole = false;
        bool checksumFailed = false;
        const wchar_t* reason = L"";
    };

    ChunkedMemoryFile* loadFile(const core::stringw& path, bool plain);
    // Reads the user document, or the global one, from its file or its
    // backup; false when neither could be read at all.
    bool loadDocument(bool userFile);
    // Reads the file at path into the sets of the document.
    DocumentRead readDocumentFile(const core::stringw& path, bool userFile);
    // Empties the sets the document fills.
    void clearDocumentSets(bool userFile);
    bool saveFile(bool userFile);
    bool writeDocument(bool userFile);
    // Writes the memory file to path through a temporary file and a backup:
    // a copy of the previous file, or of the new text when backupOfNewText.
    bool writeFileSafely(const core::stringw& path, IReadFile* text, bool backupOfNewText);
    bool copyToBackup(const core::stringw& path, const core::stringw& backup);
    void keepDamagedFile(const core::stringw& path, const wchar_t* reason);
    XmlReader* createReader(IReadFile* file) const;
    XmlWriter* createWriter(IWriteFile* file) const;
    void releaseProfile(Parameters* profile);

    core::stringc key;
    VirtualFileSystem* fileSystem;
    ReferenceCounted* settings;
    Parameters* defaultCommon;
    Parameters* defaultPlayer;
    Parameters* globalProfile;
    Parameters* commonProfile;
    Parameters* activeProfile = nullptr;
    core::array<Parameters*> profiles;
    bool crcValid = true;
    ProfileOrigin userOrigin = ProfileOrigin::None;
    ProfileOrigin globalOrigin = ProfileOrigin::None;
    bool saveFailed = false;
    // A profile was removed since the last save of the user file.
    bool profileRemoved = false;
    WriteFileFactory writeFileFactory;
};

} // namespace engine
