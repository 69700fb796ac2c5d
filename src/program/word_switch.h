// The choice between the translation tables alone and conversion by words,
// made once at start-up from the environment variable HALVWORDS.
#pragma once

namespace halvetor {

// True once setup_word_switch has found HALVWORDS "on".
extern bool convert_by_words;

// Reads HALVWORDS: unset, empty or "off" leaves the tables alone, "on"
// turns the words on; any other value ends the process with a message.
// Called once, after the substitutes and before the arguments.
void setup_word_switch();

// The choice a value makes: 1 on, 0 off, -1 for a value that is neither.
int word_switch_value(const char* value);

}  // namespace halvetor
