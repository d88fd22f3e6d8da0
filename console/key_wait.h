// Tells which bytes from a terminal belong to one key press, so that the key wait consumes a whole key.
//
// A terminal sends one key as one or several bytes: a letter is one byte, an
// arrow or a function key an escape sequence (ESC [ A, ESC [ 1 5 ~, ESC O P,
// ESC [ [ A on the Linux console), Alt+key an Escape before the key, and a
// character outside ASCII its UTF-8 bytes. If the wait took only the first
// byte, the rest (such as "[A") would reach the shell after the program ended.
// The decoder is fed the bytes one at a time and says after each whether
// more bytes of the same key may follow; the platform reads those with a
// short time limit, because a terminal writes a key's bytes at once, and a
// pause is the only thing that tells a lone Escape from the start of a
// sequence. Pure logic: no reading, no clock.
#pragma once

namespace corvalen {

class KeyDecoder {
public:
    // The first byte of a key; true when more bytes of it may follow.
    bool start(int byte);
    // The next byte of the same key; true when still more may follow.
    bool take(int byte);

private:
    enum class State {
        Done,
        Escape,          // after ESC
        DoubleEscape,    // after ESC ESC (Alt+Escape, Alt+arrow on some terminals)
        BracketFirst,    // after ESC [
        LinuxFunction,   // after ESC [ [: one more byte
        Parameters,      // parameter and intermediate bytes up to the final byte
        Continuation,    // UTF-8 continuation bytes
    };
    bool afterCharacterLead(int byte);

    State state_ = State::Done;
    int continuationsLeft_ = 0;
};

}  // namespace corvalen
