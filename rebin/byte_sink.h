// A buffered byte sink for the console and the output file.
//
// The report writes up to 199,999 records to both; one large buffer per sink
// keeps that to a few system calls. The sink owns neither the ByteWriter
// that takes the bytes nor its buffer (byte_stream.h). A sink remembers its
// first failed write: the output file must never report success after losing
// data, while the console's failures are simply not acted on. After a
// failure it stops writing, so a full disk is not asked again for every
// record. A sink can echo what it passes on to a second writer, whose
// failures are not its own: the report's records go to the file and, the same
// bytes, to the console, with no second copy of each record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "rebin/byte_stream.h"

namespace corvalen {

class ByteSink : private BufferedOver<ByteWriter> {
public:
    // Made as ByteSink(writer, storage, capacity): see BufferedOver.
    using BufferedOver::BufferedOver;

    void write(std::string_view bytes) {
        if (bytes.size() <= capacity_ - used_) {
            std::memcpy(storage_ + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        writeSlow(bytes);
    }
    // Room for `size` bytes at the end of the buffer, for text formatted in
    // place, or null when the whole buffer is smaller than that; commit()
    // then keeps the first `used` of them. Text written in place is never
    // copied on its way to the writer.
    char* reserve(std::size_t size) {
        if (size > capacity_ - used_) {
            if (size > capacity_) return nullptr;
            flush();
        }
        return storage_ + used_;
    }
    void commit(std::size_t used) { used_ += used; }

    // From now on everything handed to the writer is then handed to `echo`
    // too, also after the writer has failed.
    void echoTo(ByteWriter& echo) { echo_ = &echo; }

    // Hands everything buffered to the writer; false if anything was ever lost.
    bool flush();

    // How many bytes have been handed to the writer so far, written or lost:
    // where the next flushed byte stands in what the writer was given.
    std::uint64_t handedOn() const { return handedOn_; }

private:
    void writeSlow(std::string_view bytes);
    void pass(const char* data, std::size_t size);

    ByteWriter* echo_ = nullptr;
    std::size_t used_ = 0;
    bool failed_ = false;
    std::uint64_t handedOn_ = 0;
};

}  // namespace corvalen
