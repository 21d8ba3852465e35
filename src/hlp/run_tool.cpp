// SPDX-License-Identifier: MIT
#include "hlp/run_tool.h"

#include <array>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>

#include "console/run_time_error.h"
#include "helpfile/help_file.h"
#include "hlp/help_file_to_text.h"
#include "hlp/output_file.h"
#include "hlp/picture.h"
#include "hlp/text_to_help_file.h"
#include "hlp/tool_command_line.h"
#include "hlp/tool_files.h"
#include "hlp/viewer_screens.h"
#include "hlp/web_page.h"
#include "project_version.h"

namespace tomepeek::hlp {

namespace {

// Parses the command line, runs one function for the command and turns the outcome into an exit
// status. The converting commands open the input first, because its identity is needed to refuse
// an output that is the same file, and call commit() only once everything is written. An exception
// or early return before that leaves an existing regular output file as it was. Messages go to
// standard error, since standard output may be carrying the result.
constexpr int SUCCESS = 0;
constexpr int FAILURE = 1;
constexpr int USAGE_FAILURE = 2;
constexpr std::size_t READ_CHUNK = 1 << 16;

void say(const std::string& line) {
    std::fputs(line.c_str(), stderr);
}

// A refusal is said of the place in the text, as compilers say theirs.
int make(const ToolRequest& request) {
    InputFile input(request.input, false);
    OutputFile output(request.output, input.identity());
    // Each finished record goes straight to the output, so some may already be written when a
    // later line is refused.
    TextToHelpFile maker([&output](std::span<const std::uint8_t> record) { output.write(record); });
    std::array<std::uint8_t, READ_CHUNK> chunk{};
    try {
        while (const std::size_t count = input.read(chunk))
            maker.feed(std::span(chunk).first(count));
        // Needed even after the last byte: a last line without a line feed, and a short last
        // record, are only handed over here.
        maker.finish();
    } catch (const Refusal& refusal) {
        say(shownName(request.input, false) + ":" + std::to_string(refusal.line) + ":" +
            std::to_string(refusal.column) + ": " + refusal.what() + "\n");
        // Returning without commit() discards the records written so far, where they went to a
        // scratch file.
        return FAILURE;
    }
    output.commit();
    return SUCCESS;
}

// Records as they come, also from a pipe that hands them over in pieces.
int text(const ToolRequest& request) {
    InputFile input(request.input, false);
    OutputFile output(request.output, input.identity());
    std::array<std::uint8_t, RECORD_LENGTH> record{};
    for (;;) {
        std::size_t filled = 0;
        // One read may return less than a record without being the end: 50 bytes and then 30 make
        // one record of 80. Only a count of 0 ends the input.
        while (filled < record.size()) {
            const std::size_t count = input.read(std::span(record).subspan(filled));
            if (count == 0) break;
            filled += count;
        }
        // An input that is an exact multiple of the record length ends here, with no short-end
        // mark; an empty one gives an empty text.
        if (filled == 0) break;
        output.write(recordAsText(std::span(record).first(filled)));
        // A partly filled record means the input has ended, so no further read is made.
        if (filled < record.size()) break;
    }
    output.commit();
    return SUCCESS;
}

// The viewer's screens; a read that fails is said of the file.
void forEachScreen(InputFile& input, Real pageLength,
                   const std::function<AfterScreen(const Screen&)>& visit) {
    try {
        forEachViewerScreen(input.release(), pageLength, visit);
    } catch (const RunTimeError& error) {
        throw FileError(input.name(), error.what());
    }
}

int picture(const ToolRequest& request) {
    InputFile input(request.input, true);
    OutputFile output(request.output, input.identity());
    std::optional<Screen> wanted;
    long shown = 0;
    forEachScreen(input, request.pageLength, [&](const Screen& screen) {
        // For page 3, the first two screens only raise the count and the third is copied and stops
        // the viewer. If the pages run out first, wanted stays empty and shown holds how many
        // there were, for the message below.
        if (++shown < request.page) return AfterScreen::nextPage;
        wanted = screen;
        return AfterScreen::stop;
    });
    if (!wanted) {
        say("tomepeek-hlp: " + request.input + ": the viewer shows " + std::to_string(shown) +
            (shown == 1 ? " page" : " pages") + " of it at page length " + request.pageLengthWord +
            ", so there is no page " + std::to_string(request.page) + "\n");
        return FAILURE;
    }
    output.write(screenPicture(*wanted));
    output.commit();
    return SUCCESS;
}

int html(const ToolRequest& request) {
    // Pages without records never reach the end of the file.
    if (request.pageLength < 1) {
        throw UsageError("--page-length " + request.pageLengthWord +
                         ": below 1 a page shows no records, and the pages would never end");
    }
    InputFile input(request.input, true);
    OutputFile output(request.output, input.identity());
    output.write(webPageStart(request.input));
    int index = 0;
    forEachScreen(input, request.pageLength, [&](const Screen& screen) {
        // The index is raised before use, so screens are numbered from 1.
        output.write(webPageScreen(screen, ++index));
        return AfterScreen::nextPage;
    });
    output.write(webPageEnd());
    output.commit();
    return SUCCESS;
}

int run(const ToolRequest& request) {
    switch (request.command) {
        case Command::make:
            return make(request);
        case Command::text:
            return text(request);
        case Command::picture:
            return picture(request);
        case Command::html:
            return html(request);
        case Command::help:
            std::fputs(toolUsage().c_str(), stdout);
            return SUCCESS;
        case Command::version:
            std::fputs(("tomepeek-hlp " + std::string(PROJECT_VERSION) + "\n").c_str(), stdout);
            return SUCCESS;
    }
    return FAILURE;
}

}  // namespace

int runTool(const std::vector<std::string>& words) {
    // Must come before any file is opened: POSIX hands out the lowest free descriptor, so with
    // standard error closed an output file could become descriptor 2 and receive the messages.
    secureStandardDescriptors();
    // The first handler that matches wins, so std::runtime_error stands last; higher up it would
    // also take any of the other types that derive from it. ReaderGone is silent on purpose:
    // nobody is left to read the output. All handlers but the first fall through to the failing
    // status at the end.
    try {
        return run(parseToolCommandLine(words));
    } catch (const UsageError& error) {
        say("tomepeek-hlp: " + std::string(error.what()) + "\n" + toolUsage());
        // A status of its own lets a script tell a wrong command line from a conversion that
        // failed.
        return USAGE_FAILURE;
    } catch (const FileError& error) {
        say("tomepeek-hlp: " + std::string(error.what()) + "\n");
    } catch (const ReaderGone&) {
    } catch (const RunTimeError& error) {
        say("tomepeek-hlp: " + std::string(error.what()) + "\n");
    } catch (const std::bad_alloc&) {
        say("tomepeek-hlp: out of memory\n");
    } catch (const std::runtime_error& error) {
        say("tomepeek-hlp: " + std::string(error.what()) + "\n");
    }
    return FAILURE;
}

}  // namespace tomepeek::hlp
