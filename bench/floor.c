// SPDX-License-Identifier: MIT
/* The floors of the benchmark: the least a program can do in the same
 * terminal. "line" writes one line and sleeps until input comes; "page"
 * answers each key with one prepared page of 24 lines in one write and
 * leaves on Esc; "reads FILE COUNT" makes the reads a page of COUNT
 * records costs (one positioned read of 80 bytes each, nothing read ahead
 * or kept), then writes one byte to say it is done, and ends. */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int reads(const char* name, long count) {
    int file = open(name, O_RDONLY);
    if (file < 0) return 1;
    char record[80];
    for (long n = 0; n < count; ++n) {
        if (pread(file, record, sizeof record, (off_t)n * (off_t)sizeof record) < 0) return 1;
    }
    close(file);
    return write(1, "*", 1) == 1 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc > 3 && strcmp(argv[1], "reads") == 0) return reads(argv[2], atol(argv[3]));
    if (argc > 1 && strcmp(argv[1], "page") == 0) {
        static char page[24 * 82];
        size_t length = 0;
        for (int row = 0; row < 24; ++row) {
            length += (size_t)snprintf(page + length, sizeof page - length,
                                       "RECORD %07d The quick brown fox jumps over the lazy dog; pack my box of jugs.%s",
                                       row + 1, row < 23 ? "\r\n" : "");
        }
        struct termios modes;
        tcgetattr(0, &modes);
        struct termios raw = modes;
        cfmakeraw(&raw);
        tcsetattr(0, TCSANOW, &raw);
        if (write(1, page, length) < 0) return 1;
        char key[64];
        for (;;) {
            ssize_t got = read(0, key, sizeof key);
            if (got <= 0 || key[0] == 27) break;
            if (write(1, page, length) < 0) break;
        }
        tcsetattr(0, TCSANOW, &modes);
        return 0;
    }
    static const char line[] = "floor\r\n";
    if (write(1, line, sizeof line - 1) < 0) return 1;
    struct pollfd in = {0, POLLIN, 0};
    poll(&in, 1, -1);
    return 0;
}
