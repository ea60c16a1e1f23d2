/*
 * Runs the import step OBED against a base and a scripted user, and checks which sentences are
 * learned, what is asked and said, and how the counters move. The pair SENTNEW and NSENTNEW.DIA
 * comes from a real PZIP export, from write_pair, or from archives built member by member in
 * memory. OBED asks one opening question, checks its source, then offers the sentences one at a
 * time. It gives EndProgram after a finished import, so those tests reopen the base before reading
 * it; after Returned or Cancelled the run is still usable. A refused source must leave sentences
 * and mark untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <functional>

#include "base/sentence_store.h"
#include "exchange/exchange.h"
#include "exchange/tests/exchange_fixture.h"
#include "exchange/zip_archive.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna::exchange_test {
namespace {

using text::operator""_866;

// Stores exact bodies (UTF-8 in, CP866 stored) in the source base, scrambled
// where asked, as another copy's conversation would have left them.
void store(TestBase& base, const std::string& utf8, bool scrambled) {
  const std::string body = text::utf8_to_cp866(utf8);
  // The body must already be in the form the flag claims: KODER scrambles it first, and the same
  // flag goes with it to store_sentence.
  const auto n = store_sentence(base.c(), scrambled ? scramble::KODER(body, scramble::Direction::ZAKOD) : body,
                                scrambled);
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_TRUE(n.has_value());
  base.c().ws.select("NSENT");  // the new record is still locked
  base.c().ws.unlock();
}

std::vector<std::string> bodies_of(TestBase& base) {
  std::vector<std::string> out;
  // Sentence numbers are record numbers and start at 1. The text is read through the open run, as
  // the window would show it.
  for (long n = 1; n <= base.sentence_count(); ++n) out.push_back(base.body_utf8(n));
  return out;
}

TEST(ImportBase, ExportedSentencesArriveInOrderUnscrambledAsTheUserChose) {
  TestBase source;
  store(source, "ПЕРВАЯ ФРАЗА ИЗ ДРУГОЙ КОПИИ.", false);
  store(source, "ВТОРАЯ ФРАЗА БЫЛА СКРЫТА...", true);
  store(source, "ТРЕТЬЮ ФРАЗУ ПОЛЬЗОВАТЕЛЬ НЕ ВОЗЬМЕТ", false);
  store(source, "КОРОТКАЯ", true);
  ASSERT_EQ(PZIP(source.c()), ExchangeOutcome::Finished);

  TestBase target;
  target.learn({"Своя фраза этой копии"});
  // Puts the two members into the folder but not SENDME.ZIP itself, so OBED asks whether the
  // archive was unpacked instead of proposing to read it.
  target.unpack(source.read_file("SENDME.ZIP"));
  // Five answers for five questions: the opening one, then one for each of the four sentences, of
  // which the third is refused.
  target.ui().answers = {true, true, true, false, true};  // unpacked? yes; then each sentence

  EXPECT_EQ(OBED(target.c()), ExchangeOutcome::EndProgram);
  // This port belongs to the current run. open() makes a new one, so everything it recorded has to
  // be checked before the base is reopened.
  auto& ui = target.ui();
  EXPECT_EQ(ui.last_info_utf8(), "ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!");
  ASSERT_EQ(ui.questions.size(), 5u);
  EXPECT_EQ(u8_of_1251(ui.questions[0]),
            "Импорт данных из другой программы VORNA. Распакован ли файл SENDME.ZIP в папку с программой VORNA?");
  EXPECT_EQ(u8_of_1251(ui.questions[1]), "Включить эту фразу в базу данных?");
  // Shown as the window shows text: one final "." dropped, "..." kept whole.
  EXPECT_EQ(u8_of_1251(ui.transcript),
            "\r\nПЕРВАЯ ФРАЗА ИЗ ДРУГОЙ КОПИИ\r\nВТОРАЯ ФРАЗА БЫЛА СКРЫТА...\r\n"
            "ТРЕТЬЮ ФРАЗУ ПОЛЬЗОВАТЕЛЬ НЕ ВОЗЬМЕТ\r\nКОРОТКАЯ");
  // Progress counts the records gone through, the refused one included.
  EXPECT_EQ(ui.progress_calls.back(), (std::pair<long, long>{4, 4}));

  target.open();
  EXPECT_EQ(bodies_of(target), (std::vector<std::string>{"СВОЯ ФРАЗА ЭТОЙ КОПИИ", "ПЕРВАЯ ФРАЗА ИЗ ДРУГОЙ КОПИИ",
                                                       "ВТОРАЯ ФРАЗА БЫЛА СКРЫТА...", "КОРОТКАЯ"}));
  // Sentence 3 here is the second of the pair, after this base's own sentence; it was scrambled in
  // the source and must be plain now.
  EXPECT_FALSE(target.scrambled(3)) << "stored as this base's KOD says";
  // The counters count the records of the pair, not this base's sentences.
  EXPECT_EQ(target.setting("KOLSENT1"), 4);
  // The pair has four records though three sentences were taken. With a pair of one record,
  // NeverMovesTheExportMarkBack expects 201.
  EXPECT_EQ(target.setting("KM"), 204);
  EXPECT_EQ(target.setting("KODERT"), 1);
  target.expect_consistent();
}

// A zero byte inside a body is damage: the body is not offered (only a piece
// of it could be read), and the closing message counts it.
TEST(ImportBase, BodiesWithAZeroByteAreSkippedAndCounted) {
  using namespace std::string_literals;
  TestBase base;
  // The zero byte stands once inside a body and once at its very start. The s suffix matters: a
  // plain C string would end at the zero and lose it.
  const std::vector<std::string> stored = {"ПЕРВАЯ ЦЕЛАЯ ФРАЗА"_866, "ПОЛОВИНА"_866 + "\0"s + "ФРАЗЫ"_866,
                                           "\0"s + "НАЧАЛО ПОТЕРЯНО"_866, "ПОСЛЕДНЯЯ ЦЕЛАЯ ФРАЗА"_866};
  std::string bodies;
  std::vector<long long> ends;
  // Each end offset is the total length after adding a body: 18, 32, 48 and 69 here. The damaged
  // bodies keep correct offsets, so the zero byte is the one thing wrong with them.
  for (const auto& body : stored) ends.push_back(static_cast<long long>((bodies += body).size()));
  base.write_pair(ends, bodies);
  base.ui().otherwise = true;
  EXPECT_EQ(OBED(base.c()), ExchangeOutcome::EndProgram);
  EXPECT_EQ(base.ui().questions.size(), 3u) << "the opening question and the two whole sentences";
  const auto& infos = base.ui().infos;
  // Must be an ASSERT: with fewer than two messages, size() - 2 would wrap round and index far
  // outside the vector.
  ASSERT_GE(infos.size(), 2u);
  // The count stands in the message before the last one.
  EXPECT_NE(u8_of_1251(infos[infos.size() - 2]).find("SENTNEW: 2"), std::string::npos)
      << u8_of_1251(infos[infos.size() - 2]);
  base.open();
  EXPECT_EQ(bodies_of(base), (std::vector<std::string>{"ПЕРВАЯ ЦЕЛАЯ ФРАЗА", "ПОСЛЕДНЯЯ ЦЕЛАЯ ФРАЗА"}));
}

TEST(ImportBase, StopsAtTheCeilingOfSentenceNumbersBeforeOfferingMore) {
  TestBase base;
  auto& ws = base.c().ws;
  // Fills the index with blank records up to one below the ceiling, which leaves room for exactly
  // one imported sentence.
  ws.select("NSENT");
  while (ws.reccount() < kSentenceCeiling - 1) ws.append_blank();
  // Releases the lock left by the appends before OBED works on the same table.
  ws.unlock();
  const std::string bodies = "ПЕРВАЯ ФРАЗА ДРУГОЙ КОПИИ"_866 + "ВТОРАЯ ФРАЗА ДРУГОЙ КОПИИ"_866;
  // Halving works because both bodies are 25 bytes long: the ends are 25 and 50. Changing one text
  // means giving its real length.
  base.write_pair({static_cast<long long>(bodies.size() / 2), static_cast<long long>(bodies.size())}, bodies);
  base.ui().otherwise = true;
  EXPECT_EQ(OBED(base.c()), ExchangeOutcome::Returned);
  // The ceiling is checked before the second sentence is offered, so the user is not asked about
  // one that could not be stored.
  EXPECT_EQ(base.ui().questions.size(), 2u) << "the opening question and the first sentence only";
  const std::string said = base.ui().last_info_utf8();
  EXPECT_NE(said.find("остановлен на фразе 2"), std::string::npos) << said;
  EXPECT_NE(said.find("Выучено фраз: 1."), std::string::npos) << said;
  base.open();
  // The sentence accepted before the stop is kept, which brings the base exactly to the ceiling.
  EXPECT_EQ(base.sentence_count(), kSentenceCeiling);
}

TEST(ImportBase, NeverMovesTheExportMarkBack) {
  TestBase base;
  base.learn({"Первая своя фраза этой копии", "Вторая своя фраза этой копии", "Третья своя фраза этой копии"});
  // The pair has one record while the mark stands at 3. Setting the mark to 1 would make the next
  // export send the second and third sentences again.
  base.set_setting("KOLSENT1", 3);
  const std::string bodies = "ФРАЗА ДРУГОЙ КОПИИ"_866;
  base.write_pair({static_cast<long long>(bodies.size())}, bodies);
  base.ui().otherwise = true;
  EXPECT_EQ(OBED(base.c()), ExchangeOutcome::EndProgram);
  base.open();
  EXPECT_EQ(base.sentence_count(), 4);
  EXPECT_EQ(base.setting("KOLSENT1"), 3);
  EXPECT_EQ(base.setting("KM"), 201);
}

TEST(ImportBase, DecliningTheFirstQuestionChangesNothing) {
  TestBase base;
  // A valid pair, one body of ten bytes ending at 10, so the user's answer is the only thing that
  // can stop this import.
  base.write_pair({10}, "ABCDEFGHIJ");
  base.ui().answers = {false};
  EXPECT_EQ(OBED(base.c()), ExchangeOutcome::Cancelled);
  EXPECT_EQ(base.ui().questions.size(), 1u);
  EXPECT_EQ(base.sentence_count(), 0);
  EXPECT_EQ(base.setting("KOLSENT1"), 0);
}

TEST(ImportBase, AMissingOrDamagedPairIsRefusedBeforeAnythingIsLearned) {
  struct Case {
    const char* what;
    std::function<void(TestBase&)> prepare;
    const char* names;  // the file the message must name
  };
  const std::string ten = "ФРАЗА ОДИН ФРАЗА ДВА."_866;  // 21 bytes
  // The lambdas hold `ten` by reference, so it has to outlive this list. Of the bad offsets, 10,
  // 5, 21 would give the second body a length of -5, which is blamed on the index; 10, 40 points
  // past the 21 bytes there are, which is blamed on SENTNEW.
  const std::vector<Case> cases = {
      {"no NSENTNEW.DIA", [&](TestBase& b) { b.write_file("SENTNEW", ten); }, "NSENTNEW.DIA"},
      {"no SENTNEW", [&](TestBase& b) { b.write_pair({10, 21}, ten); std::filesystem::remove(b.file("SENTNEW")); },
       "SENTNEW"},
      {"end offset going backwards", [&](TestBase& b) { b.write_pair({10, 5, 21}, ten); }, "NSENTNEW.DIA"},
      {"end offset past the end of SENTNEW", [&](TestBase& b) { b.write_pair({10, 40}, ten); }, "SENTNEW"},
      {"not a dBASE III table", [&](TestBase& b) {
         b.write_file("NSENTNEW.DIA", "This is a note, not a table: unpack SENDME.ZIP here.");
         b.write_file("SENTNEW", ten);
       }, "NSENTNEW.DIA"},
      {"table cut inside its header", [&](TestBase& b) {
         b.write_pair({10, 21}, ten);
         // A dBASE III header has 32 fixed bytes and then 32 for each field, so 40 bytes end
         // inside the first field's description.
         b.write_file("NSENTNEW.DIA", b.read_file("NSENTNEW.DIA").substr(0, 40));
       }, "NSENTNEW.DIA"},
      {"table without records", [&](TestBase& b) { b.write_pair({}, ten); }, "NSENTNEW.DIA"},
  };
  for (const Case& c : cases) {
    TestBase base;
    base.learn({"Фраза, что была до импорта"});
    // One sentence with the mark on it: a sentence added or a mark moved by a refused import would
    // show in the checks below.
    base.set_setting("KOLSENT1", 1);
    c.prepare(base);
    base.ui().otherwise = true;

    EXPECT_EQ(OBED(base.c()), ExchangeOutcome::Returned) << c.what;
    const std::string said = base.ui().last_info_utf8();
    EXPECT_NE(said.find(c.names), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("Импорт не выполнен"), std::string::npos) << c.what << ": " << said;
    // The one question is the opening one: the pair is checked after the user agrees and before
    // the first sentence is offered.
    EXPECT_EQ(base.ui().questions.size(), 1u) << c.what << ": no sentence may be offered";
    EXPECT_EQ(base.ui().transcript, "") << c.what;
    // Import must also hand the window back: conversation mode and the usual prompt in the status
    // line.
    EXPECT_EQ(base.st().IDIAL, DialogueMode::kConversation) << c.what;
    EXPECT_EQ(u8_of_1251(base.ui().status), "Введите свою мысль, пожалуйста.") << c.what;
    EXPECT_EQ(base.sentence_count(), 1) << c.what;
    EXPECT_EQ(base.setting("KOLSENT1"), 1) << c.what;
    // Comes last because it ends the run and starts another, whose port has none of the messages
    // checked above.
    base.expect_consistent();
  }
}

// The archive is read where it lies, in memory: nothing is unpacked next to it
// or into the base, and the pair is learned as from an unpacked one.
TEST(ImportBase, StraightFromAnArchiveAnywhere) {
  TestBase source;
  store(source, "ФРАЗА ПРИШЛА ПРЯМО ИЗ АРХИВА.", false);
  store(source, "И ЕЩЕ ОДНА СКРЫТАЯ ФРАЗА", true);
  ASSERT_EQ(PZIP(source.c()), ExchangeOutcome::Finished);
  const std::filesystem::path elsewhere = source.folder().parent_path() / "mail";
  std::filesystem::create_directory(elsewhere);
  // Another number than the export gave it, so the import cannot depend on the archive being
  // called SENDME.ZIP.
  std::filesystem::copy_file(source.file("SENDME.ZIP"), elsewhere / "SENDME07.ZIP");

  struct Case {
    const char* what;
    std::function<void(TestBase&)> place;  // puts the archive where the user keeps it
    bool in_base_folder;
  };
  // The first case hands the path over as the file dialog would. The second leaves chosen_files
  // empty, so the port asks the request's question instead, and that question must name the
  // archive found in the base folder.
  const std::vector<Case> cases = {
      {"chosen in another folder", [&](TestBase& b) { b.ui().chosen_files = {elsewhere / "SENDME07.ZIP"}; }, false},
      {"proposed in the base folder", [&](TestBase& b) { b.write_file("SENDME.ZIP", source.read_file("SENDME.ZIP")); },
       true},
  };
  for (const Case& c : cases) {
    TestBase target;
    c.place(target);
    target.ui().otherwise = true;
    EXPECT_EQ(OBED(target.c()), ExchangeOutcome::EndProgram) << c.what;
    EXPECT_EQ(target.ui().last_info_utf8(), "ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!") << c.what;
    if (c.in_base_folder) {
      EXPECT_EQ(u8_of_1251(target.ui().questions.at(0)),
                "Импорт данных из другой программы VORNA из архива " + target.file("SENDME.ZIP").string() + "?");
    }
    // Looks beside the archive as well as in the base, since either would be a natural place to
    // unpack to.
    for (const auto& folder : {target.folder(), elsewhere})
      for (const char* unpacked : {"NSENTNEW.DIA", "SENTNEW"})
        EXPECT_FALSE(std::filesystem::exists(folder / unpacked)) << c.what << ": " << unpacked;
    target.open();
    EXPECT_EQ(bodies_of(target), (std::vector<std::string>{"ФРАЗА ПРИШЛА ПРЯМО ИЗ АРХИВА", "И ЕЩЕ ОДНА СКРЫТАЯ ФРАЗА"}))
        << c.what;
    target.expect_consistent();
  }
}

// Archives made to harm: each is refused before anything is offered or learned,
// with a message naming the archive and the fault.
namespace hostile {

struct Member {
  std::string name;
  std::string bytes;
  bool stored = false;   // no compression, so sizes can be patched
  bool link = false;     // a Unix symbolic link
  bool encrypted = false;
};

// Builds an archive in memory with libzip, including members an honest export would not contain.
// Failures are reported as test failures, but the function still returns what it has.
std::string zip_of(const std::vector<Member>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // zip_close releases the archive's hold on the buffer. This extra reference keeps the bytes
  // readable afterwards and is given back by zip_source_free below.
  zip_source_keep(buffer);
  for (const Member& m : members) {
    // The final 0 leaves the bytes in the caller's hands, and libzip reads them only at zip_close,
    // so `members` must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(z, m.name.c_str(), data, ZIP_FL_ENC_RAW);
    EXPECT_GE(i, 0) << m.name << ": " << zip_strerror(z);
    const auto at = static_cast<zip_uint64_t>(i);
    zip_set_file_compression(z, at, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    // For Unix entries the file mode sits in the upper 16 bits of the external attributes. The
    // member's bytes are then the path the link points to.
    if (m.link) zip_file_set_external_attributes(z, at, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    if (m.encrypted) {
      EXPECT_EQ(zip_file_set_encryption(z, at, ZIP_EM_AES_256, "secret"), 0) << zip_strerror(z);
    }
  }
  // The archive is written to the buffer here, so its size and content can be read only after this
  // call.
  EXPECT_EQ(zip_close(z), 0);
  zip_stat_t st;
  zip_source_stat(buffer, &st);
  std::string out(st.size, '\0');
  zip_source_open(buffer);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

// Rewrites the uncompressed size of the first member in its local header and
// in the central directory, so both agree on a size the data does not have.
std::string with_stated_size(std::string zip, std::uint32_t size) {
  auto put = [&](std::size_t at) {
    // ZIP numbers are little-endian, lowest byte first: 100 MiB, 0x06400000, becomes 00 00 40 06.
    for (int k = 0; k < 4; ++k) zip[at + k] = static_cast<char>(size >> (8 * k));
  };
  // The first local header starts at byte 0 and has its uncompressed size at 22; a central
  // directory entry has it 24 bytes after its signature. The compressed size is left true, which
  // is what makes the stated one wrong.
  put(22);
  put(zip.find("PK\x01\x02") + 24);
  return zip;
}

}  // namespace hostile

TEST(ImportBase, HostileArchivesAreRefusedAndNothingIsLearned) {
  using hostile::Member;
  TestBase source;
  store(source, "ФРАЗА ИЗ ЧЕСТНОГО ЭКСПОРТА.", false);
  ASSERT_EQ(PZIP(source.c()), ExchangeOutcome::Finished);
  // Real export data, so that an archive in the list below differs from a good one just in the
  // fault it is named after. The order is SENTNEW, then NSENTNEW.DIA.
  const std::vector<exchange::ArchiveMember> honest = exchange::read_zip(source.read_file("SENDME.ZIP"));
  const std::string index = honest.at(1).bytes, bodies_bytes = honest.at(0).bytes;
  ASSERT_EQ(honest.at(1).name, "NSENTNEW.DIA");
  std::string damaged = hostile::zip_of({{"SENTNEW", std::string(4000, 'A') + "B"}, {"NSENTNEW.DIA", index}});
  damaged[60] ^= 0x55;  // inside the first member's deflated data

  struct Case {
    const char* what;
    std::string zip;
    const char* fault;  // a word of the message
    bool pipe = false;  // SENDME.ZIP is a named pipe, whose open would wait for a writer
  };
  // The size cases state 32 and 22 for a body of 27 bytes. 100 MiB is above the 64 MiB limit named
  // in the message, while the 8 MiB of zeros stay below it, so that one has to be caught by its
  // ratio. The cut archive still begins with a ZIP signature and is called damaged; the plain text
  // has none and is called no archive.
  const std::vector<Case> cases = {
      {"a named pipe", "", "именованный канал (FIFO)", true},
      {"a member besides the two",
       hostile::zip_of({{"SENTNEW", bodies_bytes}, {"NSENTNEW.DIA", index}, {"README.TXT", "hello"}}),
       "лишний файл в архиве: \"README.TXT\""},
      {"a member missing", hostile::zip_of({{"NSENTNEW.DIA", index}}), "в архиве нет файла SENTNEW"},
      {"a name with ..", hostile::zip_of({{"../SENTNEW", bodies_bytes}, {"NSENTNEW.DIA", index}}), "\"..\""},
      {"an absolute name", hostile::zip_of({{"/tmp/SENTNEW", bodies_bytes}, {"NSENTNEW.DIA", index}}),
       "абсолютное имя"},
      {"a member in a folder", hostile::zip_of({{"x/SENTNEW", bodies_bytes}, {"NSENTNEW.DIA", index}}), "папк"},
      {"a link", hostile::zip_of({{"SENTNEW", "/etc/passwd", false, true}, {"NSENTNEW.DIA", index}}), "ссылка"},
      {"an encrypted member",
       hostile::zip_of({{"SENTNEW", bodies_bytes, false, false, true}, {"NSENTNEW.DIA", index}}), "зашифрован"},
      {"a stated size above the data",
       hostile::with_stated_size(hostile::zip_of({{"SENTNEW", bodies_bytes, true}, {"NSENTNEW.DIA", index}}),
                                 static_cast<std::uint32_t>(bodies_bytes.size() + 5)),
       "SENTNEW"},
      {"a stated size below the data",
       hostile::with_stated_size(hostile::zip_of({{"SENTNEW", bodies_bytes, true}, {"NSENTNEW.DIA", index}}),
                                 static_cast<std::uint32_t>(bodies_bytes.size() - 5)),
       "SENTNEW"},
      {"a total size beyond the limit",
       hostile::with_stated_size(hostile::zip_of({{"SENTNEW", bodies_bytes}, {"NSENTNEW.DIA", index}}),
                                 std::uint32_t{100} << 20),
       "больше 64 МиБ"},
      {"a zip bomb's ratio",
       hostile::zip_of({{"SENTNEW", std::string(std::size_t{8} << 20, '\0')}, {"NSENTNEW.DIA", index}}),
       "архиве-бомбе"},
      {"a damaged member", damaged, "повреждён"},
      {"a cut archive", source.read_file("SENDME.ZIP").substr(0, 60), "повреждён"},
      {"no archive at all", "These are not the bytes of a ZIP archive.", "не архив ZIP"},
  };
  for (const Case& c : cases) {
    TestBase target;
    target.learn({"Своя фраза этой копии"});
    if (c.pipe) {
      // Takes the place of the archive under the same name. A blocking open would hang the test
      // here instead of failing it.
      ASSERT_EQ(::mkfifo(target.file("SENDME.ZIP").c_str(), 0600), 0);
    } else {
      target.write_file("SENDME.ZIP", c.zip);
    }
    target.ui().otherwise = true;

    EXPECT_EQ(OBED(target.c()), ExchangeOutcome::Returned) << c.what;
    const std::string said = target.ui().last_info_utf8();
    // The full path has to appear, so the user can tell which file was refused.
    EXPECT_NE(said.find(target.file("SENDME.ZIP").string()), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find(c.fault), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("Импорт не выполнен, база не изменена"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(target.ui().questions.size(), 1u) << c.what << ": no sentence may be offered";
    EXPECT_EQ(target.sentence_count(), 1) << c.what;
    EXPECT_EQ(target.setting("KOLSENT1"), 0) << c.what;
    // Neither name may appear in the folder, not even for archives whose fault lies in a later
    // member.
    EXPECT_FALSE(target.exists("SENTNEW") || target.exists("NSENTNEW.DIA")) << c.what << ": nothing unpacked";
  }
}

}  // namespace
}  // namespace vorna::exchange_test
