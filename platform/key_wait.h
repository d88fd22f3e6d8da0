// Tells which bytes from a terminal, and which events from a Windows console, make one key press for the key wait.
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
//
// A Windows console sends no bytes but one event per key press and release,
// so there the question is a different one: which event is a key press. That
// decision is the second half of this file; it is inline, so that a program
// that does not use it carries none of it. So is the last one: whether a run
// that fails waits for a key, which only Windows has reason to ask.
#pragma once

#include <cstdint>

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

// One key event of a Windows console, as the console reports it.
struct ConsoleKeyEvent {
    bool keyDown;               // false for a release
    std::uint16_t virtualKey;   // the system's virtual-key code, 0 when the event names no key
    char16_t character;         // the UTF-16 character the key typed, 0 when it typed none
};

// Whether the event is a key press that ends the wait. A release never is,
// and the key-up of the Enter that ended the last answer is one. A modifier
// or lock key pressed alone is not: it is held down to make another key, or
// changes a state, and a person who touches it has not yet chosen a key.
// The codes are the system's own, named here so that this file needs no
// system header.
constexpr bool endsKeyWait(const ConsoleKeyEvent& event) {
    constexpr std::uint16_t kShift = 0x10, kControl = 0x11, kAlt = 0x12, kCapsLock = 0x14;
    constexpr std::uint16_t kLeftWindows = 0x5B, kRightWindows = 0x5C;
    constexpr std::uint16_t kNumLock = 0x90, kScrollLock = 0x91;
    constexpr std::uint16_t kLeftShift = 0xA0, kRightAlt = 0xA5;  // left and right Shift, Ctrl, Alt
    if (!event.keyDown) return false;
    switch (event.virtualKey) {
        case kShift: case kControl: case kAlt: case kCapsLock:
        case kLeftWindows: case kRightWindows: case kNumLock: case kScrollLock:
            return false;
        default:
            break;
    }
    if (event.virtualKey >= kLeftShift && event.virtualKey <= kRightAlt) return false;
    // Text pasted or composed arrives as characters without a key; an event
    // with neither names nothing that was pressed.
    return event.virtualKey != 0 || event.character != 0;
}

// What the wait returns for a key that types no character (an arrow, a
// function key): above every byte, so it is never taken for a character.
constexpr int codeOfKeyWithoutCharacter(std::uint16_t virtualKey) { return 256 + virtualKey; }

// Whether a failed run waits for a key after its message, given how many
// processes share the program's console, as Windows counts them. With the
// program alone, the console is its own window, opened for it by a
// double-click or from Explorer, and closed with it: the message would flash
// and vanish unread. With others attached (a Command Prompt, PowerShell, a
// script's interpreter) the window outlives the program, and a failure must
// end at once, as scripts expect. With none, there is no console to wait on.
constexpr bool failureWaitsForKey(unsigned long consoleProcesses) { return consoleProcesses == 1; }

}  // namespace corvalen
