#include "framework/ArchiveUnpacker.h"
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"

#include <zlib.h>
#include <atomic>

namespace
{
std::atomic<juce::int64> freeSpaceForTests { -1 };

juce::uint32 littleEndian32 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 littleEndian16 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianShort (p); }

/** The CRC-32 of each entry, in the order of the archive's central directory, which is the
    order juce::ZipFile lists them in. Empty when that directory cannot be read in full or does
    not name the same entries as zip: the archive is then damaged. */
std::vector<juce::uint32> readChecksums (const juce::File& archive, const juce::ZipFile& zip)
{
    constexpr juce::uint32 endSignature = 0x06054b50, entrySignature = 0x02014b50;
    constexpr int endRecordSize = 22, entryRecordSize = 46, longestComment = 65535;

    juce::FileInputStream in (archive);
    const auto length = in.openedOk() ? in.getTotalLength() : 0;
    if (length < endRecordSize)
        return {};

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    juce::MemoryBlock tail;
    const auto tailStart = juce::jmax ((juce::int64) 0, length - endRecordSize - longestComment);
    if (! in.setPosition (tailStart) || in.readIntoMemoryBlock (tail, (ssize_t) (length - tailStart)) != (size_t) (length - tailStart))
        return {};
    const auto* t = static_cast<const juce::uint8*> (tail.getData());
    auto end = (juce::int64) tail.getSize() - endRecordSize;
    while (end >= 0 && littleEndian32 (t + end) != endSignature)
        --end;
    if (end < 0)
        return {};

    const int count = littleEndian16 (t + end + 10);
    if (count != zip.getNumEntries())
        return {};

    // The directory runs from its stated start to the end record; nothing of it is trusted.
    auto start = (juce::int64) littleEndian32 (t + end + 16);
    const auto directoryEnd = tailStart + end;
    if (start < 0 || start > directoryEnd)
        return {};
    juce::MemoryBlock directory;
    // Some writers point just past the first entry's signature; juce::ZipFile accepts that too.
    const auto from = juce::jmax ((juce::int64) 0, start - 4);
    if (! in.setPosition (from) || in.readIntoMemoryBlock (directory, (ssize_t) (directoryEnd - from)) != (size_t) (directoryEnd - from))
        return {};
    const auto* d = static_cast<const juce::uint8*> (directory.getData());
    const auto size = (size_t) directory.getSize();
    size_t pos = (size_t) (start - from);
    if (pos + 4 <= size && littleEndian32 (d + pos) != entrySignature && pos >= 4 && littleEndian32 (d + pos - 4) == entrySignature)
        pos -= 4;

    std::vector<juce::uint32> checksums;
    for (int i = 0; i < count; ++i)
    {
        if (pos + entryRecordSize > size || littleEndian32 (d + pos) != entrySignature)
            return {};
        const size_t nameLength = littleEndian16 (d + pos + 28);
        if (pos + entryRecordSize + nameLength > size)
            return {};
        const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (d + pos + entryRecordSize), (int) nameLength);
        if (name != zip.getEntry (i)->filename)
            return {};
        checksums.push_back (littleEndian32 (d + pos + 16));
        pos += entryRecordSize + nameLength + littleEndian16 (d + pos + 30) + littleEndian16 (d + pos + 32);
    }
    return checksums;
}

/** Writes entry index of zip to a hidden file beside target and renames it over target once it
    holds exactly the declared bytes with the declared checksum. Returns false, leaving target as
    it was and no partly written file, when the entry writes more or less than it declared, fails
    its checksum or cannot be written. */
bool writeEntry (juce::ZipFile& zip, int index, const juce::File& target, juce::uint32 checksum, juce::int64& bytesWritten)
{
    const auto& entry = *zip.getEntry (index);
    const std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr || ! target.getParentDirectory().createDirectory())
        return false;

    // Named apart from any scanned extension, so that no scanner takes a half-written entry.
    const juce::TemporaryFile temp (target, target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".part", false));
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;

        constexpr juce::int64 chunk = 64 * 1024;
        juce::HeapBlock<char> buffer ((size_t) chunk);
        juce::int64 done = 0;
        auto crc = crc32 (0L, Z_NULL, 0);
        for (;;)
        {
            // Asks for one byte past the declared size at most, so an entry that lies is caught
            // before a byte beyond its declared size is written.
            const auto wanted = (int) juce::jmin (chunk, entry.uncompressedSize - done + 1);
            const auto n = in->read (buffer, wanted);
            if (n <= 0)
                break;
            if (done + n > entry.uncompressedSize)
                return false;
            if (! out.write (buffer, (size_t) n))
                return false;
            crc = crc32 (crc, reinterpret_cast<const Bytef*> (buffer.get()), (uInt) n);
            done += n;
            bytesWritten += n;
        }
        out.flush();
        if (out.getStatus().failed() || done != entry.uncompressedSize || (juce::uint32) crc != checksum)
            return false;
    }
    temp.getFile().setLastModificationTime (entry.fileTime);
    return temp.overwriteTargetFileWithTemporary();
}
}   // namespace

ArchiveUnpacker::Report& ArchiveUnpacker::Report::operator+= (const Report& other) noexcept
{
    written += other.written;
    refused += other.refused;
    refusedUserEntries += other.refusedUserEntries;
    failed = failed || other.failed;
    bytesWritten += other.bytesWritten;
    return *this;
}

ArchiveUnpacker::ArchiveUnpacker (juce::File folderToFill, juce::Array<juce::File> filesToKeep, juce::File userPresets,
                                  juce::Array<juce::File> ownFolders)
    : folder (std::move (folderToFill)), protectedFiles (std::move (filesToKeep)), userPresetRoot (std::move (userPresets)),
      usersOwnFolders (std::move (ownFolders))
{
}

ArchiveUnpacker ArchiveUnpacker::forApplicationFolder (int userId)
{
    // A project's loops point at the takes recorded into the media folder of the account (or of
    // no account); a pack's media lie beside them, under the ids of the service's own accounts.
    return { appDir,
             { settingsDir, libraryDir, MySharedData::getKnownPluginListFile() },
             presetDir,
             { InternalPlugin::damagedPresetFolder(), mediaDirectory.getChildFile (juce::String (userId)), mediaDirectory.getChildFile ("-1") } };
}

void ArchiveUnpacker::setFreeSpaceForTests (juce::int64 bytes) noexcept
{
    freeSpaceForTests = bytes;
}

ArchiveUnpacker::Report ArchiveUnpacker::unpackAll() const
{
    Report report;
    juce::Array<juce::File> archives;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.zip", juce::File::findFiles))
        if (entry.getFile().getFileExtension() == ".zip" && entry.getFile().existsAsFile())
            archives.add (entry.getFile());

    for (const auto& archive : archives)
    {
        report += unpack (archive);

        // Renamed whatever happened inside: a damaged pack is not retried at every start.
        // Only the exact name of an earlier leftover is replaced.
        const auto done = archive.getSiblingFile (archive.getFileName() + doneSuffix);
        done.deleteFile();
        archive.moveFileTo (done);
    }
    return report;
}

ArchiveUnpacker::Report ArchiveUnpacker::unpack (const juce::File& archive) const
{
    Report report;
    juce::ZipFile zip (archive);
    const auto checksums = readChecksums (archive, zip);
    if (zip.getNumEntries() == 0 || checksums.size() != (size_t) zip.getNumEntries())
    {
        report.failed = true;   // junk, damaged or empty: nothing to install
        return report;
    }

    // Checked before anything is written, so an archive that would fill the disk writes nothing.
    juce::int64 declared = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        declared += zip.getEntry (i)->uncompressedSize;
    if (declared > roomFor (folder))
    {
        report.failed = true;
        return report;
    }

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& entry = *zip.getEntry (i);
        const auto target = targetFor (entry.filename);
        const auto verdict = judge (target, entry.isSymbolicLink);
        if (verdict != Verdict::write)
        {
            ++report.refused;
            report.refusedUserEntries += verdict == Verdict::refuseUser ? 1 : 0;
            continue;
        }

        const auto isFolder = entry.filename.endsWithChar ('/') || entry.filename.endsWithChar ('\\');
        if (! (isFolder ? target.createDirectory().wasOk() : writeEntry (zip, i, target, checksums[(size_t) i], report.bytesWritten)))
        {
            // A lying or damaged entry ends the archive: what follows it is not trusted either.
            report.failed = true;
            return report;
        }
        ++report.written;
    }
    return report;
}

juce::File ArchiveUnpacker::targetFor (const juce::String& entryName) const
{
    const auto path = entryName.replaceCharacter ('\\', '/');
    if (path.startsWithChar ('/'))
        return {};

    auto target = folder;
    for (const auto& step : juce::StringArray::fromTokens (path, "/", ""))
    {
        if (step.isEmpty())
            continue;
        const auto legal = juce::File::createLegalFileName (step);
        if (step == "." || step == ".." || legal.isEmpty() || legal == "." || legal == "..")
            return {};
        target = target.getChildFile (legal);
    }
    return target.isAChildOf (folder) ? target : juce::File();
}

ArchiveUnpacker::Verdict ArchiveUnpacker::judge (const juce::File& target, bool isLinkEntry) const
{
    if (isLinkEntry || target == juce::File() || isProtected (target) || hasLinkOnTheWay (target))
        return Verdict::refuse;
    return isUsersOwn (target) ? Verdict::refuseUser : Verdict::write;
}

bool ArchiveUnpacker::hasLinkOnTheWay (const juce::File& target) const
{
    // The target itself counts: renaming over a link would leave the link's own file alone,
    // but a link there is never ours to replace.
    for (auto step = target; step != folder && step.isAChildOf (folder); step = step.getParentDirectory())
        if (step.isSymbolicLink())
            return true;
    return false;
}

bool ArchiveUnpacker::isProtected (const juce::File& target) const
{
    for (const auto& p : protectedFiles)
        if (target == p || target.isAChildOf (p))
            return true;
    return false;
}

bool ArchiveUnpacker::isUsersOwn (const juce::File& target) const
{
    for (const auto& own : usersOwnFolders)
        if (target == own || target.isAChildOf (own))
            return true;
    if (userPresetRoot == juce::File() || ! target.isAChildOf (userPresetRoot))
        return false;
    const auto steps = juce::StringArray::fromTokens (target.getRelativePathFrom (userPresetRoot), juce::File::getSeparatorString(), "");
    return steps.size() >= 2 && steps[1].equalsIgnoreCase (userFolderName);
}

juce::int64 ArchiveUnpacker::roomFor (const juce::File& target)
{
    auto free = freeSpaceForTests.load();
    if (free < 0)
    {
        auto existing = target;
        while (! existing.isDirectory() && existing != existing.getParentDirectory())
            existing = existing.getParentDirectory();
        free = existing.getBytesFreeOnVolume();
    }
    return juce::jmax ((juce::int64) 0, free - freeSpaceMargin);
}
