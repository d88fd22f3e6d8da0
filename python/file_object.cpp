// Pieces of a Python binary file object, read and written with the interpreter's lock held for each call.
#include "python/file_object.h"

#include <cstring>
#include <string>
#include <utility>

namespace py = pybind11;

namespace corvalen::python {

// readinto fills the buffer in place; an object with read alone hands
// bytes, which are copied.
FileObject::FileObject(py::object object)
    : object_(std::move(object)), readInto_(py::getattr(object_, "readinto", py::object())) {}

// The object, its method and a kept exception hold references, which only the lock may drop.
FileObject::~FileObject() {
    py::gil_scoped_acquire locked;
    failure_.reset();
    readInto_ = py::object();
    object_ = py::object();
}

void FileObject::keepFailure() {
    try {
        throw;
    } catch (py::error_already_set& error) {
        failure_.emplace(std::move(error));
    } catch (const py::builtin_exception& error) {
        error.set_error();  // this module's own, as the class it names (ValueError, TypeError)
        failure_.emplace();
    } catch (const std::exception& error) {
        // pybind11's own exceptions (a failed cast) become Python's.
        PyErr_SetString(PyExc_TypeError, error.what());
        failure_.emplace();
    }
}

namespace {

// The object's own name where it has one (an open file's path), or its repr.
std::string nameOf(const py::object& object) {
    const py::object name = py::getattr(object, "name", py::none());
    return py::isinstance<py::str>(name) ? name.cast<std::string>() : py::repr(object).cast<std::string>();
}

}  // namespace

// The count that readinto returns is the only word on how many bytes it
// placed: one beyond the view it was given would have the reader take
// bytes from past the buffer, so it fails the read instead. The view is
// released once read, so that an object that kept it cannot write into the
// buffer later.
ByteReader::Result FileObject::readSome(char* into, std::size_t capacity) {
    py::gil_scoped_acquire locked;
    if (failure_) return {0, true};
    try {
        if (readInto_) {
            const py::memoryview view = py::memoryview::from_memory(into, static_cast<py::ssize_t>(capacity));
            const py::object got = readInto_(view);
            view.attr("release")();
            if (got.is_none()) throw py::type_error("the file object would block: give it a blocking file");
            const auto count = got.cast<long long>();
            if (count < 0 || static_cast<unsigned long long>(count) > capacity) {
                throw py::value_error(nameOf(object_) + ": readinto says it placed " + std::to_string(count) +
                                      " bytes in a buffer of " + std::to_string(capacity) +
                                      ": its data cannot be trusted, and it is not read");
            }
            return {static_cast<std::size_t>(count), false};
        }
        const py::object got = object_.attr("read")(capacity);
        const char* bytes = nullptr;
        Py_ssize_t count = 0;
        if (PyBytes_Check(got.ptr())) {
            bytes = PyBytes_AS_STRING(got.ptr());
            count = PyBytes_GET_SIZE(got.ptr());
        } else if (PyByteArray_Check(got.ptr())) {
            bytes = PyByteArray_AS_STRING(got.ptr());
            count = PyByteArray_GET_SIZE(got.ptr());
        } else {
            throw py::type_error("the file object's read gives " + std::string(py::str(got.get_type().attr("__name__"))) +
                                 ", not bytes: open the file in binary mode ('rb')");
        }
        const auto size = static_cast<std::size_t>(count);
        if (size > capacity) {
            throw py::value_error(nameOf(object_) + ": read gave " + std::to_string(size) +
                                  " bytes when it was asked for " + std::to_string(capacity) +
                                  ": its data cannot be trusted, and it is not read");
        }
        std::memcpy(into, bytes, size);
        return {size, false};
    } catch (const std::exception&) {
        keepFailure();
    }
    return {0, true};
}

bool FileObject::writeAll(const char* data, std::size_t size) {
    py::gil_scoped_acquire locked;
    if (failure_) return false;
    try {
        // A raw file may take fewer bytes than it is given.
        while (size > 0) {
            const py::object put = object_.attr("write")(py::memoryview::from_memory(data, static_cast<py::ssize_t>(size)));
            const std::size_t written = put.is_none() ? 0 : put.cast<std::size_t>();
            if (written == 0 || written > size) throw py::type_error("the file object took no bytes: give it a blocking binary file");
            data += written;
            size -= written;
        }
        return true;
    } catch (const std::exception&) {
        keepFailure();
    }
    return false;
}

void FileObject::raiseIfFailed() {
    if (!failure_) return;
    py::error_already_set failure = std::move(*failure_);
    failure_.reset();
    throw failure;
}

}  // namespace corvalen::python
