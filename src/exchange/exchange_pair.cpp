/*
 * Turns an exported table of end offsets and its raw file of bodies into one in-memory object, or
 * throws a PairError naming the file at fault. The table is read first, because its last offset
 * decides how much of SENTNEW is loaded. Afterwards the accessors cut single sentences out of that
 * buffer by offset, without touching the disk again.
 */
#include "exchange/exchange_pair.h"

#include <algorithm>

#include "exchange/scratch_area.h"
#include "table/cursor.h"
#include "text/codepage.h"

namespace vorna::exchange {
namespace {

using text::operator""_1251;

// Looks at the fields of the currently selected work area, so the table must already be open
// there.
bool has_numeric_field(const table::Workspace& ws, std::string_view name) {
  const auto& fields = ws.fields();
  return std::any_of(fields.begin(), fields.end(),
                     [&](const table::FieldInfo& f) { return f.name == name && f.type == 'N'; });
}

PairError damaged(std::string file, std::string fault) {
  return PairError(PairError::Kind::kDamaged, std::move(file), std::move(fault));
}

std::string sentence_words(long n) { return "фраза "_1251 + std::to_string(n); }

}  // namespace

ExchangePair ExchangePair::read(table::Workspace& ws) {
  static const std::string kTable = "NSENTNEW.DIA";
  static const std::string kBodies = "SENTNEW";
  if (!ws.exists(kTable)) throw PairError(PairError::Kind::kMissing, kTable, "файл не найден"_1251);
  if (!ws.exists(kBodies)) throw PairError(PairError::Kind::kMissing, kBodies, "файл не найден"_1251);

  ExchangePair pair;
  try {
    // The area lasts only as long as this try block, so the table is done with before SENTNEW is
    // opened.
    ScratchArea area(ws, kTable, false);  // read only: never keep another copy out
    if (!area.opened()) throw PairError(PairError::Kind::kBusy, kTable, "занят другой копией программы"_1251);
    if (!has_numeric_field(ws, "NPOZ")) throw damaged(kTable, "в таблице нет числового поля NPOZ"_1251);
    table::Cursor table(ws, "NSENTNEW");
    const std::uint32_t count = table.reccount();
    if (count == 0) throw damaged(kTable, "в таблице нет ни одной фразы"_1251);
    pair.bodies_ = read_body_ends(table, 1, count);
  } catch (const BodyEndOutOfOrder& e) {
    throw damaged(kTable, "конец тела ("_1251 + std::to_string(e.end) + ") у "_1251 + sentence_words(e.sentence) +
                              " раньше, чем у предыдущей ("_1251 + std::to_string(e.previous) + ")");
  } catch (const table::TableError& e) {
    throw damaged(kTable, e.error());
  }

  const std::vector<std::uint64_t>& ends = pair.bodies_.ends;
  const std::uint64_t last_end = ends.back();
  try {
    auto file = ws.env().open(ws.path_of(kBodies), table::OpenMode::kReadOnly);
    const std::uint64_t size = file->size();
    // The offsets never go backwards, so testing the last one covers them all. The search then
    // finds the first sentence to blame: with ends 40, 90, 130, 150 and a size of 100, it is
    // sentence 3.
    if (last_end > size) {
      const auto past = std::find_if(ends.begin(), ends.end(), [&](std::uint64_t e) { return e > size; });
      const long n = static_cast<long>(past - ends.begin()) + 1;
      throw damaged(kTable, "конец тела ("_1251 + std::to_string(*past) + ") у "_1251 + sentence_words(n) +
                                " за концом файла SENTNEW ("_1251 + std::to_string(size) + " байт)"_1251);
    }
    // Checked before the resize, so an offset cannot demand a huge buffer. The limit applies to
    // the last end, not the file size, as bytes after the last body are not loaded.
    if (last_end > kLargestSentnew) throw damaged(kBodies, "файл слишком велик для импорта"_1251);
    pair.bytes_.resize(static_cast<std::size_t>(last_end));
    if (last_end > 0 && file->read_at(0, pair.bytes_.data(), pair.bytes_.size()) != pair.bytes_.size())
      throw damaged(kBodies, "файл прочитан не полностью"_1251);
  } catch (const table::IoError& e) {
    throw damaged(kBodies, e.what());
  }
  return pair;
}

// Does not check n, which must be within 1 to size(). The view points into bytes_, so it must not
// outlive the pair.
std::string_view ExchangePair::stored(long n) const {
  const auto i = static_cast<std::size_t>(n - 1);
  return std::string_view(bytes_.data() + bodies_.begin_of(i), static_cast<std::size_t>(bodies_.length_of(i)));
}

std::string_view ExchangePair::body(long n) const {
  const std::string_view b = stored(n);
  // Without a zero byte find gives npos, and substr then keeps the whole body.
  return b.substr(0, b.find('\0'));
}

bool ExchangePair::holds_zero(long n) const { return stored(n).find('\0') != std::string_view::npos; }

}  // namespace vorna::exchange
