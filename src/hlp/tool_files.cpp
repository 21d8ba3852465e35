// SPDX-License-Identifier: MIT
#include "hlp/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tomepeek::hlp {

namespace {

// Wraps POSIX descriptors for the tool and turns system failures into FileError messages that name
// the file. secureStandardDescriptors has to run before other files are opened; it sets this flag,
// which standardOutputClosedAtStart reports later. An InputFile closes only a descriptor it opened
// itself and still owns.
bool standardOutputWasClosed = false;

}  // namespace

std::string systemReason(int error) {
    return std::strerror(error);
}

std::optional<FileIdentity> identityOf(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

bool standardOutputClosedAtStart() {
    return standardOutputWasClosed;
}

std::string shownName(const std::string& name, bool output) {
    if (name != STANDARD_STREAM) return name;
    return output ? "<stdout>" : "<stdin>";
}

void secureStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        // EBADF alone means the descriptor is closed; an open one is left as it is.
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        if (descriptor == STDOUT_FILENO) standardOutputWasClosed = true;
        // open takes the lowest free number, so going upwards from 0 makes /dev/null land on the
        // very descriptor being filled.
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened != descriptor && opened >= 0) close(opened);
    }
}

InputFile::InputFile(const std::string& name, bool regularOnly) : name_(name) {
    if (name == STANDARD_STREAM) {
        descriptor_ = STDIN_FILENO;
    } else {
        // A FIFO must not hold the open up before it can be refused.
        const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0);
        descriptor_ = open(name.c_str(), flags);
        if (descriptor_ < 0) throw FileError(name, systemReason(errno));
        owned_ = true;
    }
    struct stat status {};
    if (fstat(descriptor_, &status) != 0)
        throw FileError(shownName(name, false), systemReason(errno));
    if (regularOnly && !S_ISREG(status.st_mode)) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        // Standard input is not owned and stays open.
        if (owned_) close(descriptor_);
        throw FileError(shownName(name, false), "not a regular file");
    }
    // Drops O_NONBLOCK again, now that the file is known to be regular. Standard input's flags are
    // left alone, as other processes may share them.
    if (regularOnly && owned_) fcntl(descriptor_, F_SETFL, O_RDONLY);
    identity_ = FileIdentity{status.st_dev, status.st_ino};
}

InputFile::~InputFile() {
    if (owned_) close(descriptor_);
}

std::size_t InputFile::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
        if (count >= 0) return static_cast<std::size_t>(count);
        // A signal that interrupts the read before any byte arrives is no failure; the loop reads
        // again.
        if (errno != EINTR) throw FileError(shownName(name_, false), systemReason(errno));
    }
}

int InputFile::release() {
    // The descriptor number stays in descriptor_, but closing it is now the receiver's duty.
    owned_ = false;
    return descriptor_;
}

}  // namespace tomepeek::hlp
