/*
 * Packs named byte strings into a ZIP held in memory and unpacks such archives again, with libzip
 * doing the format work. build_zip writes into a growing buffer source and drains it once the
 * archive is closed. Both readers open their input through open_for_reading: read_zip returns
 * whatever members it finds, while read_exchange_zip first holds the directory against a list of
 * expected names and limits, and unpacks only when all of it passes. Failures leave as
 * ArchiveError, and the smart pointers release libzip's handles on the way out.
 */
#include "exchange/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace vorna::exchange {
namespace {

// libzip's own texts are English; the faults a user can meet are said in
// Russian, and any other keeps libzip's words after its number.
std::string describe(zip_error_t* error) {
  // The three encryption codes share one message, since for the user they come to the same thing.
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return "это не архив ZIP";
    case ZIP_ER_INCONS: return "архив повреждён: его части не согласуются";
    case ZIP_ER_MEMORY: return "не хватает памяти";
    case ZIP_ER_CRC: return "не сходится контрольная сумма CRC";
    case ZIP_ER_EOF: return "архив обрывается раньше конца";
    case ZIP_ER_COMPNOTSUPP: return "метод сжатия не поддерживается";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "архив зашифрован";
    case ZIP_ER_ZLIB: return "сжатые данные повреждены";
    case ZIP_ER_READ: return "архив не читается";
    default: return "ошибка libzip " + std::to_string(zip_error_code_zip(error)) + " (" + zip_error_strerror(error) + ")";
  }
}

std::string describe(zip_t* archive) { return describe(zip_get_error(archive)); }

// Sources are reference counted: this drops one reference, and the source goes away with the last.
struct SourceDeleter {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;

// Discarding closes an archive without writing it, which is what an exception halfway through
// needs.
struct ArchiveDiscarder {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

// Reads the whole content of a source (the finished archive) into a string.
std::string drain(zip_source_t* src) {
  zip_stat_t st;
  zip_stat_init(&st);
  // The size field means something only when its valid bit is set, and the string below is
  // allocated from it.
  if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
    throw ArchiveError("у готового архива нет размера: " + describe(zip_source_error(src)));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  if (zip_source_open(src) < 0)
    throw ArchiveError("готовый архив не читается: " + describe(zip_source_error(src)));
  zip_int64_t got = out.empty() ? 0 : zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  // A short read counts as a failure, so a truncated archive is never returned.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
    throw ArchiveError("готовый архив прочитан не до конца");
  return out;
}

}  // namespace

// Members keep the order of the vector, and an empty vector adds none. A name that occurs twice
// makes zip_file_add fail, and so the whole build.
std::string build_zip(const std::vector<ArchiveMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) {
    // The text is taken before zip_error_fini, which frees what the error holds.
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError("не хватает памяти для архива: " + what);
  }
  // On success the archive takes over the reference that `buffer` holds; on failure `buffer` still
  // owns it and frees it.
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!archive) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError("не удаётся начать архив: " + what);
  }
  zip_error_fini(&error);
  // The archive frees the buffer source when it is closed or discarded; keep
  // it alive so the finished bytes can be read from it afterwards.
  zip_source_keep(buffer.get());

  for (const ArchiveMember& m : members) {
    // The member's bytes stay owned by `members` until zip_close has read them.
    zip_source_t* data = zip_source_buffer(archive.get(), m.bytes.data(), m.bytes.size(), 0);
    if (!data) throw ArchiveError(m.name + ": " + describe(archive.get()));
    // Once added, the source belongs to the archive; only when the add fails must it be freed
    // here.
    zip_int64_t index = zip_file_add(archive.get(), m.name.c_str(), data, ZIP_FL_ENC_CP437);
    if (index < 0) {
      zip_source_free(data);
      throw ArchiveError(m.name + ": " + describe(archive.get()));
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
      throw ArchiveError(m.name + ": " + describe(archive.get()));
  }
  // Compression and writing happen here, not in the loop. If closing fails the archive stays open,
  // and ArchivePtr discards it.
  if (zip_close(archive.get()) < 0) throw ArchiveError(describe(archive.get()));
  archive.release();  // closed: nothing left to discard
  return drain(buffer.get());
}

namespace {

// Opens the archive in `bytes` for reading, with libzip's consistency checks.
// `not_archive` starts the message of the ArchiveError thrown when it cannot.
ArchivePtr open_for_reading(std::string_view bytes, const std::string& not_archive) {
  // libzip takes an empty file for an empty new archive; as input it is none.
  if (bytes.empty()) throw ArchiveError(not_archive + ": файл пуст");
  zip_error_t error;
  zip_error_init(&error);
  // The final 0 means libzip neither copies nor frees the bytes: the caller must keep them alive
  // as long as the returned archive is open.
  SourcePtr buffer(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!buffer) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError(what);
  }
  // ZIP_CHECKCONS makes libzip compare the directory with the members' own headers and refuse an
  // archive where they disagree.
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    std::string what = describe(&error);
    zip_error_fini(&error);
    throw ArchiveError(not_archive + ": " + what);
  }
  zip_error_fini(&error);
  // The archive owns the source now; `buffer` must not free it a second time.
  buffer.release();
  return archive;
}

std::string upper_ascii(std::string s) {
  // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// Returns the members in archive order with their names as stored. It sets no limit on names or
// sizes; read_exchange_zip is the reader that does.
std::vector<ArchiveMember> read_zip(std::string_view bytes) {
  ArchivePtr archive = open_for_reading(bytes, "это не архив ZIP или он не читается");
  std::vector<ArchiveMember> out;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) < 0)
      throw ArchiveError(describe(archive.get()));
    ArchiveMember m;
    m.name = st.name;
    m.compression = st.comp_method;
    m.bytes.resize(static_cast<std::size_t>(st.size));
    zip_file_t* f = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!f) throw ArchiveError(m.name + ": " + describe(archive.get()));
    zip_int64_t got = m.bytes.empty() ? 0 : zip_fread(f, m.bytes.data(), m.bytes.size());
    zip_fclose(f);
    // A member shorter than its stated size would otherwise come back padded with the zero bytes
    // of resize.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
      throw ArchiveError(m.name + ": файл в архиве повреждён или прочитан не до конца");
    out.push_back(std::move(m));
  }
  return out;
}

// The archive must hold exactly the files in `names`, compared without regard to ASCII case. The
// result follows the archive's order, not that of `names`, and carries upper-case names, so
// callers should look members up by name. One bad member refuses the whole archive.
std::vector<ArchiveMember> read_exchange_zip(std::string_view bytes, const std::vector<std::string>& names,
                                             const ArchiveLimits& limits) {
  ArchivePtr archive = open_for_reading(bytes, "архив повреждён или это не архив ZIP");
  zip_t* z = archive.get();
  const zip_int64_t count = zip_get_num_entries(z, 0);
  std::vector<std::string> wanted;
  for (const std::string& n : names) wanted.push_back(upper_ascii(n));
  // Runs parallel to `wanted` and `names`: index k means the same file in all three.
  std::vector<bool> seen(wanted.size(), false);
  std::vector<zip_stat_t> stats;
  std::uint64_t total = 0;

  // Every member is judged by what the archive says of it before a byte is unpacked.
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(z, index, 0, &st) < 0) throw ArchiveError("архив повреждён: " + std::string(describe(z)));
    const std::string name = st.name ? st.name : "";
    const std::string quoted = "\"" + name + "\"";
    // Refuses two dots anywhere, so "A..B" fails as well as "../A".
    if (name.find("..") != std::string::npos) throw ArchiveError("имя с \"..\" в архиве: " + quoted);
    // Tested before the separator check, which would also catch "/A" but with a less exact
    // message; "C:A" holds no separator and is caught only here.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
      throw ArchiveError("абсолютное имя в архиве: " + quoted);
    // A folder's own entry ends in "/", so it is refused here too.
    if (name.find_first_of("/\\") != std::string::npos)
      throw ArchiveError("в архиве папка или файл в папке: " + quoted);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 shifted gives 0xA1FF, and
    // its type bits 0xA000 mean a symbolic link.
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
        ((attributes >> 16) & S_IFMT) == S_IFLNK)
      throw ArchiveError("ссылка в архиве: " + quoted);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      throw ArchiveError("зашифрованный файл в архиве: " + quoted);
    const auto at = std::find(wanted.begin(), wanted.end(), upper_ascii(name));
    if (at == wanted.end()) throw ArchiveError("лишний файл в архиве: " + quoted);
    // Names differing only in case land on the same slot, so "sentnew" beside "SENTNEW" is a
    // duplicate.
    if (seen[static_cast<std::size_t>(at - wanted.begin())]) throw ArchiveError("файл дважды в архиве: " + quoted);
    seen[static_cast<std::size_t>(at - wanted.begin())] = true;
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
      throw ArchiveError("размер файла не указан в архиве: " + quoted);
    total += st.size;
    // The single size is tested as well as the sum, because the sum can wrap: 10 plus 2^64 - 5
    // gives 5, which alone would pass.
    if (st.size > limits.total_size || total > limits.total_size)
      throw ArchiveError("в распакованном виде архив больше " + std::to_string(limits.total_size >> 20) + " МиБ");
    // Members up to ratio_floor are exempt, as short repetitive data may shrink a lot. The
    // division drops the remainder: with a limit of 100, 1009 bytes from 10 give 100 and pass,
    // 1010 give 101 and fail. A packed size of 0 counts as 1 to avoid dividing by zero.
    if (st.size > limits.ratio_floor && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > limits.max_ratio)
      throw ArchiveError("файл " + quoted + " сжат в " + std::to_string(st.size / std::max<zip_uint64_t>(st.comp_size, 1)) +
                         " раз, как в архиве-бомбе");
    // Each round either throws or adds one entry, so stats[i] describes member i in the second
    // pass. The name pointers inside belong to the archive and stay valid while it is open.
    stats.push_back(st);
  }
  // Extra and repeated names are already refused, so this leaves exactly one member for each name.
  for (std::size_t k = 0; k < wanted.size(); ++k)
    if (!seen[k]) throw ArchiveError("в архиве нет файла " + names[k]);

  std::vector<ArchiveMember> out;
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_stat_t& st = stats[static_cast<std::size_t>(i)];
    const std::string quoted = "\"" + std::string(st.name) + "\"";
    ArchiveMember m;
    m.name = upper_ascii(st.name);
    m.compression = st.comp_method;
    // The first pass has bounded this allocation, alone and in sum.
    m.bytes.resize(static_cast<std::size_t>(st.size));
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) throw ArchiveError("файл " + quoted + " не читается: " + describe(z));
    // One byte more than stated is asked for: data longer than the stated size shows itself.
    char extra = 0;
    const zip_int64_t got = m.bytes.empty() ? 0 : zip_fread(f, m.bytes.data(), m.bytes.size());
    // For a member stated as empty this is the only read, so hidden data still shows.
    const zip_int64_t more = got < 0 ? -1 : zip_fread(f, &extra, 1);
    // The error text belongs to `f` and must be copied before zip_fclose frees it.
    std::string fault = got < 0 || more < 0 ? zip_file_strerror(f) : std::string();
    zip_fclose(f);
    if (got < 0 || more < 0)
      throw ArchiveError("файл " + quoted + " повреждён в архиве: " + fault);
    // Fewer bytes than stated show in `got`, surplus ones in `more`; either way the directory and
    // the data disagree.
    if (static_cast<zip_uint64_t>(got) != st.size || more != 0)
      throw ArchiveError("размер файла " + quoted + " в архиве (" + std::to_string(st.size) +
                         " байт) не совпадает с его данными");
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace vorna::exchange
