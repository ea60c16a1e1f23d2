#!/usr/bin/env bash
# The Windows program itself under Wine: --version, a new base in a folder
# named in Cyrillic, a console conversation with Cyrillic in and out (UTF-8,
# as a redirected console gives it), --check, a text import, the export
# archive (zlib's ZIP, unpacked by Info-ZIP too) and the base import straight
# from that archive; forgetting in the console, --list, --export-text,
# --repair of a base without its indexes, the console merge (--review, then
# --accept); then a Wine copy and a native Linux copy on one base, held for
# itself by the Wine copy, and then kept for several copies, where both talk.
# Usage: program_under_wine.sh VORNA.EXE [NATIVE_VORNA]
set -euo pipefail
exe="$1"
native="${2:-}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
run() { "$here/scripts/wine-run.sh" "$exe" "$@"; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }
# Marks a base as kept for several copies at once: the field INET of
# CONST.DIA (a dBASE III table) set to "ДА" in CP866.
share_base() {
  perl -e '
    open(my $f, "+<:raw", $ARGV[0]) or die "$ARGV[0]: $!\n";
    read($f, my $head, 32) == 32 or die "$ARGV[0]: no header\n";
    my $header_length = unpack("x8 v", $head);
    my ($offset, $pos, $length) = (1, 32);
    while ($pos + 32 <= $header_length) {
      seek($f, $pos, 0); read($f, my $field, 32);
      last if substr($field, 0, 1) eq "\r";
      if (unpack("Z11", $field) eq "INET") { $length = ord(substr($field, 16, 1)); last }
      $offset += ord(substr($field, 16, 1)); $pos += 32;
    }
    defined $length or die "$ARGV[0]: no field INET\n";
    seek($f, $header_length + $offset, 0);
    print $f substr("\x84\x80" . (" " x 255), 0, $length);
    close $f or die "$ARGV[0]: $!\n";' "$1" || fail "could not mark $1 shared"
}
has() { grep -qF -- "$2" "$1" || { echo "--- $1:"; cat "$1"; fail "$1 lacks: $2"; }; }

version="$(run --version | tr -d '\r')"
expected="$(grep -o 'VERSDIAL = "[0-9.]*"' "$here/src/base/program_state.h" | grep -o '[0-9.]*')"
[ "$version" = "$expected" ] || fail "--version said '$version', not '$expected'"

base="база Ёжика"
run --new-base "$base" > new.txt 2>&1 || { cat new.txt; fail "--new-base"; }
has new.txt "новая база знаний записана в $base"
[ -f "$base/CONST.DIA" ] || fail "no CONST.DIA in $base"

printf 'Привет, как дела у тебя сегодня?\nЯ люблю зиму, снег и горячий чай.\n' |
  run --console --base "$base" > talk.txt 2>&1 || { cat talk.txt; fail "conversation"; }
has talk.txt "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V$expected"
has talk.txt "Я люблю зиму, снег и горячий чай."
[ "$(grep -c '^VORNA: ' talk.txt)" -ge 3 ] || { cat talk.txt; fail "fewer than three answers"; }
has talk.txt "Спасибо! Спасибо! Спасибо!"

run --check "$base" > check.txt 2>&1 || { cat check.txt; fail "--check"; }
has check.txt "исправна"

# A text import (CP1251, as the Windows programs of the time wrote it), then the export.
printf 'Мне нравится гулять в осеннем парке.\r\nЗавтра поедем собирать яблоки...\r\n' | iconv -f UTF-8 -t CP1251 > "$base/FRAZ.TXT"
printf ':import-text\nда\n' | run --console --base "$base" > import-text.txt 2>&1 || { cat import-text.txt; fail "import-text"; }
has import-text.txt "[i] ИМПОРТ ТЕКСТА ЗАКОНЧЕН УСПЕШНО!"
printf ':export\n' | run --console --base "$base" > export.txt 2>&1 || { cat export.txt; fail "export"; }
has export.txt "подготовлен."
[ -s "$base/SENDME.ZIP" ] || fail "no SENDME.ZIP"
mkdir unpacked && (cd unpacked && unzip -q ../"$base"/SENDME.ZIP) || fail "Info-ZIP cannot read the export"
[ -s unpacked/SENTNEW ] && [ -s unpacked/NSENTNEW.DIA ] || fail "the export lacks its members"

# Another base imports straight from the archive (read_exchange_zip on zlib).
run --new-base other > /dev/null 2>&1 || fail "--new-base other"
cp "$base/SENDME.ZIP" other/
{ printf ':import-base\nда\n'; head -c 3000 /dev/zero | tr '\0' '\n'; } |
  run --console --base other > import-base.txt 2>&1 || { cat import-base.txt; fail "import-base"; }
has import-base.txt "МНЕ НРАВИТСЯ ГУЛЯТЬ В ОСЕННЕМ ПАРКЕ"
has import-base.txt "[i] ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!"
run --check other > check2.txt 2>&1 || { cat check2.txt; fail "--check after the import"; }

# Forgetting in the console, then the sentence lists read back.
printf 'Зимой дети катаются на санках с горы.\n:forget\nда\n' |
  run --console --base "$base" > forget.txt 2>&1 || { cat forget.txt; fail "forget"; }
has forget.txt "VORNA забыла фразу «ЗИМОЙ ДЕТИ КАТАЮТСЯ НА САНКАХ С ГОРЫ.»"
run --list --base "$base" 2>&1 | tr -d '\r' > list.txt || fail "--list"
has list.txt $'\tЯ ЛЮБЛЮ ЗИМУ, СНЕГ И ГОРЯЧИЙ ЧАЙ.'
grep -q $'\t\[забыта\]$' list.txt || { tail list.txt; fail "--list shows no forgotten sentence"; }
run --export-text "все фразы.txt" --base "$base" > export-text.txt 2>&1 || { cat export-text.txt; fail "--export-text"; }
has export-text.txt "пропущены"
tr -d '\r' < "все фразы.txt" > phrases-lf.txt
has phrases-lf.txt "Я ЛЮБЛЮ ЗИМУ, СНЕГ И ГОРЯЧИЙ ЧАЙ."
grep -q "ЗИМОЙ ДЕТИ КАТАЮТСЯ" phrases-lf.txt && fail "--export-text wrote the forgotten sentence"

# A base without its indexes: --check finds the faults, --repair rebuilds them.
rm "$base"/*.NTX
if run --check "$base" > check-broken.txt 2>&1; then fail "--check found a base without indexes sound"; fi
has check-broken.txt "Неполадок найдено"
run --repair "$base" > repair.txt 2>&1 || { cat repair.txt; fail "--repair"; }
has repair.txt "индексы построены заново"
run --check "$base" > check-repaired.txt 2>&1 || { cat check-repaired.txt; fail "--check after --repair"; }
has check-repaired.txt "исправна"

# The maintainer's merge in the console: the archive's new sentences written
# out for review, one struck from the list, the rest learned.
run --new-base third > /dev/null 2>&1 || fail "--new-base third"
run --merge --base third "$base/SENDME.ZIP" --review review.txt > merge.txt 2>&1 || { cat merge.txt; fail "--merge --review"; }
tr -d '\r' < review.txt | grep -v "МНЕ НРАВИТСЯ ГУЛЯТЬ В ОСЕННЕМ ПАРКЕ" > accepted.txt
grep -q "ЗАВТРА ПОЕДЕМ СОБИРАТЬ ЯБЛОКИ" accepted.txt || { cat review.txt; fail "the review lacks the archive's sentences"; }
run --merge --base third --accept accepted.txt > accept.txt 2>&1 || { cat accept.txt; fail "--merge --accept"; }
run --list --base third 2>&1 | tr -d '\r' > third.txt || fail "--list third"
has third.txt "ЗАВТРА ПОЕДЕМ СОБИРАТЬ ЯБЛОКИ"
grep -q "МНЕ НРАВИТСЯ ГУЛЯТЬ В ОСЕННЕМ ПАРКЕ" third.txt && fail "the sentence struck from the review was learned"

# One base, a Wine copy and a native copy: Wine's file locks are the native
# copy's POSIX locks, so the native copy finds the base held and says so.
if [ -n "$native" ] && [ -x "$native" ]; then
  mkfifo hold
  run --console --base other < hold > wine-copy.txt 2>&1 &
  wine_copy=$!
  exec 3> hold
  for _ in $(seq 1 60); do grep -q '^VORNA: ' wine-copy.txt 2>/dev/null && break; sleep 1; done
  printf 'нет\nнет\nнет\nнет\nнет\nнет\nнет\nнет\nнет\nнет\nнет\nнет\n' |
    timeout 120 "$native" --console --base other > native-copy.txt 2>&1 || true
  exec 3>&-
  wait "$wine_copy" || fail "the Wine copy failed"
  # The Wine copy holds the base exclusively: the native copy is refused once,
  # without a question, naming the file the Wine copy holds.
  has native-copy.txt "открыта другой копией VORNA"
  has wine-copy.txt "Спасибо! Спасибо! Спасибо!"
  # Once the Wine copy has gone, the native copy has the base.
  printf 'Сегодня хорошая погода для прогулки.\n' | "$native" --console --base other > native-after.txt 2>&1 ||
    { cat native-after.txt; fail "the native copy after the Wine copy"; }
  has native-after.txt "Спасибо! Спасибо! Спасибо!"

  # A base kept for several copies at once (INET "ДА" in CONST.DIA): the Wine
  # copy holds it open while the native copy converses and learns, then the
  # Wine copy goes on talking on it; the locks each copy takes on records are
  # the other's too, and the base stays sound.
  run --new-base shared > /dev/null 2>&1 || fail "--new-base shared"
  share_base shared/CONST.DIA
  mkfifo hold-shared
  run --console --base shared < hold-shared > wine-shared.txt 2>&1 &
  wine_copy=$!
  exec 3> hold-shared
  for _ in $(seq 1 60); do grep -q '^VORNA: ' wine-shared.txt 2>/dev/null && break; sleep 1; done
  printf 'Я люблю зиму, снег и горячий чай.\nда\nда\n' |
    timeout 120 "$native" --console --base shared > native-shared.txt 2>&1 || { cat native-shared.txt; fail "the native copy on the shared base"; }
  has native-shared.txt "Я люблю зиму, снег и горячий чай."
  has native-shared.txt "Спасибо! Спасибо! Спасибо!"
  [ "$(grep -c '^VORNA: ' native-shared.txt)" -ge 3 ] || { cat native-shared.txt; fail "the native copy got no answer on the shared base"; }
  printf 'Расскажи мне что-нибудь о себе, мне интересно.\nда\nда\n' >&3
  exec 3>&-
  wait "$wine_copy" || { cat wine-shared.txt; fail "the Wine copy on the shared base"; }
  [ "$(grep -c '^VORNA: ' wine-shared.txt)" -ge 3 ] || { cat wine-shared.txt; fail "the Wine copy got no answer after the native one"; }
  has wine-shared.txt "Спасибо! Спасибо! Спасибо!"
  run --check shared > check-shared.txt 2>&1 || { cat check-shared.txt; fail "--check of the shared base"; }
  has check-shared.txt "исправна"
fi
echo "the Windows program passed under Wine"
