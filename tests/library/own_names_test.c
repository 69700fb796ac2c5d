/* A C program that defines names the library's engine uses inside itself
 * (converter_table, block_loop_builds, codes_for_named_characters), as a
 * program of its own may: it links with the static library, keeps its own
 * values and converts as the library does. Built twice, the second time
 * with -fcommon, where a tentative definition would otherwise merge with a
 * library's datum of the same name and read its bytes. */
#include <stdio.h>
#include <string.h>

#include "halvetor.h"

int converter_table[4] = {1, 2, 3, 4};
int block_loop_builds;
int codes_for_named_characters;

int main(int argc, char **argv) {
    halvetor_converter *converter = NULL;
    unsigned char output[16];
    size_t written = 0;
    /* GB 2312 B0A1, one character with a Big5 equivalent. */
    static const unsigned char input[] = {0xB0, 0xA1};
    int status;
    if (argc != 2) {
        fprintf(stderr, "usage: own_names_test DATA_DIRECTORY\n");
        return 2;
    }
    block_loop_builds = 7;
    codes_for_named_characters = 9;
    status = halvetor_open(&converter, "-gb", "-big", argv[1]);
    if (status == HALVETOR_OK) {
        status = halvetor_convert(converter, input, sizeof input, output, sizeof output, &written);
    }
    halvetor_close(converter);
    if (status != HALVETOR_OK || written != 2) {
        fprintf(stderr, "own_names_test: the conversion failed: %s\n", halvetor_error_text(status));
        return 1;
    }
    if (converter_table[0] != 1 || converter_table[3] != 4 || block_loop_builds != 7 ||
        codes_for_named_characters != 9) {
        fprintf(stderr, "own_names_test: the program's own names were written over\n");
        return 1;
    }
    return 0;
}
