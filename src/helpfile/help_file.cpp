// SPDX-License-Identifier: MIT
#include "helpfile/help_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "console/program_end.h"
#include "console/run_time_error.h"
#include "helpfile/hardware_errors.h"
#include "helpfile/name_resolver.h"
#include "helpfile/name_text.h"

namespace tomepeek {

namespace {

// Opens files for record access under a file number, reads fixed-length records from them and
// closes them together. openHelpFile resolves the name, obtains a handle and enters it in the
// openFiles table, where loadHelpRecord and helpFileAtEnd look it up by number. The end-of-file
// answer is a flag left by the last successful read, so it costs no file access. Failed service
// calls become RunTimeErrors, with raiseIfHardware given the first say.
constexpr int HIGHEST_FILE_NUMBER = 255;

constexpr std::array<std::string_view, 9> DEVICE_NAMES{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                       "LPT1", "LPT2", "LPT3", "PIPE"};

bool namesDevice(const std::string& name) {
    // Exactly four characters must precede the colon: "SCRN:" and "SCRN:X" can match, "SCRN" and
    // "C:" cannot.
    if (name.size() < 5 || name[4] != ':') return false;
    std::string head = name.substr(0, 4);
    std::ranges::transform(head, head.begin(), upperAscii);
    return std::ranges::find(DEVICE_NAMES, head) != DEVICE_NAMES.end();
}

bool isRefusedCharacter(char c) {
    constexpr std::string_view REFUSED = "*?\"+,:;<=>[]|";
    // Where char is signed, bytes from 128 up are negative; without the cast they would compare
    // below 32 and be refused as control codes.
    return static_cast<unsigned char>(c) < 32 || REFUSED.find(c) != std::string_view::npos;
}

bool hasRefusedCharacter(const std::string& name) {
    const bool driveColon = startsWithDrive(name);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only the colon at index 1 of a name with a drive is let through; a later one is refused.
        if (i == 1 && driveColon) continue;
        if (isRefusedCharacter(name[i])) return true;
    }
    return false;
}

// A failed read or close.
[[noreturn]] void raiseTransferFailure(FileFailure failure) {
    raiseIfHardware(failure);
    if (failure == FileFailure::sharingViolation) throw RunTimeError(error::PERMISSION_DENIED);
    throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
}

void createMissingFile(FileServices& services, const std::string& path) {
    const FileFailure failure = services.create(path);
    if (failure == FileFailure::none) return;
    raiseIfHardware(failure);
    if (failure == FileFailure::noDirectoryEntry) throw RunTimeError(error::TOO_MANY_FILES);
    if (failure == FileFailure::fileNotFound) throw RunTimeError(error::FILE_NOT_FOUND);
    throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
}

// Read-write first, then the lesser modes while access is refused; a
// missing file is created once and opened again. Each pass either moves to
// a lesser mode or spends the one creation, so the loop ends.
FileHandle openForRecords(FileServices& services, const std::string& path) {
    constexpr std::array MODES{AccessMode::readWrite, AccessMode::writeOnly, AccessMode::readOnly};
    std::size_t mode = 0;
    bool created = false;
    bool reopening = false;
    while (true) {
        const OpenResult result = services.open(path, MODES[mode]);
        if (result.failure == FileFailure::none) return result.handle;
        if (result.failure == FileFailure::isOutput) throw OutputIsHelpFile{};
        raiseIfHardware(result.failure);
        // True only for the open straight after a creation. It is cleared on reading, so a later
        // pass in a lesser mode counts as an ordinary open.
        const bool afterCreation = std::exchange(reopening, false);
        switch (result.failure) {
            case FileFailure::accessRefused:
            case FileFailure::sharingViolation:
                if (mode + 1 == MODES.size()) {
                    if (result.failure == FileFailure::sharingViolation) {
                        throw RunTimeError(error::PERMISSION_DENIED);
                    }
                    throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
                }
                ++mode;
                break;
            case FileFailure::fileNotFound:
                // The file vanished again after being created; creating it a second time could
                // keep the loop going for ever.
                if (created) throw RunTimeError(error::FILE_NOT_FOUND);
                createMissingFile(services, path);
                created = true;
                reopening = true;
                // The new file starts again from read-write, even if an earlier pass had already
                // dropped to a lesser mode.
                mode = 0;
                break;
            case FileFailure::pathNotFound:
                if (afterCreation) throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
                throw RunTimeError(error::PATH_NOT_FOUND);
            default:
                throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
        }
    }
}

// The file the presence test found; otherwise whatever is there, to fail
// as it will, or the name to create.
std::string hostPathOf(const ResolvedName& resolved) {
    if (!resolved.file.empty()) return resolved.file;
    return resolved.matches.empty() ? resolved.fallbackPath : resolved.matches.front();
}

// Files is deduced with or without const, so one search serves readers and writers alike. The
// pointer, null when the number is not open, lasts only until openFiles changes.
template <typename Files>
auto* findOpenFile(Files& files, int fileNumber) {
    const auto found = std::ranges::find(files.openFiles, fileNumber, &OpenFile::fileNumber);
    return found == files.openFiles.end() ? nullptr : &*found;
}

}  // namespace

// Gives the lowest number not in use: with 1, 2 and 4 open, it is 3. The number is not reserved
// until openHelpFile enters it.
int freeFileNumber(const HelpFiles& files) {
    int number = 1;
    while (findOpenFile(files, number) != nullptr) ++number;
    return number;
}

// The order of the checks decides which error is raised when several apply: a refused character is
// reported before a bad file number, and that before a bad record length.
void openHelpFile(HelpFiles& files, const std::string& name, std::int16_t fileNumber,
                  int recordLength) {
    if (name.empty()) throw RunTimeError(error::BAD_FILE_NAME_OR_NUMBER);
    const bool device = namesDevice(name);
    ResolvedName resolved;
    if (!device) {
        if (hasRefusedCharacter(name)) throw RunTimeError(error::BAD_FILE_NAME);
        resolved = resolveName(files.services, name, false);
        if (resolved.driveMissing) throw RunTimeError(error::DEVICE_UNAVAILABLE);
    }
    if (fileNumber < 1 || fileNumber > HIGHEST_FILE_NUMBER) {
        throw RunTimeError(error::BAD_FILE_NAME_OR_NUMBER);
    }
    if (findOpenFile(files, fileNumber) != nullptr) throw RunTimeError(error::FILE_ALREADY_OPEN);
    if (recordLength <= 0) throw RunTimeError(error::ILLEGAL_FUNCTION_CALL);
    // A device name is refused only here, so "SCRN:" with file number 0 raises "Bad file name or
    // number" instead.
    if (device) throw RunTimeError(error::DEVICE_UNAVAILABLE);
    if (resolved.directoryMissing) throw RunTimeError(error::PATH_NOT_FOUND);

    const FileHandle handle = openForRecords(files.services, hostPathOf(resolved));
    // The entry is made only once a handle exists, so a failed open leaves the number free.
    files.openFiles.push_back({fileNumber, handle, recordLength, false});
}

void loadHelpRecord(HelpFiles& files, std::int16_t fileNumber, std::int32_t recordNumber,
                    std::span<std::uint8_t> buffer) {
    if (recordNumber <= 0) throw RunTimeError(error::BAD_RECORD_NUMBER);
    // Every file of the table is open for records, so "Bad file mode" cannot arise.
    OpenFile* file = findOpenFile(files, fileNumber);
    if (file == nullptr) throw RunTimeError(error::BAD_FILE_NAME_OR_NUMBER);
    // A shorter buffer is allowed and receives just the front of the record.
    if (buffer.size() > static_cast<std::size_t>(file->recordLength)) {
        throw RunTimeError(error::BAD_RECORD_LENGTH);
    }
    // Records count from 1: record 3 of length 128 starts at byte 256. Both factors are widened
    // before multiplying, so the product cannot overflow.
    const std::uint64_t position = static_cast<std::uint64_t>(recordNumber - 1) *
                                   static_cast<std::uint64_t>(file->recordLength);
    if (position > std::numeric_limits<std::uint32_t>::max()) {
        throw RunTimeError(error::BAD_RECORD_NUMBER);
    }

    const ReadResult result = files.services.readAt(file->handle, position, buffer);
    // Throws before the flag and the zero fill below, so a failed read leaves atEnd as it was.
    if (result.failure != FileFailure::none) raiseTransferFailure(result.failure);
    const std::size_t count = std::min(result.count, buffer.size());
    // Only a short read sets the flag. In a 256-byte file read in full records of 128, record 2
    // leaves it false; record 3 reads nothing, sets it and yields all zeros.
    file->atEnd = count < buffer.size();
    std::ranges::fill(buffer.subspan(count), std::uint8_t{0});
}

bool helpFileAtEnd(const HelpFiles& files, std::int16_t fileNumber) {
    const OpenFile* file = findOpenFile(files, fileNumber);
    if (file == nullptr) throw RunTimeError(error::BAD_FILE_NAME_OR_NUMBER);
    return file->atEnd;
}

RecordText::RecordText(const HelpRecord& record) {
    // The length comes from the destination, so a HelpRecord must hold at least that many bytes.
    std::memcpy(bytes_.data(), record.data(), bytes_.size());
}

RecordText recordText(const HelpRecord& record) {
    return RecordText(record);
}

void closeAllFiles(HelpFiles& files) {
    // The table is emptied first: a failure raised here ends the program
    // through a path that closes all files again, and must find none.
    const std::vector<OpenFile> closing = std::exchange(files.openFiles, {});
    FileFailure first = FileFailure::none;
    for (const OpenFile& file : closing) {
        const FileFailure failure = files.services.close(file.handle);
        // Keeps the first failure but goes on, so one bad close does not leave the remaining
        // handles open.
        if (first == FileFailure::none) first = failure;
    }
    if (first != FileFailure::none) raiseTransferFailure(first);
}

}  // namespace tomepeek
