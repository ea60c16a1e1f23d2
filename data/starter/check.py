#!/usr/bin/env python3
"""Checks the starter knowledge base sources in this folder.

Usage:  python3 check.py            validate, exit 1 on any error
        python3 check.py --report   also print stem and coverage reports

Standard library only. The word routines below (RAZDEL, WORDLEN, MIMA,
FWORDL, OKON, POLFRAZ) mirror the program's own, on upper-case text, so
that what this script accepts is what the text-import path will learn.
"""

import os
import re
import sys
from collections import Counter, defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))

# The 24 word separators.
SRAZD = set(" ,.:;!?-/[]{}()<>+_$=\\'\"")
assert len(SRAZD) == 24

VOWELS = set("АЕИОУЫЭЮЯЇЄIEYIOAJ")
CYR_UP = set("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
CYR_LOW = set("абвгдежзийклмнопрстуфхцчшщъыьэюя")

# Codes documented in README.md.
TYP_CODES = {"СУ", "ПР", "ПЧ", "КФ", "ГЛ", "ДП", "НР", "МС", "ЧС"}
PAD_CODES = set("ИРДВТП-")
ROD_CODES = set("МЖС-")
CHI_CODES = set("ЕМ-")
REL_CODES = set("АЧДМПСТНОВФЕ")

CONST_FIELDS = ["KOD", "IZANJAT", "INET", "KOLSENT1", "LASTSENT", "KOLDIAL",
                "KODERT", "KM", "ISHSENT", "IVES1", "IVESTR1", "IVESTR2",
                "IOMON", "IVESTRAD", "IVESPRI", "IVESPAR", "IVESVOPR",
                "IVESDL", "OCVIH", "IVESLA"]
CONST_TEXT = {"KOD", "IZANJAT", "INET"}

# Largest share of questions among the sentences, in percent.
QUESTION_CEILING = 15

errors = []
warnings = []


def err(where, msg):
    errors.append(f"{where}: {msg}")


def warn(where, msg):
    warnings.append(f"{where}: {msg}")


def records(name, fields=None):
    """Yields (line number, fields) for every record line of a data file."""
    path = os.path.join(HERE, name)
    if not os.path.exists(path):
        err(name, "file missing")
        return
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n").rstrip("\r")
            if not line.strip() or line.startswith("#"):
                continue
            if fields is None:
                yield n, line
                continue
            parts = line.split("\t")
            if len(parts) != fields:
                err(f"{name}:{n}", f"{len(parts)} fields, expected {fields}: {line!r}")
                continue
            yield n, parts


# ---------------------------------------------------------------- word routines

def split_words(text):
    """The word-splitting loop: list of (word, separator or '')."""
    out = []
    start = 0
    end = -1
    while end < len(text) - 1:
        end = start
        while end < len(text) and text[end] not in SRAZD:
            end += 1
        sep = text[end] if end < len(text) else ""
        out.append((text[start:end], sep))
        start = end + 1
    return out


def wordlen(w):
    if w.startswith("ТЫ") or w.startswith("ОН"):
        return 2
    r = (7 * len(w) + 5) // 10
    if not any(w.startswith(p) for p in ("Я", "ТЫ", "ОН", "ОНА")) and r < 3:
        return 0
    return r


class WordList:
    def __init__(self, entries):
        self.entries = entries  # word -> LEN

    def fwordl(self, w):
        key = w[:3]
        res = 0
        for word, ln in self.entries.get(key, []):
            if ln > res and w.startswith(word):
                res = min(ln, len(w))
        return res


def mima(w, wl):
    w = w.strip()
    L = len(w)
    if L > 2:
        n = wl.fwordl(w)
        if n:
            return n, n
    else:
        if any(w.startswith(p) for p in ("Я", "ТЫ", "ОН", "ЯД", "АД")):
            return L, L
    kolg = sum(1 for c in w if c in VOWELS)
    lmax = min(wordlen(w), 6)
    if lmax <= 0:
        return 0, 0
    if kolg == 1:
        n = min(L, 6)
        return n, n
    if L <= 4:
        lmin = 3 if kolg > 1 else L
    elif L == 5:
        lmin = 4
    elif L <= 7:
        lmin = 5
    else:
        lmin = 6
    lmax = max(lmax, lmin)
    if lmax < L and lmax <= 4 and w[lmax] not in VOWELS:
        lmax += 1
        lmin += 1
    return lmin, lmax


def stem(w, wl):
    lmin, _ = mima(w, wl)
    return w[:lmin] if lmin else ""


def okon(w, endings):
    for n in (5, 4, 3, 2):
        e = w[-n:] if len(w) >= n else w
        if e in endings:
            return endings[e]
    return None


GENDER_F = ("ЛА", "НА", "АЯ", "ЯЯ", "КА")
GENDER_M = ("АЛ", "ЕЛ", "ЯЛ", "ИЛ", "ЕН", "ЫЙ", "ИЙ", "СЯ")


def polfraz(phrase):
    cands = []
    for w, sep in split_words(phrase):
        if sep == "/":
            break
        if len(w) > 3 or w.startswith("Я") or w.startswith("ТЫ"):
            cands.append(w)
    for i in range(len(cands) - 1):
        c, n = cands[i], cands[i + 1]
        if c.startswith("Я"):
            if n.startswith("ЖЕНЩИНА"):
                return "1Ж"
            if n.startswith("МУЖЧИНА"):
                return "1М"
            if n.endswith(GENDER_F) or n.endswith(("АСЬ", "АСЯ")):
                return "1Ж"
            if n.endswith("ИСТ") or n.endswith(GENDER_M):
                return "1М"
        elif c.startswith("ТЫ"):
            if n.endswith(GENDER_F) or n.endswith(("АСЬ", "АСЯ")):
                return "2Ж"
            if n.endswith(GENDER_M):
                return "2М"
    return "00"


def convrb(text):
    """Upper case with runs of blanks folded, as the import prepares a line."""
    text = re.sub(" +", " ", text.replace("ё", "E").replace("Ё", "E"))
    return text.upper()


def import_form(line):
    """The text the import analyses and stores for one line."""
    t = convrb(line)
    if t.endswith("."):
        t = t[:-1]
    return t.strip()


# Masculine self-description that the letter rules above cannot see (short
# words such as БЫЛ or РАД are never candidates). VORNA is female.
MASC_SELF = {"БЫЛ", "РАД", "ГОТОВ", "ДОЛЖЕН", "САМ", "ОДИН", "СОГЛАСЕН",
             "УВЕРЕН", "СЧАСТЛИВ", "ЗАНЯТ", "ЖИВ", "ПРАВ", "НЕПРАВ", "ЗДОРОВ",
             "БОЛЕН", "ДОВОЛЕН", "НУЖЕН", "СПОКОЕН", "ГОЛОДЕН", "ВИНОВАТ",
             "ЗНАКОМ", "ЛЮБОПЫТЕН", "БЛАГОДАРЕН", "ОБЯЗАН", "СПОСОБЕН",
             "ИНТЕРЕСЕН", "СКЛОНЕН", "УДИВЛЕН", "ОГОРЧЕН", "ВЛЮБЛЕН", "СМОГ",
             "МОГ", "ПОМОГ", "ПРИШЕЛ", "УШЕЛ", "ШЕЛ", "НАШЕЛ", "ПОШЕЛ", "ТАКОЙ"}
SELF_SKIP = {"", "НЕ", "ЖЕ", "БЫ", "ВЕДЬ", "ТАК", "ВСЕ", "УЖЕ", "ЕЩЕ", "И",
             "ЛИ", "ТО", "ВОТ", "ЛИШЬ", "ТОЖЕ", "ВСЕГДА", "ЧАСТО", "ПРОСТО",
             "ОЧЕНЬ", "ТЕПЕРЬ", "ТУТ", "ДАВНО", "СЕЙЧАС", "ТОЧНО", "ТОЛЬКО",
             "СОВСЕМ", "УЖ", "ВОВСЕ", "НИКОГДА", "СЕГОДНЯ", "ВЧЕРА", "ТОГДА",
             "ДАЖЕ", "СНАЧАЛА", "ОБЯЗАТЕЛЬНО", "НЕМНОГО", "ЧУТЬ",
             "КОГДА", "НИБУДЬ", "ХОТЬ", "РАЗ", "БЫВАЕШЬ", "СЕБЯ"}


def masc_self(up, who="Я"):
    """The first masculine word that describes the speaker (or, with
    who="ТЫ", the person addressed), or None."""
    words = [w for w, _ in split_words(up)]
    for i, w in enumerate(words):
        if w != who:
            continue
        seen = 0
        for nxt in words[i + 1:i + 8]:
            if nxt in SELF_SKIP:
                continue
            if nxt in ("МНОЙ", "СОБОЙ", "ТОБОЙ"):
                continue
            if nxt in MASC_SELF or len(nxt) > 3 and re.search(
                    r"([АЕИЫУЯО]Л(СЯ)?|[ЫИО]Й)$", nxt):
                return nxt
            seen += 1
            if who == "Я" or seen >= 3:
                break
    return None


def selftest():
    """The word routines above against known answers, so that a slip in this
    script cannot pass bad data."""
    cases = [("Я УСТАЛ", "1М"), ("Я УСТАЛА", "1Ж"), ("Я НЕ БЫЛА ТАМ", "1Ж"),
             ("Я ЖЕНЩИНА", "1Ж"), ("Я МУЖЧИНА", "1М"), ("Я ТАКАЯ", "1Ж"),
             ("Я ПИАНИСТ", "1М"), ("ТЫ ОШИБЛАСЬ", "2Ж"), ("ТЫ УМНЫЙ", "2М"),
             ("ТЫ УМНАЯ", "2Ж"), ("ТЫ ПИАНИСТ", "00"), ("ОН УСТАЛ", "00"),
             ("Я ТЫ", "00"), ("", "00"), ("ТЫ УМНАЯ, А Я УСТАЛ", "2Ж"),
             ("Я УСТАЛ/А", "00"), ("ЯБЛОКО КРАСНАЯ", "1Ж"),
             ("ЯЗЫК РУССКИЙ", "1М"), ("Я, КОНЕЧНО, ДУМАЛ", "00")]
    for text, mark in cases:
        if polfraz(text) != mark:
            err("check.py", f"POLFRAZ({text!r}) gives {polfraz(text)}, expected {mark}")
    empty = WordList({})
    listed = WordList({"ПРИ": [("ПРИВЕТ", 6), ("ПРИ", 3)], "КОТ": [("КОТ", 7)]})
    stems = [(empty, "Я", 1), (empty, "ТЫ", 2), (empty, "ИЗ", 0), (empty, "КОТ", 0),
             (empty, "ОНИ", 3), (empty, "ЛИСА", 3), (empty, "СЛОН", 4),
             (empty, "КНИГА", 4), (empty, "ПОРОГ", 5), (empty, "ДОРОГА", 5),
             (empty, "ПРИВЕТ", 5), (empty, "ТЫСЯЧА", 5), (empty, "ПРОГРАММА", 6),
             (empty, "PLUTO", 5), (empty, "2005", 4), (listed, "ПРИВЕТСТВИЕ", 6),
             (listed, "КОТЫ", 4), (listed, "КОТ", 3)]
    for wl, word, n in stems:
        if mima(word, wl) != (n, n):
            err("check.py", f"MIMA({word}) gives {mima(word, wl)}, expected ({n}, {n})")
    if [w for w, _ in split_words("А,,Б")] != ["А", "", "Б"]:
        err("check.py", "word splitting of 'А,,Б' is wrong")


# ---------------------------------------------------------------- file checks

def check_upper_word(where, w, maxlen=20, minlen=1):
    if not w or any(c not in CYR_UP for c in w):
        err(where, f"not an upper-case Russian word: {w!r}")
        return False
    if not (minlen <= len(w) <= maxlen):
        err(where, f"length {len(w)} of {w!r} outside {minlen}-{maxlen}")
        return False
    return True


ALLOWED_SENT = CYR_UP | CYR_LOW | set(" ,.:;!?-()0123456789%+=") | set(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")


def check_phrase(where, text, lo, hi):
    if not (lo <= len(text) <= hi):
        err(where, f"length {len(text)} outside {lo}-{hi}: {text}")
    if text != text.strip():
        err(where, "leading or trailing blanks")
    bad = sorted(set(c for c in text if c not in ALLOWED_SENT))
    if bad:
        err(where, f"characters not allowed {bad}: {text}")
    up = convrb(text)
    if text.endswith(".."):
        err(where, f"ends in several dots (shown as '..' after the import): {text}")
    if len(import_form(text)) <= 10:
        err(where, f"too short for the text import: {text}")
    g = polfraz(up)
    if g == "1М":
        err(where, f"POLFRAZ gives 1М: {text}")
    m = masc_self(up)
    if m:
        err(where, f"masculine self-description ({m}): {text}")
    m = masc_self(up, "ТЫ") or masc_self(up, "ВЫ")
    if m:
        warn(where, f"addresses the person with a gender ({g}, {m}): {text}")
    return g


def check_sentences():
    name = "sentences.txt"
    seen = {}
    topics = []
    count = 0
    per_topic = Counter()
    current = None
    gender = Counter()
    questions = 0
    path = os.path.join(HERE, name)
    if not os.path.exists(path):
        err(name, "file missing")
        return 0, Counter(), Counter(), 0, []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                t = line[1:].strip()
                if t and not t.startswith("#"):
                    current = t
                    topics.append(t)
                continue
            if not line.strip():
                continue
            where = f"{name}:{n}"
            if "\t" in line:
                err(where, "tab in a sentence")
            g = check_phrase(where, line, 13, 200)
            gender[g] += 1
            key = import_form(line)
            if key in seen:
                err(where, f"same as line {seen[key]}: {line}")
            seen[key] = n
            count += 1
            per_topic[current] += 1
            if line.rstrip().endswith("?"):
                questions += 1
    if not 5000 <= count:
        err(name, f"{count} sentences, at least 5000 expected")
    # A question put to her should find statements that answer it, not
    # questions of the base phrased as the person's own.
    if questions * 100 > QUESTION_CEILING * count:
        err(name, f"{questions} of {count} sentences are questions "
                  f"({100 * questions / max(1, count):.1f} %), at most "
                  f"{QUESTION_CEILING} % allowed")
    if len(set(topics)) < 40:
        err(name, f"{len(set(topics))} topics, at least 40 expected")
    if len(set(topics)) != len(topics):
        dup = [t for t, c in Counter(topics).items() if c > 1]
        warn(name, f"topic headers used more than once: {dup}")
    return count, per_topic, gender, questions, list(seen)


def check_endings():
    name = "endings.tsv"
    table = {}
    for n, f in records(name, 6):
        where = f"{name}:{n}"
        ok, typ, pad, rod, chi, bonus = f
        if not check_upper_word(where, ok, 5, 2):
            continue
        if typ not in TYP_CODES:
            err(where, f"unknown TYP {typ!r}")
        if pad not in PAD_CODES or len(pad) != 1:
            err(where, f"unknown PAD {pad!r}")
        if rod not in ROD_CODES or len(rod) != 1:
            err(where, f"unknown ROD {rod!r}")
        if chi not in CHI_CODES or len(chi) != 1:
            err(where, f"unknown CHI {chi!r}")
        if not bonus.isdigit() or not 0 <= int(bonus) <= 3:
            err(where, f"IVESOK {bonus!r} not 0-3")
        if ok in table:
            err(where, f"ending {ok} listed twice")
        table[ok] = (typ + pad + rod + chi, bonus)
    if not 400 <= len(table) <= 700:
        err(name, f"{len(table)} endings, 400-700 expected")
    # The classes the analysis relies on, for words that show the fault when
    # an ending is missing or shadowed by a longer one.
    expect = [
        ("ГЛ", "М", "СКАЗАЛ ХОТЕЛ БЫЛ ПОШЕЛ ГОВОРИЛ ВЕРНУЛ ГУЛЯЛ УЧИЛСЯ ВЕРНУЛСЯ "
                    "ЗАБЫЛ СМОГ ПОМОГ УСТАЛ ПОНЯЛ ВИДЕЛ ПРИШЕЛ ЛЕГ ВЫРОС ЗАМЕРЗ ОШИБСЯ"),
        ("ГЛ", "Ж", "СКАЗАЛА ХОТЕЛА БЫЛА ПОШЛА ГОВОРИЛА ВЕРНУЛА УЧИЛАСЬ УСТАЛА "
                    "СМОГЛА ПОНЯЛА ВИДЕЛА"),
        ("СУ", "И", "КНИГА СОБАКА МАШИНА ЖУРНАЛ ВОКЗАЛ СЕРИАЛ ЗНАНИЕ МНЕНИЕ СЧАСТЬЕ "
                    "ПОГОДА МУЗЫКА ДЕВОЧКА УЧИТЕЛЬ ПИСАТЕЛЬ КРОКОДИЛ ОТВЕТ СОВЕТ"),
        ("ПР", "И", "КРАСНЫЙ СИНИЙ БОЛЬШОЙ ДОБРАЯ НОВОЕ ХОРОШИЕ СТАРЫЕ ЛЕТНИЕ"),
    ]
    for typ, mark, words in expect:
        for w in words.split():
            got = okon(w, table)
            cls = got[0] if got else "СУ"
            if typ == "ГЛ":
                ok = cls.startswith("ГЛ") and cls[3:4] == mark
            else:
                ok = cls.startswith(typ + mark)
            if not ok:
                err(name, f"{w} is classed {cls!r}, expected {typ} {mark}")
    return table


def check_words():
    name = "words.tsv"
    entries = defaultdict(list)
    seen = set()
    for n, f in records(name, 3):
        where = f"{name}:{n}"
        w, ln, ves = f
        if not check_upper_word(where, w, 20, 3):
            continue
        if not ln.isdigit() or not 1 <= int(ln) <= len(w):
            err(where, f"LEN {ln!r} must be 1..{len(w)}")
            continue
        if ves != "0":
            err(where, "VES must be 0")
        if w in seen:
            err(where, f"{w} listed twice")
        seen.add(w)
        entries[w[:3]].append((w, int(ln)))
    if not 300 <= len(seen) <= 900:
        err(name, f"{len(seen)} words, 300-900 expected")
    return WordList(entries)


def check_list(name, lo, hi, maxlen=20):
    words = []
    for n, w in records(name):
        if check_upper_word(f"{name}:{n}", w, maxlen):
            if w in words:
                err(f"{name}:{n}", f"{w} listed twice")
            words.append(w)
    if not lo <= len(words) <= hi:
        err(name, f"{len(words)} rows, {lo}-{hi} expected")
    return words


def check_triads(wl):
    name = "triads.tsv"
    seen = set()
    rel = Counter()
    rows = []
    for n, f in records(name, 3):
        where = f"{name}:{n}"
        a, r, b = f
        if not (check_upper_word(where, a) and check_upper_word(where, b)):
            continue
        if r not in REL_CODES:
            err(where, f"unknown relation letter {r!r}")
        if (a, b) in seen:
            err(where, f"triad {a} - {b} listed twice")
        if a == b:
            err(where, f"{a} associated with itself")
        seen.add((a, b))
        if stem(a, wl) and stem(a, wl) == stem(b, wl):
            err(where, f"{a} and {b} have the same stem, the triad adds nothing")
        rel[r] += 1
        for w in (a, b):
            if not stem(w, wl):
                err(where, f"{w} has no stem (too short and not in words.tsv)")
        rows.append((a, r, b))
    if len(rows) < 1000:
        err(name, f"{len(rows)} triads, at least 1000 expected")
    # A triad scan stops at the first word A whose stem differs from the
    # sought one, so one word must not be spelt two ways as word A.
    by_stem = defaultdict(set)
    for a, _, _ in rows:
        by_stem[stem(a, wl)].add(a)
    for s, ws in by_stem.items():
        if len(ws) > 1:
            warn(name, f"word A with stem {s} spelt several ways: {sorted(ws)}")
    return rows, rel


def check_pairs(wl):
    name = "pairs.tsv"
    seen = set()
    count = 0
    for n, f in records(name, 4):
        where = f"{name}:{n}"
        if not all(check_upper_word(where, w) for w in f):
            continue
        for w in f:
            if not stem(w, wl):
                err(where, f"{w} has no stem (too short and not in words.tsv)")
        if (f[0], f[1]) in seen:
            err(where, f"pair {f[0]} {f[1]} listed twice")
        seen.add((f[0], f[1]))
        count += 1
    if not 100 <= count <= 200:
        err(name, f"{count} pairs, 100-200 expected")
    return count


def check_farewells():
    name = "farewells.txt"
    seen = set()
    for n, line in records(name):
        where = f"{name}:{n}"
        check_phrase(where, line, 5, 200)
        if line.upper() in seen:
            err(where, "listed twice")
        seen.add(line.upper())
    if not 30 <= len(seen) <= 50:
        err(name, f"{len(seen)} phrases, 30-50 expected")
    return len(seen)


def check_const():
    name = "const.tsv"
    got = {}
    path = os.path.join(HERE, name)
    if not os.path.exists(path):
        err(name, "file missing")
        return got
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 2:
                err(f"{name}:{n}", f"expected FIELD TAB VALUE: {line!r}")
                continue
            k, v = parts
            if k in got:
                err(f"{name}:{n}", f"{k} set twice")
            if k not in CONST_FIELDS:
                err(f"{name}:{n}", f"unknown field {k}")
            elif k not in CONST_TEXT and not re.fullmatch(r"-?\d+", v):
                err(f"{name}:{n}", f"{k} must be a whole number: {v!r}")
            got[k] = v
    for k in CONST_FIELDS:
        if k not in got:
            err(name, f"{k} missing")
    if got.get("KOD") != "DEKOD":
        err(name, "KOD must be DEKOD")
    if got.get("IZANJAT", None) != "":
        err(name, "IZANJAT must be empty (base not in use)")
    if got.get("INET", "").startswith("ДА"):
        err(name, "INET must not begin with ДА")
    return got


# ---------------------------------------------------------------- reports

def report(sent_keys, wl, triads, endings):
    tri_stems = set()
    for a, _, b in triads:
        tri_stems.add(stem(a, wl))
        tri_stems.add(stem(b, wl))
    covered = 0
    stem_forms = defaultdict(Counter)
    for s in sent_keys:
        hit = False
        for w, _ in split_words(s):
            if wordlen(w) <= 0:
                continue
            st = stem(w, wl)
            if not st:
                continue
            stem_forms[st][w] += 1
            if st in tri_stems and len(st) >= 4:
                hit = True
        covered += hit
    print(f"sentences with a word whose stem (4+ letters) is in a triad: "
          f"{covered} of {len(sent_keys)} ({100 * covered / max(1, len(sent_keys)):.1f} %)")
    print("most frequent stems and their word forms:")
    top = sorted(stem_forms.items(), key=lambda kv: -sum(kv[1].values()))[:150]
    for st, forms in top:
        print(f"  {st:8} {sum(forms.values()):4}  " +
              " ".join(f"{w}:{c}" for w, c in forms.most_common(8)))


def main():
    selftest()
    count, per_topic, gender, questions, keys = check_sentences()
    endings = check_endings()
    wl = check_words()
    prefixes = check_list("prefixes.txt", 40, 60, 8)
    homonyms = check_list("homonyms.txt", 100, 300)
    triads, rel = check_triads(wl)
    pairs = check_pairs(wl)
    fare = check_farewells()
    samoob = check_list("samoob.txt", 10, 30)
    const = check_const()

    for w in warnings:
        print("warning:", w)
    print(f"sentences {count} ({questions} questions) in {len(per_topic)} topics; "
          f"POLFRAZ marks {dict(gender)}")
    print(f"endings {len(endings)}, words {sum(len(v) for v in wl.entries.values())}, "
          f"prefixes {len(prefixes)}, homonyms {len(homonyms)}, triads {len(triads)} "
          f"{dict(rel)}, pairs {pairs}, farewells {fare}, samoob {len(samoob)}, "
          f"const {len(const)} fields")
    if "--report" in sys.argv:
        for t, c in per_topic.items():
            print(f"  {c:4}  {t}")
        report(keys, wl, triads, endings)
    for e in errors:
        print("ERROR:", e)
    if errors:
        print(f"{len(errors)} errors")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
