/*
 * Keeps a table of open files, each slot with its own position, and turns a handle into its slot
 * through find() before any work on it. open() and create() place a file in a slot through keep(),
 * while seek(), read() and write() work from the slot's position and move it. close() and the
 * destructor both end in settle(). An empty file pointer marks a slot as free, which makes a
 * closed handle invalid and lets keep() give its number out again.
 */
#include "table/raw_files.h"

#include <algorithm>
#include <cstring>

namespace vorna::table {

RawFiles::Handle* RawFiles::find(int handle) {
  if (handle < 1 || static_cast<std::size_t>(handle) > handles_.size()) return nullptr;
  Handle& h = handles_[handle - 1];
  return h.file ? &h : nullptr;
}

int RawFiles::keep(std::unique_ptr<File> file) {
  // The lowest free slot goes first: with 1, 2 and 3 open and 2 closed, the next open returns 2. A
  // caller must therefore drop a handle once it is closed.
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i].file) {
      handles_[i] = {std::move(file), 0, false};
      return static_cast<int>(i + 1);
    }
  }
  handles_.push_back({std::move(file), 0, false});
  return static_cast<int>(handles_.size());
}

int RawFiles::open(const std::filesystem::path& path, RawMode mode) {
  try {
    return keep(env_.open(path, mode == RawMode::kReadOnly ? OpenMode::kReadOnly : OpenMode::kReadWrite));
  } catch (const IoError&) {
    return -1;
  }
}

int RawFiles::create(const std::filesystem::path& path) {
  try {
    return keep(env_.open(path, OpenMode::kCreate));
  } catch (const IoError&) {
    return -1;
  }
}

long long RawFiles::seek(int handle, long long offset, SeekFrom origin) {
  Handle* h = find(handle);
  if (!h) return -1;
  long long base = 0;
  try {
    if (origin == SeekFrom::kCurrent) base = static_cast<long long>(h->pos);
    else if (origin == SeekFrom::kEnd) base = static_cast<long long>(h->file->size());
  } catch (const IoError&) {
    return -1;
  }
  const long long to = base + offset;
  // A refused seek leaves the old position in place. A target past the end is accepted, and a read
  // there gives an empty text.
  if (to < 0) return -1;
  h->pos = static_cast<std::uint64_t>(to);
  return to;
}

std::string RawFiles::read(int handle, std::size_t n) {
  Handle* h = find(handle);
  if (!h || n == 0) return {};
  try {
    const std::uint64_t size = h->file->size();
    // Also keeps the unsigned subtraction below from wrapping around.
    if (h->pos >= size) return {};
    std::string out(static_cast<std::size_t>(std::min<std::uint64_t>(n, size - h->pos)), '\0');
    const std::size_t got = h->file->read_at(h->pos, out.data(), out.size());
    out.resize(got);
    // Moves by the bytes read, before the cut: 10 bytes with a zero at index 4 return 4 but
    // advance the position by 10.
    h->pos += got;
    const std::size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return out;
  } catch (const IoError&) {
    return {};
  }
}

bool RawFiles::write(int handle, std::string_view bytes) {
  Handle* h = find(handle);
  if (!h) return false;
  try {
    h->file->write_at(h->pos, bytes.data(), bytes.size());
  } catch (const IoError&) {
    return false;
  }
  h->pos += bytes.size();
  h->written = true;
  return true;
}

void RawFiles::settle(Handle& h) {
  if (h.written) {
    try {
      h.file->sync();
    } catch (const IoError&) {
      // Failures are results here; the bytes were handed to the system.
    }
  }
  // The slot itself stays in the vector, so the other handles keep their numbers.
  h.file.reset();
}

void RawFiles::close(int handle) {
  if (Handle* h = find(handle)) settle(*h);
}

RawFiles::~RawFiles() {
  for (Handle& h : handles_)
    if (h.file) settle(h);
}

}  // namespace vorna::table
