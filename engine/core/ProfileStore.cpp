// Sections: Parameters; the store's sets and profile list; the scrambled
// file format; the two XML documents; loading; saving.

#include "engine/core/ProfileStore.h"

#include "engine/core/DurableFile.h"
#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/Logger.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include <zlib.h>

namespace engine {

namespace {

const wchar_t* const kFileName = L"profile.dat";
const wchar_t* const kRootElement = L"Profiles";
const wchar_t* const kGlobalElement = L"GlobalProfile";
const wchar_t* const kCommonElement = L"CommonProfile";
const wchar_t* const kProfileElement = L"Profile";
const wchar_t* const kParametersElement = L"Parameters";
const wchar_t* const kNameAttribute = L"Name";
const wchar_t* const kActiveAttribute = L"Active";
const wchar_t* const kTrue = L"true";

const s32 kMemoryChunkSize = 65536;
const u32 kBlockSize = 4096;
const u32 kCrcSize = 4;
// Names tried for a damaged file: ".damaged", ".damaged2" ... ".damaged99".
const u32 kDamagedNameTries = 99;

u32 updateCrc(u32 crc, const u8* bytes, u32 count)
{
    return static_cast<u32>(crc32(crc, bytes, count));
}

// XORs the bytes with the repeating key, going on from keyPosition.
void applyKey(u8* bytes, u32 count, const u8* keyBytes, u32 keyLength, u32& keyPosition)
{
    for (u32 i = 0; i < count; ++i) {
        bytes[i] ^= keyBytes[keyPosition];
        if (++keyPosition == keyLength)
            keyPosition = 0;
    }
}

// Walks a profile document up to the end of its root element, handing every
// other element to onElement; true when the root element was read whole.
template <class OnElement>
bool readProfileDocument(XmlReader* reader, OnElement onElement)
{
    if (!reader)
        return false;
    bool sawRoot = false;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == kRootElement)
            return sawRoot;
        if (type != XmlNodeType::Element)
            continue;
        const core::stringw& element = reader->getNodeName();
        if (element == kRootElement) {
            sawRoot = true;
            if (reader->isEmptyElement())
                return true;
        } else {
            onElement(element);
        }
    }
    return false;
}

// The file in the folder; "" when the folder is not known (a path built on
// it would name a file at the root of the disk, shared by everybody).
core::stringw joinPath(const core::stringw& folder, const wchar_t* name)
{
    if (folder.empty())
        return core::stringw();
    core::stringw path = folder;
    path.append(L'/');
    path.append(name);
    return path;
}

} // namespace

// ---------------------------------------------------------------------------
// Parameters

Parameters::Parameters(ProfileStore* ownerStore) : Properties(nullptr), owner(ownerStore) {}

bool Parameters::save() { return owner ? owner->save(this) : false; }

void Parameters::merge(const Properties& other)
{
    for (u32 i = 0; i < other.getCount(); ++i) {
        const s32 index = static_cast<s32>(i);
        const core::stringc& entryName = other.getNameAt(index);
        if (findIndex(entryName) < 0)
            add(entryName, other.getValueAt(index));
    }
}

bool Parameters::readXml(XmlReader* reader)
{
    return Properties::readXml(reader, false, core::stringw(kParametersElement));
}

bool Parameters::writeXml(XmlWriter* writer) const
{
    return Properties::writeXml(writer, false, core::stringw(kParametersElement), true);
}

// ---------------------------------------------------------------------------
// The store's sets and profile list

ProfileStore::ProfileStore(VirtualFileSystem* files, ReferenceCounted* settingsCollection)
    : fileSystem(files), settings(settingsCollection), defaultCommon(new Parameters(this)),
      defaultPlayer(new Parameters(this)), globalProfile(new Parameters(this)), commonProfile(new Parameters(this))
{
}

ProfileStore::~ProfileStore()
{
    activeProfile = nullptr;
    for (u32 i = 0; i < profiles.size(); ++i)
        releaseProfile(profiles[i]);
    profiles.clear();
    releaseProfile(globalProfile);
    releaseProfile(commonProfile);
    releaseProfile(defaultCommon);
    releaseProfile(defaultPlayer);
}

// Whoever still holds the set keeps a set without an owner.
void ProfileStore::releaseProfile(Parameters* profile)
{
    profile->owner = nullptr;
    profile->drop();
}

Parameters* ProfileStore::getProfile(u32 index) const { return index < profiles.size() ? profiles[index] : nullptr; }

Parameters* ProfileStore::findProfile(const core::stringw& name) const
{
    for (u32 i = 0; i < profiles.size(); ++i) {
        if (profiles[i]->getName() == name)
            return profiles[i];
    }
    return nullptr;
}

bool ProfileStore::addProfile(const core::stringw& name)
{
    if (findProfile(name))
        return false;
    Parameters* profile = new Parameters(this);
    profile->setName(name);
    profile->merge(*defaultPlayer);
    profiles.push_back(profile);
    return true;
}

bool ProfileStore::setActiveProfile(u32 index)
{
    if (index >= profiles.size())
        return false;
    activeProfile = profiles[index];
    return true;
}

void ProfileStore::removeProfile(u32 index)
{
    if (index >= profiles.size())
        return;
    Parameters* profile = profiles[index];
    if (activeProfile == profile)
        activeProfile = nullptr;
    profiles.erase(index);
    releaseProfile(profile);
    profileRemoved = true;
}

bool ProfileStore::save(Parameters* set)
{
    if (!set)
        return false;
    if (set == globalProfile)
        return saveGlobalProfile();
    if (set == commonProfile)
        return saveUserProfiles();
    for (u32 i = 0; i < profiles.size(); ++i) {
        if (profiles[i] == set)
            return saveUserProfiles();
    }
    return false;
}

bool ProfileStore::load()
{
    loadUserProfiles();
    loadGlobalProfile();
    commonProfile->merge(*defaultCommon);
    return true;
}

core::stringw ProfileStore::getUserFilePath() const
{
    return joinPath(fileSystem ? fileSystem->getUserFolder() : core::stringw(), kFileName);
}

core::stringw ProfileStore::getGlobalFilePath() const
{
    return joinPath(fileSystem ? fileSystem->getCommonFolder() : core::stringw(), kFileName);
}

void ProfileStore::setWriteFileFactory(WriteFileFactory factory) { writeFileFactory = std::move(factory); }

// ---------------------------------------------------------------------------
// The scrambled file format

bool ProfileStore::writeScrambled(IReadFile* source, IWriteFile* target) const
{
    if (!source || !target)
        return false;
    const bool scramble = !key.empty();
    const u8* const keyBytes = reinterpret_cast<const u8*>(key.c_str());
    const u32 keyLength = key.size();
    u32 crc = 0;
    u32 keyPosition = 0;
    u8 block[kBlockSize];
    for (s32 count = source->read(block, kBlockSize); count > 0; count = source->read(block, kBlockSize)) {
        const u32 n = static_cast<u32>(count);
        if (scramble) {
            crc = updateCrc(crc, block, n);
            applyKey(block, n, keyBytes, keyLength, keyPosition);
        }
        if (target->write(block, n) != count)
            return false;
    }
    if (scramble) {
        const u8 stored[kCrcSize] = {static_cast<u8>(crc), static_cast<u8>(crc >> 8), static_cast<u8>(crc >> 16),
                                     static_cast<u8>(crc >> 24)};
        if (target->write(stored, kCrcSize) != static_cast<s32>(kCrcSize))
            return false;
    }
    return true;
}

ChunkedMemoryFile* ProfileStore::readScrambled(IReadFile* source, bool plain)
{
    if (!source)
        return nullptr;
    RefPtr<ChunkedMemoryFile> text(new ChunkedMemoryFile(kFileName, kMemoryChunkSize));
    const bool unscramble = !plain && !key.empty();
    const s32 size = source->getSize();
    if (unscramble && size < static_cast<s32>(kCrcSize)) {
        // Not even the checksum is there: damaged, and no text at all.
        crcValid = false;
        return text.release();
    }
    const u8* const keyBytes = reinterpret_cast<const u8*>(key.c_str());
    const u32 keyLength = key.size();
    s32 total = 0;
    u32 crc = 0;
    u32 keyPosition = 0;
    u8 block[kBlockSize];
    for (;;) {
        u32 wanted = kBlockSize;
        bool last = false;
        if (unscramble && total + static_cast<s32>(kBlockSize + kCrcSize) >= size) {
            // The text ends where the 4 bytes of the checksum begin.
            wanted = static_cast<u32>(size - total - static_cast<s32>(kCrcSize));
            last = true;
        }
        const s32 count = wanted > 0 ? source->read(block, wanted) : 0;
        if (count <= 0)
            break;
        const u32 n = static_cast<u32>(count);
        total += count;
        if (unscramble) {
            applyKey(block, n, keyBytes, keyLength, keyPosition);
            crc = updateCrc(crc, block, n);
        }
        if (text->write(block, n) != count) {
            logError(core::stringw(L"Out of memory while reading the profile file ") + source->getFileName());
            return nullptr;
        }
        if (last)
            break;
    }
    if (unscramble) {
        u8 stored[kCrcSize];
        const bool complete = source->read(stored, kCrcSize) == static_cast<s32>(kCrcSize);
        const u32 storedCrc = static_cast<u32>(stored[0]) | static_cast<u32>(stored[1]) << 8 |
                              static_cast<u32>(stored[2]) << 16 | static_cast<u32>(stored[3]) << 24;
        crcValid = complete && storedCrc == crc;
    }
    text->seek(0);
    return text.release();
}

// ---------------------------------------------------------------------------
// The two XML documents

void ProfileStore::writeUserDocument(XmlWriter* writer) const
{
    if (!writer)
        return;
    writer->writeXMLHeader();
    writer->writeElement(kRootElement);
    writer->writeLineBreak();
    writer->writeElement(kCommonElement);
    writer->writeLineBreak();
    commonProfile->writeXml(writer);
    writer->writeClosingTag(kCommonElement);
    writer->writeLineBreak();
    for (u32 i = 0; i < profiles.size(); ++i) {
        const Parameters* profile = profiles[i];
        const bool active = profile == activeProfile;
        writer->writeElement(kProfileElement, false, kNameAttribute, profile->getName().c_str(),
                             active ? kActiveAttribute : nullptr, active ? kTrue : nullptr);
        writer->writeLineBreak();
        profile->writeXml(writer);
        writer->writeClosingTag(kProfileElement);
        writer->writeLineBreak();
    }
    writer->writeClosingTag(kRootElement);
    writer->writeLineBreak();
}

void ProfileStore::writeGlobalDocument(XmlWriter* writer) const
{
    if (!writer)
        return;
    writer->writeXMLHeader();
    writer->writeElement(kRootElement);
    writer->writeLineBreak();
    writer->writeElement(kGlobalElement);
    writer->writeLineBreak();
    globalProfile->writeXml(writer);
    writer->writeClosingTag(kGlobalElement);
    writer->writeLineBreak();
    writer->writeClosingTag(kRootElement);
    writer->writeLineBreak();
}

bool ProfileStore::readUserDocument(XmlReader* reader)
{
    return readProfileDocument(reader, [this, reader](const core::stringw& element) {
        if (element == kCommonElement) {
            commonProfile->readXml(reader);
        } else if (element == kProfileElement) {
            // Copied: reading the set moves the reader on.
            const core::stringw name = reader->getAttributeValue(core::stringw(kNameAttribute));
            const bool active = reader->getAttributeValue(core::stringw(kActiveAttribute)) == kTrue;
            // A second profile of a name already read is passed over.
            if (!name.empty() && addProfile(name)) {
                Parameters* profile = profiles.getLast();
                profile->readXml(reader);
                profile->merge(*defaultPlayer);
                if (active)
                    activeProfile = profile;
            }
        }
    });
}

bool ProfileStore::readGlobalDocument(XmlReader* reader)
{
    return readProfileDocument(reader, [this, reader](const core::stringw& element) {
        if (element == kGlobalElement)
            globalProfile->readXml(reader);
    });
}

XmlReader* ProfileStore::createReader(IReadFile* file) const
{
    if (fileSystem)
        return fileSystem->createXMLReader(file);
    return file ? new XmlReader(file) : nullptr;
}

XmlWriter* ProfileStore::createWriter(IWriteFile* file) const
{
    return fileSystem ? fileSystem->createXMLWriter(file) : new XmlWriter(file);
}

// ---------------------------------------------------------------------------
// Loading

ChunkedMemoryFile* ProfileStore::loadFile(const core::stringw& path, bool plain)
{
    RefPtr<IReadFile> file(fileSystem ? fileSystem->createAndOpenFile(path) : openReadFile(toNativePath(path)));
    if (!file)
        return nullptr;
    return readScrambled(file.get(), plain);
}

bool ProfileStore::loadUserProfiles() { return loadDocument(true); }

bool ProfileStore::loadGlobalProfile() { return loadDocument(false); }

ProfileStore::DocumentRead ProfileStore::readDocumentFile(const core::stringw& path, bool userFile)
{
    DocumentRead result;
    RefPtr<ChunkedMemoryFile> text(loadFile(path, false));
    if (!text)
        return result;
    result.found = true;
    result.checksumFailed = !key.empty() && !crcValid;
    if (result.checksumFailed && userFile) {
        // Perhaps a file written without a key: take it as plain text.
        text.reset(loadFile(path, true));
        if (!text)
            return result;
    }
    RefPtr<XmlReader> reader(createReader(text.get()));
    if (!reader)
        return result;
    const bool whole = userFile ? readUserDocument(reader.get()) : readGlobalDocument(reader.get());
    // A user file is whole when its document is (a plain file fails the
    // checksum); the global one needs its checksum too.
    result.whole = whole && (userFile || !result.checksumFailed);
    result.reason = whole || result.checksumFailed ? L"its checksum does not match"
                                                   : L"it is no readable profile document";
    return result;
}

void ProfileStore::clearDocumentSets(bool userFile)
{
    if (!userFile) {
        globalProfile->clear();
        return;
    }
    commonProfile->clear();
    activeProfile = nullptr;
    for (u32 i = 0; i < profiles.size(); ++i)
        releaseProfile(profiles[i]);
    profiles.clear();
}

bool ProfileStore::loadDocument(bool userFile)
{
    ProfileOrigin& origin = userFile ? userOrigin : globalOrigin;
    origin = ProfileOrigin::None;
    const core::stringw path = userFile ? getUserFilePath() : getGlobalFilePath();
    if (path.empty())
        return false;
    const DocumentRead main = readDocumentFile(path, userFile);
    if (main.whole) {
        origin = ProfileOrigin::File;
        return true;
    }

    // The file is damaged or missing: the backup of the previous save is
    // read in its place when it is whole.
    const core::stringw backup = path + L".bak";
    DocumentRead previous;
    if (diskEntryExists(backup)) {
        clearDocumentSets(userFile);
        previous = readDocumentFile(backup, userFile);
        if (previous.whole) {
            origin = ProfileOrigin::Backup;
            if (main.found)
                keepDamagedFile(path, main.reason);
            logWarning(core::stringw(L"The profile file ") + path +
                       (main.found ? L" could not be read" : L" is missing") + L"; its backup " + backup +
                       L" was read instead");
            return true;
        }
        logError(core::stringw(L"The profile backup ") + backup + L" cannot be read either (" +
                 (previous.found ? previous.reason : L"it cannot be opened") + L")");
        // Nothing is kept of a damaged backup: whatever could be read from
        // the damaged file, else the defaults.
        clearDocumentSets(userFile);
        if (main.found)
            readDocumentFile(path, userFile);
    }
    if (!main.found)
        return false;
    origin = ProfileOrigin::File;
    keepDamagedFile(path, main.reason);
    return true;
}

void ProfileStore::keepDamagedFile(const core::stringw& path, const wchar_t* reason)
{
    core::stringw message = core::stringw(L"The profile file ") + path + L" is damaged (" + reason + L")";
    for (u32 attempt = 1; attempt <= kDamagedNameTries; ++attempt) {
        core::stringw aside = path + L".damaged";
        if (attempt > 1)
            aside += core::stringw(static_cast<s32>(attempt));
        if (diskEntryExists(aside))
            continue;
        if (renameDiskFile(path, aside)) {
            logError(message + L"; it was kept as " + aside);
            return;
        }
        break;
    }
    logError(message + L"; it could not be kept aside under another name");
}

// ---------------------------------------------------------------------------
// Saving

bool ProfileStore::saveUserProfiles() { return saveFile(true); }

bool ProfileStore::saveGlobalProfile() { return saveFile(false); }

bool ProfileStore::saveFile(bool userFile)
{
    const bool saved = writeDocument(userFile);
    if (!saved)
        saveFailed = true;
    return saved;
}

bool ProfileStore::writeDocument(bool userFile)
{
    const core::stringw path = userFile ? getUserFilePath() : getGlobalFilePath();
    if (path.empty()) {
        logError(userFile ? "Could not save the profile: the user folder is not known (no home or data folder)"
                          : "Could not save the profile: the all-users folder is not known (no home or data folder)");
        return false;
    }
    RefPtr<ChunkedMemoryFile> text(new ChunkedMemoryFile(kFileName, kMemoryChunkSize));
    RefPtr<XmlWriter> writer(createWriter(text.get()));
    if (!writer) {
        logError(core::stringw(L"Could not create an XML writer for the profile file ") + path);
        return false;
    }
    if (userFile)
        writeUserDocument(writer.get());
    else
        writeGlobalDocument(writer.get());
    writer.reset();
    text->seek(0);
    // After a removal the previous file still holds the removed player: the
    // backup is made of the new text then, not of the previous file.
    const bool backupOfNewText = userFile && profileRemoved;
    if (!writeFileSafely(path, text.get(), backupOfNewText))
        return false;
    if (backupOfNewText)
        profileRemoved = false;
    return true;
}

bool ProfileStore::writeFileSafely(const core::stringw& path, IReadFile* text, bool backupOfNewText)
{
    const core::stringw temporary = path + L".tmp";
    const core::stringw backup = path + L".bak";

    RefPtr<DurableWriteFile> file(writeFileFactory ? writeFileFactory(temporary) : openDurableWriteFile(temporary));
    if (!file) {
        logError(core::stringw(L"Could not create the profile file ") + temporary);
        return false;
    }
    bool written = writeScrambled(text, file.get());
    written = file->finish() && written;
    file.reset();
    if (!written) {
        logError(core::stringw(L"Could not write the profile file ") + temporary +
                 L"; the previous profile is kept");
        removeDiskFile(temporary);
        return false;
    }
    const core::stringw& backupSource = backupOfNewText ? temporary : path;
    if (diskEntryExists(backupSource) && !copyToBackup(backupSource, backup)) {
        logError(core::stringw(L"Could not keep the previous profile file as ") + backup +
                 L"; the previous profile is kept");
        removeDiskFile(temporary);
        return false;
    }
    if (!replaceDiskFile(temporary, path)) {
        logError(core::stringw(L"Could not replace the profile file ") + path + L"; the previous profile is kept");
        removeDiskFile(temporary);
        return false;
    }
    return true;
}

bool ProfileStore::copyToBackup(const core::stringw& path, const core::stringw& backup)
{
    RefPtr<ReadFile> source(openReadFile(toNativePath(path)));
    if (!source)
        return false;
    // Copied beside the backup first: the backup there stays whole until
    // the copy is complete and takes its place in one step.
    const core::stringw temporary = backup + L".tmp";
    RefPtr<DurableWriteFile> target(writeFileFactory ? writeFileFactory(temporary) : openDurableWriteFile(temporary));
    if (!target)
        return false;
    bool ok = true;
    s32 copied = 0;
    u8 block[kBlockSize];
    for (s32 count = source->read(block, kBlockSize); count > 0 && ok; count = source->read(block, kBlockSize)) {
        ok = target->write(block, static_cast<u32>(count)) == count;
        copied += count;
    }
    ok = ok && copied == source->getSize();
    ok = target->finish() && ok;
    target.reset();
    source.reset();
    if (!ok || !replaceDiskFile(temporary, backup)) {
        removeDiskFile(temporary);
        return false;
    }
    return true;
}

} // namespace engine
