// SPDX-License-Identifier: MIT
// Record reads of arbitrary files at arbitrary record numbers, some of them
// failing in the file services.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "console/run_time_error.h"
#include "fuzz_input.h"
#include "helpfile/help_file.h"
#include "support/fake_file_services.h"

namespace {

using tomepeek::FileFailure;
using tomepeek::HelpFiles;
using tomepeek::RunTimeError;
using tomepeek::fuzz::check;
using tomepeek::fuzz::FuzzInput;
using tomepeek::test_support::FakeFileServices;
namespace error = tomepeek::error;

constexpr std::int16_t FILE_NUMBER = 1;
constexpr std::int32_t LAST_READABLE_RECORD = 53'687'092;
constexpr std::size_t FAILURES = static_cast<std::size_t>(FileFailure::other) + 1;

// Record numbers near the places where something changes: the start, the
// file's end, the last one the 32-bit position can reach, the type's ends.
std::int32_t recordNumber(FuzzInput& in, std::int32_t recordsInFile) {
    const auto offset = static_cast<std::int8_t>(in.byte());
    switch (in.byte() % 5) {
        case 0:
            return offset;
        case 1:
            return recordsInFile + offset;
        case 2:
            return LAST_READABLE_RECORD + offset;
        case 3:
            return offset < 0 ? std::numeric_limits<std::int32_t>::min() - (offset + 1)
                              : std::numeric_limits<std::int32_t>::max() - offset;
        default:
            return in.integer<std::int32_t>();
    }
}

// The errors a failed read may raise: the hardware ones and the two of an
// ordinary failure.
const std::set<int> READ_ERRORS{error::DISK_NOT_READY,    error::DISK_MEDIA_ERROR,
                                error::PERMISSION_DENIED, error::DEVICE_UNAVAILABLE,
                                error::DEVICE_IO_ERROR,   error::PATH_FILE_ACCESS_ERROR};

void readOnce(FakeFileServices& fake, HelpFiles& files, const std::string& contents,
              FuzzInput& in) {
    const auto records = static_cast<std::int32_t>((contents.size() + 79) / 80);
    const std::int32_t record = recordNumber(in, records);
    const std::size_t length = in.byte() % 88;  // now and then longer than a record
    const std::uint64_t position = record > 0 ? static_cast<std::uint64_t>(record - 1) * 80 : 0;
    const bool beyondPositions = position > std::numeric_limits<std::uint32_t>::max();
    const bool reachesSystem = record > 0 && length <= 80 && !beyondPositions;
    // A quarter of the reads that reach the system fail, for any reason.
    const std::size_t code = in.byte() % (FAILURES * 4);
    const bool injected = reachesSystem && code > 0 && code < FAILURES;
    if (injected)
        fake.fail(FakeFileServices::Call::readAt, static_cast<FileFailure>(code)).times(1);

    std::vector<std::uint8_t> buffer(length, 0xA5);
    const bool wasAtEnd = tomepeek::helpFileAtEnd(files, FILE_NUMBER);
    const int readsBefore = fake.count(FakeFileServices::Call::readAt);
    try {
        tomepeek::loadHelpRecord(files, FILE_NUMBER, record, buffer);
    } catch (const RunTimeError& raised) {
        const int number = raised.number();
        // In the order of the checks: the number, the buffer, the position.
        if (record <= 0) {
            check(number == error::BAD_RECORD_NUMBER,
                  "a record number below 1 raised another error");
        } else if (length > 80) {
            check(number == error::BAD_RECORD_LENGTH, "a long buffer raised another error");
        } else if (beyondPositions) {
            check(number == error::BAD_RECORD_NUMBER,
                  "a position past 32 bits raised another error");
        } else {
            check(injected && READ_ERRORS.contains(number), "an unexpected error from a read");
        }
        check(tomepeek::helpFileAtEnd(files, FILE_NUMBER) == wasAtEnd,
              "a failed read changed the end flag");
        return;
    }
    check(reachesSystem && !injected, "a read that should have failed succeeded");

    const std::size_t available =
        position >= contents.size() ? 0 : std::min(length, contents.size() - position);
    const std::string got(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(available));
    check(got == contents.substr(available ? position : 0, available),
          "the buffer differs from the file's bytes");
    check(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(available), buffer.end(),
                      [](std::uint8_t b) { return b == 0; }),
          "the tail past the file's end is not zero");
    check(tomepeek::helpFileAtEnd(files, FILE_NUMBER) == (available < length),
          "the end flag does not tell a short read");
    check(fake.count(FakeFileServices::Call::readAt) == readsBefore + 1, "not one read per record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::size_t reads = in.byte() % 16;
    // Eight bytes per read come first, so the rest of the input is the file.
    constexpr std::size_t BYTES_PER_READ = 8;
    const std::string script = in.text(reads * BYTES_PER_READ);
    const std::string contents = in.rest();

    FakeFileServices fake;
    fake.addFile("/HELP.HLP", contents);
    HelpFiles files(fake);
    tomepeek::openHelpFile(files, "HELP.HLP", FILE_NUMBER, tomepeek::RECORD_LENGTH);
    check(!tomepeek::helpFileAtEnd(files, FILE_NUMBER), "a fresh file is at its end");

    const auto* scriptBytes = reinterpret_cast<const std::uint8_t*>(script.data());
    for (std::size_t i = 0; i < reads; ++i) {
        const std::size_t at = std::min(i * BYTES_PER_READ, script.size());
        FuzzInput readScript(scriptBytes + at, std::min(BYTES_PER_READ, script.size() - at));
        readOnce(fake, files, contents, readScript);
    }

    tomepeek::closeAllFiles(files);
    check(fake.openHandles() == 0, "a handle stayed open");
    check(fake.contents("/HELP.HLP") == contents, "reading changed the file");
    return 0;
}
