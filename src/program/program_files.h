// The files the program keeps in its own directory, as the program reads
// them: the translation table that its conversions look codes up in, and
// the word files. A file that cannot be had ends the run with its message.
#pragma once

#include "conversion/words/word_table.h"
#include "host/program/files.h"
#include "mapping/translation_table.h"

namespace halvetor {

// The program's table: entry n holds record n of the loaded translation file.
extern code_table translation_table;

// Loads TRANSLATIONSFILESDIR + name (a file name without directory) into
// translation_table; ends the process with a message when the file cannot be
// had.
void read_translation_table(const char* name);

// Whether the file is the translation file `name` in the program's
// directory, as it stands there now.
bool is_translation_file(const char* name, const host::file_identity& file);

// Whether the file is the one read_translation_table loaded last.
bool is_loaded_translation_file(const host::file_identity& file);

// Reads TRANSLATIONSFILESDIR + name into the table. A file that cannot be
// opened or read, or a line that breaks the format, ends the process with
// its message.
void read_word_file(const char* name, const word_file_form& form, word_table& table);

}  // namespace halvetor
