// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/file_services.h"

namespace tomepeek {

inline constexpr int RECORD_LENGTH = 80;

// One screen line of a help screen file.
using HelpRecord = std::array<std::uint8_t, RECORD_LENGTH>;

struct OpenFile {
    int fileNumber = 0;
    FileHandle handle = -1;
    int recordLength = 0;
    bool atEnd = false;
};

// The open-file table and the services it works through.
struct HelpFiles {
    explicit HelpFiles(FileServices& fileServices) : services(fileServices) {}
    FileServices& services;
    std::vector<OpenFile> openFiles;
};

// The smallest file number from 1 that no open file holds.
int freeFileNumber(const HelpFiles& files);

// Opens name for access by record number under fileNumber, or raises; a
// file that is standard output throws OutputIsHelpFile instead.
void openHelpFile(HelpFiles& files, const std::string& name, std::int16_t fileNumber,
                  int recordLength);

// Reads record recordNumber (from 1) into buffer with one positioned read;
// a short read zero-fills the rest and sets the file's end flag.
void loadHelpRecord(HelpFiles& files, std::int16_t fileNumber, std::int32_t recordNumber,
                    std::span<std::uint8_t> buffer);

// The end flag of the last read; no system call.
bool helpFileAtEnd(const HelpFiles& files, std::int16_t fileNumber);

// A copy of a record's 80 bytes as a text, held without allocating: a long
// page makes one per record.
class RecordText {
  public:
    explicit RecordText(const HelpRecord& record);
    operator std::string_view() const { return {bytes_.data(), bytes_.size()}; }
    operator std::string() const { return {bytes_.data(), bytes_.size()}; }

  private:
    std::array<char, RECORD_LENGTH> bytes_;
};

// All 80 bytes, unchanged.
RecordText recordText(const HelpRecord& record);

void closeAllFiles(HelpFiles& files);

}  // namespace tomepeek
