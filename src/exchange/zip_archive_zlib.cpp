// The ZIP container of zip_archive.h on zlib alone, for the Windows build
// (there is no libzip for it here). It knows just what the exchange needs:
// one archive in memory, members stored or deflated, no ZIP64, no
// encryption, no spanning. Every size, offset and checksum the archive states
// is checked against the bytes before it is believed.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <limits>

#include "exchange/zip_archive.h"

namespace vorna::exchange {
namespace {

// Little-endian like all fields here: the local signature 0x04034b50 lies in the archive as the
// bytes 50 4B 03 04.
constexpr std::uint32_t kLocalSignature = 0x04034b50, kCentralSignature = 0x02014b50, kEndSignature = 0x06054b50;
// Sizes of the fixed part of each record. The name, extra field and comment follow it, and the
// bounds checks add their lengths separately.
constexpr std::size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr int kStored = 0, kDeflated = 8;
constexpr unsigned kEncryptedFlag = 1;
// The file type is an octal Unix mode. It sits in the high 16 bits of the external attributes and
// means something only if the entry was made on Unix.
constexpr unsigned kUnixMadeBy = 3, kLinkType = 0120000, kFileTypeMask = 0170000;

// Writes the low 16 bits and drops the rest without notice, so build_zip checks sizes and counts
// before they get here.
void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// No bounds check: the caller must know that at + 1 lies inside `b`. The casts keep bytes from
// 0x80 up from turning negative; the bytes 34 12 give 0x1234.
unsigned get16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t get32(std::string_view b, std::size_t at) { return get16(b, at) | std::uint32_t{get16(b, at + 2)} << 16; }

// zlib takes the length as uInt, which may be narrower than size_t, so the data goes in pieces of
// at most 1 GiB with the running checksum carried over. Empty data gives 0.
std::uint32_t crc_of(std::string_view data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t at = 0;
  while (at < data.size()) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(data.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), n);
    at += n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string deflate_raw(const std::string& data, const std::string& name) {
  z_stream z{};
  // Negative window bits ask for a bare deflate stream without zlib's header and trailer, the form
  // a ZIP member holds. unpack() must pass the same sign.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ArchiveError(name + ": сжатие не запускается");
  // deflateBound gives room for the worst case, so one deflate call with Z_FINISH can end the
  // stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The state is freed before the result is judged, so the throw below leaks nothing.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw ArchiveError(name + ": сжатие не удалось");
  return out;
}

// The date and time of writing, in the fields' MS-DOS form.
std::pair<unsigned, unsigned> dos_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  // The date field counts years from 1980; an earlier clock would make the difference negative and
  // spoil the month and day bits too.
  const int year = std::max(tm.tm_year + 1900, 1980);
  // Hours start at bit 11, minutes at bit 5, and seconds are halved to fit five bits: 13:45:30
  // becomes 13 << 11 | 45 << 5 | 15 = 0x6DAF.
  return {static_cast<unsigned>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2),
          static_cast<unsigned>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday)};
}

// One member as the central directory describes it, checked against its
// local header and the archive's bounds.
struct Entry {
  std::string name;
  unsigned flags = 0, method = 0, made_by = 0;
  // `packed` and `size` are as stated. directory() proves that the packed bytes lie inside the
  // archive; whether they unpack to `size` bytes is settled in unpack().
  std::uint32_t crc = 0, packed = 0, size = 0, attributes = 0;
  std::size_t data_at = 0;  // first byte of the packed data
};

// toupper is undefined for negative values other than EOF, hence the cast to unsigned char and
// back.
std::string upper_ascii(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The directory of the archive in `bytes`. Throws ArchiveError starting with
// `not_archive` for bytes that are no archive or whose structure is damaged.
std::vector<Entry> directory(std::string_view bytes, const std::string& not_archive) {
  // Also keeps the subtractions of kEndSize below from wrapping around.
  if (bytes.size() < kEndSize) throw ArchiveError(not_archive + ": слишком короток для архива ZIP");
  // The end record is last, followed only by a comment of up to 64 KiB.
  std::size_t end = std::string_view::npos;
  // The farthest back the end record can begin: its 22 bytes plus the longest comment a 16-bit
  // length can state.
  const std::size_t lowest = bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
  // The condition lowers `at` before the body runs, so the start is one too high on purpose and
  // position 0 is still tried. For a 22-byte archive `at` goes from 1 to 0, then the loop ends.
  for (std::size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
    // The comment length must reach exactly to the last byte; signature bytes that merely occur
    // inside a comment are passed over unless that also fits.
    if (get32(bytes, at) == kEndSignature && at + kEndSize + get16(bytes, at + 20) == bytes.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) throw ArchiveError(not_archive + ": нет конца оглавления архива");
  const unsigned count = get16(bytes, end + 10);
  const std::uint32_t dir_size = get32(bytes, end + 12), dir_at = get32(bytes, end + 16);
  // Both disk numbers must be 0, and the count for this disk must equal the total.
  if (get16(bytes, end + 4) != 0 || get16(bytes, end + 6) != 0 || get16(bytes, end + 8) != count)
    throw ArchiveError(not_archive + ": архив из нескольких частей");
  // These largest values are ZIP64's marks for "the real number is elsewhere", so they cannot be
  // used as an offset or a count.
  if (dir_at == 0xFFFFFFFFu || count == 0xFFFF) throw ArchiveError(not_archive + ": архив ZIP64");
  // Added in 64 bits: in 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10 and
  // pass.
  if (std::uint64_t{dir_at} + dir_size > end) throw ArchiveError(not_archive + ": оглавление архива лежит за его пределами");

  std::vector<Entry> entries;
  std::size_t at = dir_at;
  for (unsigned i = 0; i < count; ++i) {
    // The fixed part must fit before the signature is read; the order of the two tests matters.
    if (at + kCentralSize > std::uint64_t{dir_at} + dir_size || get32(bytes, at) != kCentralSignature)
      throw ArchiveError(not_archive + ": оглавление архива повреждено");
    Entry e;
    // The high byte names the system that made the entry and decides how its attributes are read;
    // the low byte is a version and is dropped.
    e.made_by = get16(bytes, at + 4) >> 8;
    e.flags = get16(bytes, at + 8);
    e.method = get16(bytes, at + 10);
    e.crc = get32(bytes, at + 16);
    e.packed = get32(bytes, at + 20);
    e.size = get32(bytes, at + 24);
    const unsigned name_len = get16(bytes, at + 28), extra_len = get16(bytes, at + 30), comment_len = get16(bytes, at + 32);
    e.attributes = get32(bytes, at + 38);
    const std::uint32_t local = get32(bytes, at + 42);
    // Checked again now that the three variable lengths are known, before the name is taken and
    // `at` moves past them.
    if (at + kCentralSize + name_len + extra_len + comment_len > std::uint64_t{dir_at} + dir_size)
      throw ArchiveError(not_archive + ": оглавление архива повреждено");
    e.name.assign(bytes.substr(at + kCentralSize, name_len));
    at += kCentralSize + name_len + extra_len + comment_len;
    if (e.packed == 0xFFFFFFFFu || e.size == 0xFFFFFFFFu || local == 0xFFFFFFFFu)
      throw ArchiveError(not_archive + ": файл ZIP64 \"" + e.name + "\"");

    // The local header must name the same member and leave its data inside.
    if (std::uint64_t{local} + kLocalSize > dir_at || get32(bytes, local) != kLocalSignature)
      throw ArchiveError(not_archive + ": нет локального заголовка файла \"" + e.name + "\"");
    // The local header has lengths of its own: its extra field may differ from the directory's, so
    // the start of the data must be worked out from these.
    const unsigned local_name = get16(bytes, local + 26), local_extra = get16(bytes, local + 28);
    // Name and method are compared; sizes and checksum come from the directory alone, since a
    // local header may leave them zero and put them after the data.
    if (local + kLocalSize + local_name > dir_at ||
        bytes.substr(local + kLocalSize, local_name) != e.name || get16(bytes, local + 8) != e.method)
      throw ArchiveError(not_archive + ": заголовки файла \"" + e.name + "\" не совпадают");
    e.data_at = local + kLocalSize + local_name + local_extra;
    if (std::uint64_t{e.data_at} + e.packed > dir_at)
      throw ArchiveError(not_archive + ": данные файла \"" + e.name + "\" выходят за конец архива");
    entries.push_back(std::move(e));
  }
  return entries;
}

// The member's data unpacked, exactly as long as stated and with the stated
// checksum; `damaged` and `size_differs` start the messages of the faults.
std::string unpack(std::string_view bytes, const Entry& e, const std::string& damaged,
                   const std::string& size_differs) {
  // read_exchange_zip has refused such members already, but read_zip comes here without that
  // check.
  if (e.flags & kEncryptedFlag) throw ArchiveError(damaged + ": зашифрован");
  const std::string_view packed = bytes.substr(e.data_at, e.packed);
  std::string out;
  if (e.method == kStored) {
    if (e.packed != e.size) throw ArchiveError(size_differs);
    out.assign(packed);
  } else if (e.method == kDeflated) {
    // One byte more than stated is made room for: data that inflates longer
    // than the stated size shows itself.
    out.assign(std::size_t{e.size} + 1, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ArchiveError(damaged + ": распаковка не запускается");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call must do everything: the whole input is there, and the output has room for the
    // stated size plus one byte.
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    // zlib leaves `msg` null when it has nothing to say, and a std::string cannot be made from
    // null.
    const std::string why = z.msg ? z.msg : "";
    inflateEnd(&z);
    // A buffer error with the output full means too much data and goes on to the size test: 9
    // bytes stated as 5 fill 6 bytes, and 6 is not 5. With room left over, the input ended early.
    if (rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced == out.size()))
      throw ArchiveError(damaged + ": " + (why.empty() ? "сжатые данные обрываются" : why));
    if (produced != e.size) throw ArchiveError(size_differs);
    out.resize(produced);
  } else {
    throw ArchiveError(damaged + ": метод сжатия " + std::to_string(e.method) + " не поддерживается");
  }
  // Taken over the unpacked bytes, so it covers stored and deflated members alike.
  if (crc_of(out) != e.crc) throw ArchiveError(damaged + ": не сходится контрольная сумма CRC");
  return out;
}

}  // namespace

// Two buffers grow side by side: `out` takes local headers and data, `central` the matching
// directory records, which are appended once the last offset is known.
std::string build_zip(const std::vector<ArchiveMember>& members) {
  const auto [time, date] = dos_now();
  std::string out, central;
  for (const ArchiveMember& m : members) {
    if (m.name.size() > 0xFFFF) throw ArchiveError(m.name + ": имя слишком длинное для архива ZIP");
    // Empty content is stored, since deflating nothing would still produce bytes.
    const bool deflated = !m.bytes.empty();
    const std::string data = deflated ? deflate_raw(m.bytes, m.name) : std::string();
    // 0xFFFFFFFF itself is refused because directory() and other readers take it for the ZIP64
    // mark.
    if (m.bytes.size() >= 0xFFFFFFFFu || data.size() >= 0xFFFFFFFFu || out.size() >= 0xFFFFFFFFu)
      throw ArchiveError(m.name + ": слишком велик для архива ZIP без ZIP64");
    const std::uint32_t crc = crc_of(m.bytes);
    // Taken before the local header is written, as the directory must point at that header and not
    // at the data.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The run of fields that both headers share, in the same order. Writing them from one place
    // keeps the two in agreement, which directory() insists on for the method.
    auto common = [&](std::string& to) {
      put16(to, 20);  // version needed: 2.0, deflate
      put16(to, 0);   // flags
      put16(to, deflated ? kDeflated : kStored);
      put16(to, time);
      put16(to, date);
      put32(to, crc);
      put32(to, static_cast<std::uint32_t>(data.size()));
      put32(to, static_cast<std::uint32_t>(m.bytes.size()));
      put16(to, static_cast<unsigned>(m.name.size()));
      put16(to, 0);  // extra field
    };
    put32(out, kLocalSignature);
    common(out);
    out += m.name;
    out += data;

    put32(central, kCentralSignature);
    put16(central, 20);  // made by: MS-DOS attributes, version 2.0
    common(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += m.name;
  }
  if (members.size() >= 0xFFFF || out.size() + central.size() >= 0xFFFFFFFFu)
    throw ArchiveError("слишком много или слишком большие файлы для архива ZIP без ZIP64");
  // Must be read before `central` is appended, while the size of `out` is still where the
  // directory begins.
  const auto dir_at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, kEndSignature);
  put16(out, 0);
  put16(out, 0);
  // Written twice: the entries on this disk and the entries in total.
  put16(out, static_cast<unsigned>(members.size()));
  put16(out, static_cast<unsigned>(members.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, dir_at);
  put16(out, 0);
  return out;
}

// Applies no limits and no rules on names, unlike read_exchange_zip; a fault in one member throws
// and gives up those already unpacked.
std::vector<ArchiveMember> read_zip(std::string_view bytes) {
  std::vector<ArchiveMember> out;
  for (const Entry& e : directory(bytes, "это не архив ZIP или он не читается")) {
    ArchiveMember m;
    m.name = e.name;
    m.compression = static_cast<int>(e.method);
    m.bytes = unpack(bytes, e, e.name, e.name + ": файл в архиве повреждён или прочитан не до конца");
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<ArchiveMember> read_exchange_zip(std::string_view bytes, const std::vector<std::string>& names,
                                             const ArchiveLimits& limits) {
  const std::vector<Entry> entries = directory(bytes, "архив повреждён или это не архив ZIP");
  std::vector<std::string> wanted;
  // `wanted`, `seen` and `names` share one index, so a missing file can be reported in the
  // caller's own spelling.
  for (const std::string& n : names) wanted.push_back(upper_ascii(n));
  std::vector<bool> seen(wanted.size(), false);
  std::uint64_t total = 0;

  // Every member is judged by what the archive says of it before a byte is unpacked.
  for (const Entry& e : entries) {
    const std::string& name = e.name;
    const std::string quoted = "\"" + name + "\"";
    if (name.find("..") != std::string::npos) throw ArchiveError("имя с \"..\" в архиве: " + quoted);
    // The empty name is tested first because front() needs a character. The colon in second place
    // catches drive letters such as "C:".
    if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
      throw ArchiveError("абсолютное имя в архиве: " + quoted);
    if (name.find_first_of("/\\") != std::string::npos)
      throw ArchiveError("в архиве папка или файл в папке: " + quoted);
    if (e.made_by == kUnixMadeBy && ((e.attributes >> 16) & kFileTypeMask) == kLinkType)
      throw ArchiveError("ссылка в архиве: " + quoted);
    if (e.flags & kEncryptedFlag) throw ArchiveError("зашифрованный файл в архиве: " + quoted);
    const auto at = std::find(wanted.begin(), wanted.end(), upper_ascii(name));
    if (at == wanted.end()) throw ArchiveError("лишний файл в архиве: " + quoted);
    if (seen[static_cast<std::size_t>(at - wanted.begin())]) throw ArchiveError("файл дважды в архиве: " + quoted);
    seen[static_cast<std::size_t>(at - wanted.begin())] = true;
    // Summed in 64 bits: at most 65534 entries of under 4 GiB cannot overflow it.
    total += e.size;
    if (e.size > limits.total_size || total > limits.total_size)
      throw ArchiveError("в распакованном виде архив больше " + std::to_string(limits.total_size >> 20) + " МиБ");
    // A packed size of 0 is counted as 1 to avoid dividing by zero. The division rounds down:
    // 2097152 bytes from 10000 give 209 and are refused by default, while 200.9 counts as 200 and
    // passes.
    const std::uint64_t ratio = e.size / std::max<std::uint64_t>(e.packed, 1);
    if (e.size > limits.ratio_floor && ratio > limits.max_ratio)
      throw ArchiveError("файл " + quoted + " сжат в " + std::to_string(ratio) + " раз, как в архиве-бомбе");
  }
  // Strangers and repeats have been thrown out above, so a gap in `seen` is the one mismatch left.
  for (std::size_t k = 0; k < wanted.size(); ++k)
    if (!seen[k]) throw ArchiveError("в архиве нет файла " + names[k]);

  std::vector<ArchiveMember> out;
  for (const Entry& e : entries) {
    const std::string quoted = "\"" + e.name + "\"";
    ArchiveMember m;
    // Given back in upper case, whatever the archive used, so the caller can look for one
    // spelling.
    m.name = upper_ascii(e.name);
    m.compression = static_cast<int>(e.method);
    m.bytes = unpack(bytes, e, "файл " + quoted + " повреждён в архиве",
                     "размер файла " + quoted + " в архиве (" + std::to_string(e.size) +
                         " байт) не совпадает с его данными");
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace vorna::exchange
