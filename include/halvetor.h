/* halvetor: conversion between GB 2312 (EUC-CN), Big5, JIS X 0208 in EUC
 * (JIS EUC) and IBM 555, as a library.
 *
 * A converter converts one pair of codings. It is made by halvetor_open
 * (its tables read from a directory) or halvetor_open_tables (their bytes
 * given from memory), takes its settings, then converts an input given in
 * pieces of any size: halvetor_convert for each piece, halvetor_finish at
 * the end. The bytes written are those the halvetor program writes for the
 * same input and settings, however the input is cut into pieces: the
 * program's DOS text is kept on purpose, so a carriage return is dropped, a
 * byte 0x1A ends the input, and a line feed is written as a carriage return
 * and a line feed.
 *
 * Every function that can fail returns 0 or a negative error number, which
 * halvetor_error_text names; halvetor_error_detail tells the particulars of
 * a converter's last error. Each function's comment below is its full
 * reference, its errors in the line "Errors:"; the manual page halvetor(3)
 * says the same at more length. The library writes to no stream, reads no
 * environment variable, never ends the process: a failed allocation is the
 * error HALVETOR_ERROR_NO_MEMORY. (The web page's WebAssembly module alone
 * is built without exceptions: there a failed allocation stops the module
 * with a trap, and its caller starts a new instance of it.) Converters are
 * independent of each other: two threads may each use their own at the
 * same time; one converter is used by one thread at a time.
 *
 * The header compiles as C99 and as C++.
 */
#ifndef HALVETOR_H
#define HALVETOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, as halvetor_version gives it, and its parts as
 * numbers, for a test at compile time: HALVETOR_VERSION_NUMBER is
 * MAJOR * 10000 + MINOR * 100 + PATCH (1100 for 0.11), so that
 * `#if HALVETOR_VERSION_NUMBER >= 1200` asks for 0.12 or later. The build
 * takes the project's version from these lines. */
#define HALVETOR_VERSION "0.11"
#define HALVETOR_VERSION_MAJOR 0
#define HALVETOR_VERSION_MINOR 11
#define HALVETOR_VERSION_PATCH 0
#define HALVETOR_VERSION_NUMBER                                          \
    (HALVETOR_VERSION_MAJOR * 10000 + HALVETOR_VERSION_MINOR * 100 + \
     HALVETOR_VERSION_PATCH)

#if defined(_WIN32) && defined(HALVETOR_BUILDING_DLL)
#define HALVETOR_API __declspec(dllexport)
#elif defined(_WIN32) && defined(HALVETOR_DLL)
#define HALVETOR_API __declspec(dllimport)
#elif defined(__GNUC__)
#define HALVETOR_API __attribute__((visibility("default")))
#else
#define HALVETOR_API
#endif

/* A result that matters: the compiler warns where a call ignores it. */
#if defined(__cplusplus) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(nodiscard)
#define HALVETOR_NODISCARD [[nodiscard]]
#endif
#endif
#if !defined(HALVETOR_NODISCARD) && defined(__GNUC__)
#define HALVETOR_NODISCARD __attribute__((warn_unused_result))
#endif
#if !defined(HALVETOR_NODISCARD)
#define HALVETOR_NODISCARD
#endif

/* The error numbers. */
#define HALVETOR_OK 0
/* No conversion between the two coding words. */
#define HALVETOR_ERROR_UNKNOWN_PAIR (-1)
/* A translation file or word file that cannot be read or breaks its
 * format, words turned on without word bytes, or a converter whose open
 * failed so; the detail names the file (and the line). */
#define HALVETOR_ERROR_FILE (-2)
/* The output would not fit: nothing was taken, and the converter is as it
 * was. */
#define HALVETOR_ERROR_OUTPUT_TOO_SMALL (-3)
/* An allocation failed. */
#define HALVETOR_ERROR_NO_MEMORY (-4)
/* A piece of input given after halvetor_finish (halvetor_reset first). */
#define HALVETOR_ERROR_INPUT_AFTER_END (-5)
/* A substitute that is neither a known name nor two bytes. */
#define HALVETOR_ERROR_SUBSTITUTE (-6)
/* A setting made after the first halvetor_convert. */
#define HALVETOR_ERROR_TOO_LATE (-7)
/* A null pointer where one is needed, or a words switch other than 0
 * and 1. */
#define HALVETOR_ERROR_ARGUMENT (-8)

typedef struct halvetor_converter halvetor_converter;

/* Makes a converter from the coding `from` to the coding `to`, each one of
 * the program's coding words "-gb", "-big", "-jis" and "-ibm", with the
 * pair's translation file read from `directory` (NULL: the installed one;
 * on Windows the folder of the DLL). The word file, where the pair has one,
 * is read from the same directory once halvetor_set_words turns the words
 * on. A translation file is never an error of its format: one that stops
 * short reads as the program reads it, the byte where it ends as 0xFF and
 * every record after that one as 00 00. On success *converter is the new
 * converter. A failed open hands back
 * a converter for HALVETOR_ERROR_FILE alone, and NULL for every other
 * error: that converter tells the file in halvetor_error_detail and is to
 * be closed; it converts nothing, every other call with it but
 * halvetor_status gives HALVETOR_ERROR_FILE again.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null pointer but `directory`),
 * HALVETOR_ERROR_UNKNOWN_PAIR, HALVETOR_ERROR_FILE, HALVETOR_ERROR_NO_MEMORY. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_open(halvetor_converter **converter,
                                                  const char *from, const char *to,
                                                  const char *directory);

/* The same with the files' bytes from memory: the translation file's
 * `table_size` bytes at `table`, and the word file's `words_size` bytes at
 * `words`. The bytes are read by the rules of the files, and are not
 * needed after the call. `table` may be NULL with size 0, for any pair: an
 * empty table, as an empty file reads (the pairs between Big5 and IBM 555
 * read no table). `words` may be NULL with size 0: then halvetor_set_words
 * cannot turn the words on for a pair that takes words. Word bytes that
 * break the word file's format fail here; a failed open hands back what
 * halvetor_open does.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null converter or coding word, a null
 * `table` or `words` with a size), HALVETOR_ERROR_UNKNOWN_PAIR,
 * HALVETOR_ERROR_FILE, HALVETOR_ERROR_NO_MEMORY. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_open_tables(halvetor_converter **converter,
                                                         const char *from, const char *to,
                                                         const unsigned char *table,
                                                         size_t table_size,
                                                         const unsigned char *words,
                                                         size_t words_size);

/* The files the pair from the coding `from` to the coding `to` reads: its
 * translation file's name in *table_file and its word file's in
 * *word_file, as halvetor_open looks for them in its directory and as
 * halvetor_open_tables takes their bytes; NULL for a pair that reads none
 * (between Big5 and IBM 555). Either pointer may be NULL. Where the two
 * words name no pair, both are set to NULL. Since 0.12.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null coding word),
 * HALVETOR_ERROR_UNKNOWN_PAIR. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_pair_files(const char *from, const char *to,
                                                        const char **table_file,
                                                        const char **word_file);

/* The substitute written for a character that has no equivalent in the
 * target coding: "fat_equal" (the default), "black_box", "square_box", or
 * any two bytes, as the program's substitute variables take them. Only
 * before the first halvetor_convert (and again after halvetor_reset); a
 * refused value leaves the substitute as it was.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null pointer), HALVETOR_ERROR_FILE (a
 * failed open), HALVETOR_ERROR_TOO_LATE, HALVETOR_ERROR_SUBSTITUTE. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_set_substitute(halvetor_converter *converter,
                                                            const char *value);

/* Conversion by words on (1) or off (0, the default), as the program's
 * HALVWORDS "on" and "off"; any other `on` is HALVETOR_ERROR_ARGUMENT.
 * Turning them on reads the pair's word file, once, for a converter of
 * halvetor_open. The pairs between Big5 and IBM 555 take no words: for
 * them it changes nothing. Only before the first halvetor_convert (and
 * again after halvetor_reset).
 * Errors: HALVETOR_ERROR_ARGUMENT (a null converter, an `on` other than 0
 * and 1), HALVETOR_ERROR_FILE (the word file, no word bytes given, a
 * failed open), HALVETOR_ERROR_TOO_LATE, HALVETOR_ERROR_NO_MEMORY. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_set_words(halvetor_converter *converter, int on);

/* Converts one piece of input into `output`, which has room for
 * `output_capacity` bytes; *output_size is set to the bytes written. What a
 * later piece may still change (a lead byte whose trail has not come, a
 * word not yet decided) is kept in the converter; what a call writes does
 * not depend on its room. All or nothing: where the output would not fit,
 * no input is taken, the converter stays as it was, *output_size is 0 and
 * HALVETOR_ERROR_OUTPUT_TOO_SMALL is returned (the piece is converted once,
 * into `output`: its first `output_capacity` bytes may have been written
 * over, and no byte after them). A byte 0x1A ends the input: it and every
 * byte after it, in this piece and in later ones, are taken and ignored.
 * `input` may be NULL only with `input_size` 0, `output` only with
 * `output_capacity` 0.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null converter or `output_size`, a
 * null `input` or `output` with a size), HALVETOR_ERROR_FILE (a failed
 * open), HALVETOR_ERROR_INPUT_AFTER_END, HALVETOR_ERROR_OUTPUT_TOO_SMALL,
 * HALVETOR_ERROR_NO_MEMORY. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_convert(halvetor_converter *converter,
                                                     const unsigned char *input,
                                                     size_t input_size, unsigned char *output,
                                                     size_t output_capacity,
                                                     size_t *output_size);

/* Ends the input: writes what the converter still holds (a lead byte cut
 * off by the end as the substitute), all or nothing as halvetor_convert
 * does. It never needs more than halvetor_output_bound(converter, 0)
 * bytes. Called again, it writes nothing and succeeds; after it,
 * halvetor_convert gives HALVETOR_ERROR_INPUT_AFTER_END until
 * halvetor_reset.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null converter or `output_size`, a
 * null `output` with a size), HALVETOR_ERROR_FILE (a failed open),
 * HALVETOR_ERROR_OUTPUT_TOO_SMALL, HALVETOR_ERROR_NO_MEMORY. */
HALVETOR_NODISCARD HALVETOR_API int halvetor_finish(halvetor_converter *converter,
                                                    unsigned char *output,
                                                    size_t output_capacity,
                                                    size_t *output_size);

/* Makes the converter ready for a new input, as a new converter with the
 * same tables and settings: what it held is dropped, its counts start
 * again, and the settings may be made again.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null converter), HALVETOR_ERROR_FILE
 * (a failed open). */
HALVETOR_NODISCARD HALVETOR_API int halvetor_reset(halvetor_converter *converter);

/* The number of substitutes written so far, and the offset (from 0, over
 * all pieces) of the byte 0x1A that ended the input, or all ones while
 * none did. Either pointer may be NULL.
 * Errors: HALVETOR_ERROR_ARGUMENT (a null converter). */
HALVETOR_NODISCARD HALVETOR_API int halvetor_status(const halvetor_converter *converter,
                                                    unsigned long long *substitutes,
                                                    unsigned long long *ended_at);

/* An output size that always suffices for a halvetor_convert call of
 * `input_size` bytes, what the converter holds included: it grows with
 * what the converter holds, so ask it before each call. 0 for a null
 * converter. */
HALVETOR_API size_t halvetor_output_bound(const halvetor_converter *converter, size_t input_size);

/* The name of an error number, in words; never NULL, also for a number
 * that is no error of the library. */
HALVETOR_API const char *halvetor_error_text(int error);

/* The particulars of the converter's last error, or "" where there are
 * none (and for a null converter); valid until the next call with that
 * converter. They are, for HALVETOR_ERROR_FILE:
 *   Couldn't open translation file: "PATH"
 *   Couldn't open word file "PATH"
 *   Word file "PATH", line NUMBER: REASON
 *   No word file was given for NAME
 * (the program's messages; PATH is the file's name for bytes from memory,
 * REASON one of "single-byte character in a word", "words of different
 * lengths", "code outside the grid", "word given twice", "word too long"
 * and "word too short"), and for HALVETOR_ERROR_SUBSTITUTE the value in
 * quotes. */
HALVETOR_API const char *halvetor_error_detail(const halvetor_converter *converter);

/* Frees the converter and everything it holds; NULL is allowed. */
HALVETOR_API void halvetor_close(halvetor_converter *converter);

/* The library's version, as HALVETOR_VERSION. */
HALVETOR_API const char *halvetor_version(void);

#ifdef __cplusplus
}
#endif

#endif /* HALVETOR_H */
