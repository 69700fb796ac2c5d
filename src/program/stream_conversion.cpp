#include "program/stream_conversion.h"

#include <limits>
#include <new>

#include "program/program_files.h"
#include "program/substitute_settings.h"

namespace halvetor {

namespace {

host::text_output& stream_of(text::output& output) {
    return *static_cast<host::text_output*>(output.owner);
}

// The run's output is the stream's buffer: when it is full, the stream
// writes it out (behind, where it can) and the run goes on in the room.
void write_out(text::output& output) {
    host::text_output& stream = stream_of(output);
    stream.pos = output.pos;
    host::flush_behind(stream);
    output.pos = stream.pos;
    output.limit = stream.limit;
}

// The program's run, in static storage as its streams' buffers are: a run
// at a time (a test may make several, one after the other), and no
// allocation on the way to the first byte.
alignas(conversion_run) unsigned char run_storage[sizeof(conversion_run)];

void run_with(const conversion& settings, const word_table* words, long characters_before,
              host::text_input& input, host::text_output& output) {
    // The program tells no count of substitutes.
    conversion_run* const run = new (run_storage)
        conversion_run(program_setup(settings), words, characters_before, false);
    convert_streams(*run, input, output);
    run->~conversion_run();
}

}  // namespace

conversion_setup program_setup(const conversion& settings) {
    conversion_setup setup{&settings, &translation_table, {}};
    setup.substitute[0] = default_missing_char_codes[settings.target][0];
    setup.substitute[1] = default_missing_char_codes[settings.target][1];
    return setup;
}

void convert_streams(conversion_run& run, host::text_input& input, host::text_output& output) {
    text::output out;
    out.make_room = write_out;
    out.owner = &output;
    for (;;) {
        // A read that waits may write the output first.
        if (input.pos == input.end && !host::refill(input)) break;
        out.pos = output.pos;
        out.limit = output.limit;
        run.convert(input.pos, static_cast<std::size_t>(input.end - input.pos), false, out, nullptr);
        output.pos = out.pos;
        if (run.ended()) {
            host::end_input(input);
            return;
        }
        input.pos = input.end;
    }
    out.pos = output.pos;
    out.limit = output.limit;
    run.convert(nullptr, 0, true, out, nullptr);
    output.pos = out.pos;
}

void convert_stream(host::text_input& input, host::text_output& output, const conversion& settings) {
    run_with(settings, nullptr, characters_before_table(), input, output);
}

void convert_stream_with_words(host::text_input& input, host::text_output& output,
                               const conversion& settings, const word_table& words) {
    run_with(settings, &words, characters_before_table(), input, output);
}

void convert_byte_by_byte(host::text_input& input, host::text_output& output,
                          const conversion& settings) {
    run_with(settings, nullptr, std::numeric_limits<long>::max(), input, output);
}

code_pair output_pair(const conversion& settings, code_value lead, code_value trail) {
    bool substituted;
    return output_pair(program_setup(settings), lead, trail, substituted);
}

}  // namespace halvetor
