// The sentence store: NSENT (one record per sentence, NPOZ = end offset of its
// body) + the raw file SENT (bodies back to back); and the packed two-character
// numbers of the reference tables.
//
// Packed numbers and what may be written as one. STRNSENT keeps only 16 bits,
// high byte first, and "  " (two blanks) is the empty mark of a slot or link.
// So 8224 (0x2020) packs to the empty mark and every number above 65535 wraps
// onto a smaller one: written into a reference slot or link, either would
// point at the wrong sentence or record, or end a list early. packable() tells
// which numbers survive; the reference lists follow these rules:
//   - a sentence whose number is not packable gets no reference (it is still
//     stored and can still be chosen as an answer by its weight);
//   - a REFC record number that would be 8224 is skipped by appending a blank
//     filler record first, so the record that is linked is 8225;
//   - REFC never grows past record 65535; a reference that would need a record
//     beyond it is not recorded.
// Nothing in the file format changes: every slot a base already holds reads as
// before, and a base written under these rules opens in any older copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/body_ends.h"
#include "base/context.h"

namespace vorna {

// Body of sentence NFR as stored (scrambled or plain). IFS == st.IFSENT reads
// NSENT + SENT, any other handle NSENTNEW + that file. The caller has already
// positioned that table on NFR; otherwise the box "ФРАЗЫ С НОМЕРОМ" (titled
// NFR) is shown first. Restores the caller's current area and the table's
// record. A damaged NPOZ never makes it read past the end of the file.
std::string RSENT(Context& c, long NFR, int IFS);
// Writes PSENT at start(NFR), the end offset of sentence NFR - 1 (0 for the
// first). Sets neither NPOZ nor the scrambled flag. Leaves the table on record
// NFR - 1 (record 1 when NFR is 1) and restores the caller's current area.
std::string WSENT(Context& c, std::string_view PSENT, long NFR, int IFS);

// Appends a sentence to NSENT + SENT in one step under NSENT's append lock:
// reads where the last body ends, appends the record (APPEND_BLA), sets NPOZ
// and the scrambled flag, writes the body. The new record stays current and
// locked; the caller unlocks. Returns the new sentence number, or nothing when
// the append was refused or SENT cannot be written.
//
// `body` is written as given: the caller scrambles it (KODER ZAKOD) first when
// `scrambled` is set. NSENT's current record is the new one, still locked;
// the caller's current area is restored. Nothing is appended when
// st.sent_writable is false or st.IFSENT is -1. When the body cannot be
// written the record keeps NPOZ = its start (an empty body, so the offsets of
// later sentences stay right), the user is told once, st.sent_writable is
// cleared and nothing is returned.
std::optional<long> store_sentence(Context& c, std::string_view body, bool scrambled);

// Forgetting. A forgotten sentence is one whose body in SENT holds nothing but
// blanks and whose record carries the deletion flag. The flag alone cannot
// say it: on a base stored scrambled it marks every body as scrambled. A
// blank body can say it, since no learned sentence is without a letter and
// scrambling never turns a letter into a blank; a body lost and given zero
// length by the repair reads as forgotten too. The record keeps its number
// and its end offset, so later bodies stay where they are and the references
// that name it stay sound (a weight they give it is never acted on).
bool forgotten_body(bool deletion_flag, std::string_view body);
// Whether sentence `number` of NSENT + SENT is forgotten, read from the file
// now (another copy's forgetting is seen at once). Restores the caller's
// current area and NSENT's record.
bool is_forgotten(Context& c, long number);

// Body of sentence `number` in the window code page (CP1251): unscrambled when
// its NSENT record is flagged, converted from CP866 otherwise. Empty when the
// number is outside NSENT or the sentence is forgotten. Leaves NSENT current
// on that record.
std::string sentence_for_window(Context& c, long number);

// store_sentence, then the new record's lock is let go (as it is when the
// append was refused). Leaves NSENT current.
std::optional<long> store_sentence_and_unlock(Context& c, std::string_view body, bool scrambled);

// Use counts. A sentence said once more has its KOLISP raised by one under
// its record lock, up to kMaxUses (a refused lock leaves the count). The
// count is read again once the lock is held, so two copies answering with it
// together cannot carry it past the top. The run's UseCounts hear of it.
// Leaves NSENT current on that record.
inline constexpr long kMaxUses = 9;
void count_use(Context& c, long number);

// How many sentences NSENT holds now (another copy's included); restores the
// caller's current area.
long stored_sentence_count(table::Workspace& ws);

// The sentences stored after the export mark (KOLSENT1 of CONST): where the
// first body starts in SENT, each one's end offset and scrambled flag.
using SentencesSinceMark = BodyEnds;
// A fault in NSENT or SENT met while reading them for an export; `fault`
// names the file and what is wrong (window text).
struct SentenceFileFault {
  std::string fault;
};
// Reads what follows the export mark (empty `ends` when nothing does),
// opening CONST and NSENT when they are not. SentenceFileFault for an end
// offset lower than the one before. NSENT keeps its current record and the
// caller its current area.
SentencesSinceMark sentences_since_export_mark(Context& c);
// The bytes of SENT from s.start to the last end offset: bytes past it belong
// to no sentence (they may be a body another copy is writing right now).
// SentenceFileFault when SENT is shorter or cannot be read.
std::string read_bodies(Context& c, const SentencesSinceMark& s);
// Copies NSENT.DIA as it stands to `file_name` in the base folder: a table of
// NSENT's own layout (the exchange pair). table::IoError when it cannot.
void copy_sentence_table(Context& c, const std::string& file_name);

enum class ForgetResult {
  kForgotten,
  kAlreadyForgotten,  // by this copy or another one before
  kLockRefused,       // the user gave up waiting for the record lock
  kNotWritable,       // SENT cannot be written: nothing changed
  kNoSuchSentence,
};
// Forgets sentence `number` under its NSENT record lock (RLOCK_WAIT): its body
// is blanked in SENT first and the deletion flag set after, so a copy stopped
// between the two leaves a blank body, which is never said either. Restores
// the caller's current area; NSENT is left unlocked.
ForgetResult forget_sentence(Context& c, long number);

std::string STRNSENT(long PNSENT);
// The number a packed slot or link holds (first byte high, last byte low);
// inline because the weighting unpacks every reference it visits.
inline long NUMNSENT(std::string_view SYM) {
  if (SYM.empty()) return 0;
  return 256 * static_cast<long>(static_cast<unsigned char>(SYM.front())) +
         static_cast<long>(static_cast<unsigned char>(SYM.back()));
}
// Whether a sentence or REFC record number survives packing: 8224 packs to the
// empty mark and numbers above 65535 wrap, so neither may be written to a slot
// or link. 0 and negative numbers name no sentence or record and are not
// packable either.
bool packable(long number);

// The highest sentence number a reference can name (packed numbers keep 16
// bits): a sentence stored beyond it could never be found by its words, so
// the base takes no sentence past it.
inline constexpr long kSentenceCeiling = 65535;
// How many more sentences the base can take: kSentenceCeiling less the
// sentences stored (never below 0). The Context form counts NSENT's records
// and restores the caller's current area.
inline long sentence_headroom(long stored) { return stored >= kSentenceCeiling ? 0 : kSentenceCeiling - stored; }
long sentence_headroom(table::Workspace& ws);

}  // namespace vorna
