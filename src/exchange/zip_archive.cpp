#include "exchange/zip_archive.h"

#include <zip.h>

#include <memory>

namespace vorna::exchange {
namespace {

std::string describe(zip_error_t* error) { return zip_error_strerror(error); }

struct SourceDeleter {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;

struct ArchiveDiscarder {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

// Reads the whole content of a source (the finished archive) into a string.
std::string drain(zip_source_t* src) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
    throw ArchiveError("the finished archive has no size: " + describe(zip_source_error(src)));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  if (zip_source_open(src) < 0)
    throw ArchiveError("the finished archive cannot be read: " + describe(zip_source_error(src)));
  zip_int64_t got = out.empty() ? 0 : zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
    throw ArchiveError("the finished archive was read short");
  return out;
}

}  // namespace

std::string build_zip(const std::vector<ArchiveMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError("no memory for the archive: " + what);
  }
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!archive) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError("the archive cannot be started: " + what);
  }
  zip_error_fini(&error);
  // The archive frees the buffer source when it is closed or discarded; keep
  // it alive so the finished bytes can be read from it afterwards.
  zip_source_keep(buffer.get());

  for (const ArchiveMember& m : members) {
    // The member's bytes stay owned by `members` until zip_close has read them.
    zip_source_t* data = zip_source_buffer(archive.get(), m.bytes.data(), m.bytes.size(), 0);
    if (!data) throw ArchiveError(m.name + ": " + zip_strerror(archive.get()));
    zip_int64_t index = zip_file_add(archive.get(), m.name.c_str(), data, ZIP_FL_ENC_CP437);
    if (index < 0) {
      zip_source_free(data);
      throw ArchiveError(m.name + ": " + zip_strerror(archive.get()));
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
      throw ArchiveError(m.name + ": " + zip_strerror(archive.get()));
  }
  if (zip_close(archive.get()) < 0) throw ArchiveError(zip_strerror(archive.get()));
  archive.release();  // closed: nothing left to discard
  return drain(buffer.get());
}

std::vector<ArchiveMember> read_zip(std::string_view bytes) {
  // libzip takes an empty file for an empty new archive; as input it is none.
  if (bytes.empty()) throw ArchiveError("not a ZIP archive: no bytes");
  zip_error_t error;
  zip_error_init(&error);
  SourcePtr buffer(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!buffer) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError(what);
  }
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError("not a readable ZIP archive: " + what);
  }
  zip_error_fini(&error);
  zip_source_keep(buffer.get());

  std::vector<ArchiveMember> out;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) < 0)
      throw ArchiveError(zip_strerror(archive.get()));
    ArchiveMember m;
    m.name = st.name;
    m.compression = st.comp_method;
    m.bytes.resize(static_cast<std::size_t>(st.size));
    zip_file_t* f = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!f) throw ArchiveError(m.name + ": " + zip_strerror(archive.get()));
    zip_int64_t got = m.bytes.empty() ? 0 : zip_fread(f, m.bytes.data(), m.bytes.size());
    zip_fclose(f);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
      throw ArchiveError(m.name + ": member read short or damaged");
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace vorna::exchange
