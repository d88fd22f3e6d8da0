// The byte-by-byte decision of where one key's bytes end.
#include "platform/key_wait.h"

namespace corvalen {
namespace {

constexpr int kEscape = 0x1B;

int continuationBytes(int lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

// Parameter (0x30-0x3F) and intermediate (0x20-0x2F) bytes of a sequence.
bool isParameterByte(int byte) { return byte >= 0x20 && byte <= 0x3F; }

}  // namespace

bool KeyDecoder::afterCharacterLead(int byte) {
    continuationsLeft_ = continuationBytes(byte);
    state_ = continuationsLeft_ > 0 ? State::Continuation : State::Done;
    return state_ != State::Done;
}

bool KeyDecoder::start(int byte) {
    if (byte == kEscape) {
        state_ = State::Escape;
        return true;
    }
    return afterCharacterLead(byte);
}

bool KeyDecoder::take(int byte) {
    switch (state_) {
        case State::Escape:
        case State::DoubleEscape:
            if (byte == '[') {
                state_ = State::BracketFirst;
            } else if (byte == 'O') {
                state_ = State::Parameters;
            } else if (byte == kEscape && state_ == State::Escape) {
                state_ = State::DoubleEscape;
            } else {
                return afterCharacterLead(byte);  // Alt+key
            }
            return true;
        case State::BracketFirst:
            if (byte == '[') {
                state_ = State::LinuxFunction;
                return true;
            }
            state_ = isParameterByte(byte) ? State::Parameters : State::Done;
            return state_ != State::Done;
        case State::Parameters:
            state_ = isParameterByte(byte) ? State::Parameters : State::Done;
            return state_ != State::Done;
        case State::Continuation:
            // A byte that does not continue the character still belongs to
            // this key press: it has been read and is dropped with it.
            if ((byte & 0xC0) != 0x80 || --continuationsLeft_ == 0) state_ = State::Done;
            return state_ != State::Done;
        case State::LinuxFunction:
        case State::Done:
            state_ = State::Done;
            return false;
    }
    return false;
}

}  // namespace corvalen
