// The C interface over the conversion core (include/halvetor.h). A
// converter owns everything one conversion reads and builds: its
// translation table, its words, its substitute and its run. Every entry
// point catches the core's only exception, a failed allocation, and gives
// its error number instead; nothing here writes to a stream or ends the
// process.
#include "halvetor.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <exception>
#include <new>
#include <string>

#include "conversion/conversion_run.h"
#include "conversion/converters.h"
#include "conversion/words/word_table.h"
#include "host/allocation.h"
#include "host/file_bytes.h"
#include "host/text_bytes.h"
#include "mapping/translation_table.h"
#include "substitutes/missing_chars.h"

// The core's names are in its namespace; the interface's own stand outside
// it, as the header declares them.
using namespace halvetor;

namespace {

// Runs `body`, giving what on_failure() gives where an allocation fails
// (std::bad_alloc, or the length_error of a size past what a container
// takes). Without exceptions (the page's module) a failed allocation stops
// the module instead (host::out_of_memory).
template <typename body_type, typename failure_type>
int catching_memory(body_type body, failure_type on_failure) {
#if defined(__cpp_exceptions)
    try {
        return body();
    } catch (const std::exception&) {
        return on_failure();
    }
#else
    static_cast<void>(on_failure);
    return body();
#endif
}

using text_string = std::basic_string<char, std::char_traits<char>, host::allocator<char>>;

constexpr unsigned long long no_mark = ~0ULL;
using host::line_feed;

// Where a converter stands between two calls. Every entry point that
// depends on it asks answer_in() first, and the calls that move it say so
// beside the line that does:
//   open, reset                  -> settings_open
//   a failed open, on a file     -> broken (for good: only the detail,
//                                   the status, the bound and the close)
//   a convert that succeeds      -> converting
//   a finish that succeeds       -> ended
enum class stage : unsigned char { settings_open, converting, ended, broken };

// The entry points whose answer depends on the stage.
enum class entry : unsigned char { setting, convert, finish, reset };

// The answer that lets the call go on.
constexpr int go_on = 1;

// Each entry point's answer in each stage: go_on, or what it returns at
// once (a finish after the end has nothing more to write).
constexpr int answers[4][4] = {
    //                setting                   convert                          finish        reset
    /* open */       {go_on,                    go_on,                           go_on,        go_on},
    /* converting */ {HALVETOR_ERROR_TOO_LATE,  go_on,                           go_on,        go_on},
    /* ended */      {HALVETOR_ERROR_TOO_LATE,  HALVETOR_ERROR_INPUT_AFTER_END,  HALVETOR_OK,  go_on},
    /* broken */     {HALVETOR_ERROR_FILE,      HALVETOR_ERROR_FILE,             HALVETOR_ERROR_FILE,
                      HALVETOR_ERROR_FILE},
};

int answer_in(stage now, entry call) {
    return answers[static_cast<int>(now)][static_cast<int>(call)];
}

// Where the pair's word file comes from when the words are turned on.
enum class word_source : unsigned char {
    directory,  // read from the converter's directory, once
    none,       // opened from memory without one: the words cannot go on
    read,       // read already (or given from memory)
};

}  // namespace

struct halvetor_converter {
    const converter_row* row = nullptr;
    code_table table{};
    text_string directory;  // where the word file is read from; empty for bytes from memory
    word_table words;
    word_source words_from = word_source::directory;
    bool words_on = false;  // the setting
    conversion_setup setup{};
    conversion_run* run = nullptr;
    // A converter whose open failed on a file is broken: it is kept for the
    // detail and converts nothing, rather than convert through a table it
    // has not got.
    stage now = stage::settings_open;
    unsigned long long offset = 0;  // input bytes given so far
    unsigned long long substitutes = 0;
    unsigned long long ended_at = no_mark;
    text_string detail;

    ~halvetor_converter() { drop_run(); }

    void drop_run() {
        if (run == nullptr) return;
        run->~conversion_run();
        host::release(run);
        run = nullptr;
    }
};

namespace {

// Sets the converter's detail, where there is memory for it, and gives the
// error back.
int fail(halvetor_converter* converter, int error, const char* first = "",
         const char* second = "", const char* third = "") {
    if (converter == nullptr) return error;
    return catching_memory(
        [&] {
            converter->detail.assign(first);
            converter->detail.append(second);
            converter->detail.append(third);
            return error;
        },
        [&] {
            converter->detail.clear();
            return error;
        });
}

// Runs an entry point's body; a failed allocation becomes its error number.
template <typename body>
int guarded(halvetor_converter* converter, body run) {
    if (converter != nullptr) converter->detail.clear();
    return catching_memory(run, [&] { return fail(converter, HALVETOR_ERROR_NO_MEMORY); });
}

const word_file_form& form_of(const halvetor_converter& converter) {
    return converter.row->words.form;
}

// Parses a word file's bytes into the converter's words.
int take_words(halvetor_converter& converter, const unsigned char* bytes, std::size_t size,
               const char* path) {
    word_file_error error{0, nullptr};
    if (!read_word_file_bytes(bytes, size, form_of(converter), converter.words, error)) {
        // to_chars, not snprintf: printf would bring the C library's standard
        // error into the web page's module, which has none.
        char line[24];
        *std::to_chars(line, line + sizeof line - 1, error.line).ptr = '\0';
        text_string where("Word file \"", host::allocator<char>());
        where.append(path);
        where.append("\", line ");
        where.append(line);
        where.append(": ");
        return fail(&converter, HALVETOR_ERROR_FILE, where.c_str(), error.reason);
    }
    converter.words_from = word_source::read;
    return HALVETOR_OK;
}

text_string path_in(const text_string& directory, const char* name) {
    text_string path = directory;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    path.append(name);
    return path;
}

// Reads the pair's word file from the converter's directory.
int read_words(halvetor_converter& converter) {
    const text_string path = path_in(converter.directory, converter.row->words.file);
    host::byte_vector bytes;
    if (!host::read_file_bytes_in(converter.directory.c_str(), converter.row->words.file,
                                  path.c_str(), bytes)) {
        return fail(&converter, HALVETOR_ERROR_FILE, "Couldn't open word file \"", path.c_str(),
                    "\"");
    }
    return take_words(converter, bytes.data(), bytes.size(), path.c_str());
}

// A new converter for the pair, or an error; *made is set either way
// (nullptr where nothing was made).
int make_converter(halvetor_converter** made, const char* from, const char* to) {
    *made = nullptr;
    if (from == nullptr || to == nullptr) return HALVETOR_ERROR_ARGUMENT;
    const converter_row* row = find_converter_row(from, to);
    if (row == nullptr) return HALVETOR_ERROR_UNKNOWN_PAIR;
    // The memory goes back if the converter cannot be made (its words take
    // memory of their own).
    struct taken_memory {
        void* memory;
        ~taken_memory() { host::release(memory); }
    } taken{host::allocate(sizeof(halvetor_converter))};
    halvetor_converter* converter = new (taken.memory) halvetor_converter;
    taken.memory = nullptr;
    converter->row = row;
    converter->setup.settings = &row->settings;
    converter->setup.table = &converter->table;
    resolve_missing_char(default_missing_char_name, row->settings.target,
                         converter->setup.substitute);
    *made = converter;
    return HALVETOR_OK;
}

// The output of one call: the caller's room, written in place, and a spare
// buffer of the call's own that takes over once the room runs low, so
// that the run always finds the room it asks for and converts the same
// whatever the room (a run short of room goes a character at a time, and
// would hold what a roomy one decides). Each time the spare fills, and at
// the end, its bytes go on in the caller's room where they fit; where they
// do not, the call is refused and the rest is only counted.
struct piece_output {
    text::output stream;
    unsigned char* const room;
    const std::size_t capacity;
    std::size_t placed = 0;  // bytes of the room written
    bool too_small = false;
    unsigned char spare[4096];

    piece_output(unsigned char* output, std::size_t output_capacity)
        : room(output), capacity(output_capacity) {
        stream.pos = room;
        stream.limit = room + capacity;
        stream.owner = this;
        stream.make_room = [](text::output& output_stream) {
            static_cast<piece_output*>(output_stream.owner)->move_to_spare();
        };
    }

    bool in_room() const { return stream.limit != spare + sizeof spare; }

    // The room's bytes so far, or the spare's moved behind them, then the
    // spare empty for more.
    void move_to_spare() {
        if (in_room()) {
            placed = static_cast<std::size_t>(stream.pos - room);
        } else {
            const std::size_t size = static_cast<std::size_t>(stream.pos - spare);
            if (!too_small && size <= capacity - placed) {
                if (size != 0) std::memcpy(room + placed, spare, size);
                placed += size;
            } else {
                too_small = true;
            }
        }
        stream.pos = spare;
        stream.limit = spare + sizeof spare;
    }

    // Whether the whole output went into the room; *size is its length.
    bool fits(std::size_t* size) {
        move_to_spare();
        *size = placed;
        return !too_small && !stream.overflowed;
    }
};

// Converts a piece (or, with `last`, ends the input) once, into the
// caller's room; where the output does not fit, the run goes back to where
// the call found it, so that the call takes nothing.
int convert_piece(halvetor_converter& converter, const unsigned char* input, std::size_t size,
                  bool last, unsigned char* output, std::size_t capacity,
                  std::size_t* output_size) {
    if (converter.run == nullptr) {
        const word_table* words =
            converter.words_on && converter.row->words.file != nullptr ? &converter.words : nullptr;
        void* memory = host::allocate(sizeof(conversion_run));
        converter.run = new (memory) conversion_run(converter.setup, words, characters_before_table(), true);
    }
    conversion_run& run = *converter.run;
    // All the run has converted and holds, copied whole: the take-back is
    // only right if nothing of it is left out. It is taken back where the
    // output does not fit, and where an allocation fails on the way.
    struct take_back {
        conversion_run& run;
        const conversion_run::progress before;
        bool kept = false;
        ~take_back() {
            if (!kept) run.go_back_to(before);
        }
    } call{run, run.where()};
    piece_output piece(output, capacity);
    std::size_t mark = std::numeric_limits<std::size_t>::max();
    run.convert(input, size, last, piece.stream, &mark);
    std::size_t written = 0;
    if (!piece.fits(&written)) return fail(&converter, HALVETOR_ERROR_OUTPUT_TOO_SMALL);
    call.kept = true;
    // Only a call that succeeds starts the conversion (and closes the
    // settings): a refused one leaves the converter as it was.
    converter.now = last ? stage::ended : stage::converting;
    *output_size = written;
    converter.substitutes += piece.stream.substitutes;
    if (mark != std::numeric_limits<std::size_t>::max()) converter.ended_at = converter.offset + mark;
    converter.offset += size;
    return HALVETOR_OK;
}

// The answer of a call the stage stops: a broken converter keeps the
// detail of its open; any other answer is the call's own.
int refuse(halvetor_converter* converter, int answer) {
    if (answer == HALVETOR_ERROR_FILE || answer == HALVETOR_OK) {
        if (answer == HALVETOR_OK) converter->detail.clear();
        return answer;
    }
    return fail(converter, answer);
}

bool bytes_given(const unsigned char* bytes, std::size_t size) { return bytes != nullptr || size == 0; }

// Marks a converter whose open failed on a file (its detail says which).
int after_open(halvetor_converter* converter, int result) {
    if (result == HALVETOR_ERROR_FILE) converter->now = stage::broken;
    return result;
}

}  // namespace

extern "C" {

int halvetor_open_tables(halvetor_converter** converter, const char* from, const char* to,
                         const unsigned char* table, std::size_t table_size,
                         const unsigned char* words, std::size_t words_size) {
    if (converter == nullptr) return HALVETOR_ERROR_ARGUMENT;
    *converter = nullptr;
    if (!bytes_given(table, table_size) || !bytes_given(words, words_size)) {
        return HALVETOR_ERROR_ARGUMENT;
    }
    const int result_of_making = catching_memory([&] { return make_converter(converter, from, to); },
                                                 [] { return HALVETOR_ERROR_NO_MEMORY; });
    if (result_of_making != HALVETOR_OK) return result_of_making;
    halvetor_converter* made = *converter;
    made->words_from = word_source::none;
    // No bytes read as an empty file does.
    static constexpr unsigned char no_bytes[1] = {0};
    read_translation_records(made->table, table != nullptr ? table : no_bytes, table_size);
    if (words == nullptr || made->row->words.file == nullptr) return HALVETOR_OK;
    const int result = after_open(made, guarded(made, [&] {
        return take_words(*made, words, words_size, made->row->words.file);
    }));
    if (result == HALVETOR_ERROR_NO_MEMORY) {
        halvetor_close(made);
        *converter = nullptr;
    }
    return result;
}

int halvetor_open(halvetor_converter** converter, const char* from, const char* to,
                  const char* directory) {
    if (converter == nullptr) return HALVETOR_ERROR_ARGUMENT;
    *converter = nullptr;
    const int result_of_making = catching_memory([&] { return make_converter(converter, from, to); },
                                                 [] { return HALVETOR_ERROR_NO_MEMORY; });
    if (result_of_making != HALVETOR_OK) return result_of_making;
    halvetor_converter* made = *converter;
    const int result = guarded(made, [&] {
        made->directory.assign(directory != nullptr ? directory : host::installed_tables_directory());
        const char* name = made->row->translation_file;
        if (name == nullptr) return HALVETOR_OK;
        const text_string path = path_in(made->directory, name);
        host::byte_vector bytes;
        if (!host::read_file_bytes_in(made->directory.c_str(), name, path.c_str(), bytes)) {
            return fail(made, HALVETOR_ERROR_FILE, "Couldn't open translation file: \"",
                        path.c_str(), "\"");
        }
        read_translation_records(made->table, bytes.data(), bytes.size());
        return HALVETOR_OK;
    });
    after_open(made, result);
    if (result == HALVETOR_ERROR_NO_MEMORY) {
        halvetor_close(made);
        *converter = nullptr;
    }
    return result;
}

int halvetor_pair_files(const char* from, const char* to, const char** table_file,
                        const char** word_file) {
    if (table_file != nullptr) *table_file = nullptr;
    if (word_file != nullptr) *word_file = nullptr;
    if (from == nullptr || to == nullptr) return HALVETOR_ERROR_ARGUMENT;
    const converter_row* row = find_converter_row(from, to);
    if (row == nullptr) return HALVETOR_ERROR_UNKNOWN_PAIR;
    if (table_file != nullptr) *table_file = row->translation_file;
    if (word_file != nullptr) *word_file = row->words.file;
    return HALVETOR_OK;
}

int halvetor_set_substitute(halvetor_converter* converter, const char* value) {
    if (converter == nullptr || value == nullptr) return fail(converter, HALVETOR_ERROR_ARGUMENT);
    const int answer = answer_in(converter->now, entry::setting);
    if (answer != go_on) return refuse(converter, answer);
    unsigned char codes[2];
    if (!resolve_missing_char(value, converter->row->settings.target, codes)) {
        return fail(converter, HALVETOR_ERROR_SUBSTITUTE, "\"", value, "\"");
    }
    converter->drop_run();
    converter->setup.substitute[0] = codes[0];
    converter->setup.substitute[1] = codes[1];
    converter->detail.clear();
    return HALVETOR_OK;
}

int halvetor_set_words(halvetor_converter* converter, int on) {
    if (converter == nullptr || (on != 0 && on != 1)) return fail(converter, HALVETOR_ERROR_ARGUMENT);
    const int answer = answer_in(converter->now, entry::setting);
    if (answer != go_on) return refuse(converter, answer);
    return guarded(converter, [&] {
        if (on == 1 && converter->row->words.file != nullptr &&
            converter->words_from != word_source::read) {
            if (converter->words_from == word_source::none) {
                return fail(converter, HALVETOR_ERROR_FILE, "No word file was given for ",
                            converter->row->words.file);
            }
            const int read = read_words(*converter);
            if (read != HALVETOR_OK) return read;
        }
        converter->drop_run();
        converter->words_on = on == 1;
        return HALVETOR_OK;
    });
}

int halvetor_convert(halvetor_converter* converter, const unsigned char* input,
                     std::size_t input_size, unsigned char* output, std::size_t output_capacity,
                     std::size_t* output_size) {
    if (output_size != nullptr) *output_size = 0;
    if (converter == nullptr || output_size == nullptr || !bytes_given(input, input_size) ||
        !bytes_given(output, output_capacity)) {
        return fail(converter, HALVETOR_ERROR_ARGUMENT);
    }
    const int answer = answer_in(converter->now, entry::convert);
    if (answer != go_on) return refuse(converter, answer);
    return guarded(converter, [&] {
        return convert_piece(*converter, input, input_size, false, output, output_capacity,
                             output_size);
    });
}

int halvetor_finish(halvetor_converter* converter, unsigned char* output,
                    std::size_t output_capacity, std::size_t* output_size) {
    if (output_size != nullptr) *output_size = 0;
    if (converter == nullptr || output_size == nullptr || !bytes_given(output, output_capacity)) {
        return fail(converter, HALVETOR_ERROR_ARGUMENT);
    }
    const int answer = answer_in(converter->now, entry::finish);
    if (answer != go_on) return refuse(converter, answer);
    return guarded(converter, [&] {
        return convert_piece(*converter, nullptr, 0, true, output, output_capacity, output_size);
    });
}

int halvetor_reset(halvetor_converter* converter) {
    if (converter == nullptr) return HALVETOR_ERROR_ARGUMENT;
    const int answer = answer_in(converter->now, entry::reset);
    if (answer != go_on) return refuse(converter, answer);
    if (converter->run != nullptr) converter->run->restart();
    converter->now = stage::settings_open;
    converter->offset = 0;
    converter->substitutes = 0;
    converter->ended_at = no_mark;
    converter->detail.clear();
    return HALVETOR_OK;
}

int halvetor_status(const halvetor_converter* converter, unsigned long long* substitutes,
                    unsigned long long* ended_at) {
    if (converter == nullptr) return HALVETOR_ERROR_ARGUMENT;
    if (substitutes != nullptr) *substitutes = converter->substitutes;
    if (ended_at != nullptr) *ended_at = converter->ended_at;
    return HALVETOR_OK;
}

std::size_t halvetor_output_bound(const halvetor_converter* converter, std::size_t input_size) {
    if (converter == nullptr) return 0;
    // Every byte the call may convert, given now or held by the run from an
    // earlier piece (a character a piece cut, a run of characters whose
    // words are not decided), times the most a byte of a character can
    // expand to: two (a line feed; a pair whose table bytes hold one; a
    // lead byte cut off, as the substitute), or the substitute where it
    // holds line feeds (a lone single shift, one byte, is written as it).
    // Beside them, a margin of a few bytes.
    const unsigned char* substitute = converter->setup.substitute;
    const std::size_t substitute_size = 2 + (substitute[0] == line_feed) + (substitute[1] == line_feed);
    const std::size_t per_byte = substitute_size > 2 ? substitute_size : 2;
    const std::size_t held = converter->run != nullptr ? converter->run->held_input_bytes() : 0;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    constexpr std::size_t slack = 16;
    const std::size_t most_bytes = (most - slack) / per_byte;
    if (held > most_bytes || input_size > most_bytes - held) return most;
    return per_byte * (input_size + held) + slack;
}

const char* halvetor_error_text(int error) {
    switch (error) {
    case HALVETOR_OK: return "no error";
    case HALVETOR_ERROR_UNKNOWN_PAIR: return "unknown pair of codings";
    case HALVETOR_ERROR_FILE: return "a translation file or word file cannot be read or breaks its format";
    case HALVETOR_ERROR_OUTPUT_TOO_SMALL: return "output too small";
    case HALVETOR_ERROR_NO_MEMORY: return "no memory";
    case HALVETOR_ERROR_INPUT_AFTER_END: return "input after the end";
    case HALVETOR_ERROR_SUBSTITUTE: return "wrong substitute value";
    case HALVETOR_ERROR_TOO_LATE: return "a setting after the first convert";
    case HALVETOR_ERROR_ARGUMENT: return "a null pointer or a value out of range";
    default: return "unknown error number";
    }
}

const char* halvetor_error_detail(const halvetor_converter* converter) {
    return converter == nullptr ? "" : converter->detail.c_str();
}

void halvetor_close(halvetor_converter* converter) {
    if (converter == nullptr) return;
    converter->~halvetor_converter();
    host::release(converter);
}

const char* halvetor_version(void) { return HALVETOR_VERSION; }


}  // extern "C"
