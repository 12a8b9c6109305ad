/*
 * Declines single Russian words by rule. declineNoun picks a helper from the word's last letter
 * and the given gender: the masculine hard, soft and -й helpers, the first and third declensions,
 * neuter or plural. declineAdjective picks its endings from the last two letters. adjectiveGender
 * and guessNounGender classify a word so the caller can choose between these. Stems that lose or
 * change a vowel, and the stress that picks "ом" or "ем", come from lookup tables consulted by
 * obliqueStem and instrumentalAfterHusher. Case 1 returns the word as given; cases 2 to 6 build
 * stem plus ending.
 */
#include "words.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace padeg {

namespace {

// Exact, linear comparison against a short literal list, so no folding happens here and the caller
// must pass the form the list is written in.
bool oneOf(View w, std::initializer_list<View> list) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

bool endsWithAny(View w, std::initializer_list<View> list) {
    for (View s : list)
        if (endsWith(w, s)) return true;
    return false;
}

// stem + the ending of case c (endings are listed from the genitive on).
Text form(View stem, int c, const std::array<View, 5> &endings) {
    Text out(stem);
    // Case c takes endings[c - 2]: the genitive takes index 0 and the prepositional index 4.
    // Callers return early for case 1, which this index cannot take.
    out += endings[c - 2];
    return out;
}

// ---- masculine nouns in a consonant: fleeting vowels and the instrumental ending --------

// Common nouns whose last vowel drops in the other cases, beyond the -ёк and -ец rules.
struct Fleeting {
    View word;
    View stem;
};
// Matched exactly against the unfolded word, so words containing ё are listed in both spellings.
constexpr Fleeting kCommonFleeting[] = {
    {u"городок", u"городк"}, {u"кружок", u"кружк"}, {u"уголок", u"уголк"},
    {u"звонок", u"звонк"}, {u"стрелок", u"стрелк"}, {u"участок", u"участк"},
    {u"посёлок", u"посёлк"}, {u"поселок", u"поселк"}, {u"подросток", u"подростк"},
    {u"листок", u"листк"}, {u"цветок", u"цветк"}, {u"кусок", u"куск"},
    {u"отрезок", u"отрезк"}, {u"промежуток", u"промежутк"}, {u"садок", u"садк"},
    {u"ребёнок", u"ребёнк"}, {u"ребенок", u"ребенк"}, {u"день", u"дн"},
    {u"ремень", u"ремн"}, {u"угол", u"угл"}, {u"узел", u"узл"}, {u"посол", u"посл"},
    {u"орёл", u"орл"}, {u"котёл", u"котл"}, {u"козёл", u"козл"}, {u"лев", u"льв"},
};
// Nouns in -ец that keep their vowel.
constexpr View kKeepEts[] = {u"кузнец", u"мудрец", u"жрец", u"чтец", u"близнец", u"истец"};

// First names with a fleeting or changing vowel.
constexpr Fleeting kNameFleeting[] = {
    {u"павел", u"павл"}, {u"лев", u"льв"}, {u"пётр", u"петр"}, {u"петр", u"петр"},
};

// Surnames keep their vowel in the other cases when they are not a Russian word of their own
// (a surname is a name and should be recognisable: "Кравец" - "Кравеца", "Журавель" -
// "Журавеля"). A surname that is a common noun with a fleeting vowel is declined as that noun,
// as usage and the reference grammars give it: "Рубец" - "Рубца", "Соловей" - "Соловья",
// "Орёл" - "Орла". Nouns that keep their vowel (кузнец - кузнеца, мудрец, беглец, мертвец,
// швец, чернец) are not here and keep it as surnames too, and so do the surnames whose usage
// is split or that come from another language's word (Перец - Переца, Немец, Заяц, Кобец).
// `stressed` tells the instrumental: "Рубцом", "Соловьём" under a stressed ending, "Горцем",
// "Ульем" without one.
struct SurnameFleeting {
    View word;       // folded nominative
    View stem;       // the stem of the other cases
    bool stressed;   // the endings are stressed
};
// Matched against the folded word, so the -ёл entries are spelled with е. The stem replaces the
// whole nominative in cases 2 to 6.
constexpr SurnameFleeting kSurnameFleeting[] = {
    // -ец
    {u"рубец", u"рубц", true}, {u"скворец", u"скворц", true}, {u"огурец", u"огурц", true},
    {u"жеребец", u"жеребц", true}, {u"купец", u"купц", true}, {u"певец", u"певц", true},
    {u"борец", u"борц", true}, {u"гонец", u"гонц", true}, {u"стрелец", u"стрельц", true},
    {u"молодец", u"молодц", true}, {u"удалец", u"удальц", true}, {u"слепец", u"слепц", true},
    {u"глупец", u"глупц", true}, {u"творец", u"творц", true}, {u"дворец", u"дворц", true},
    {u"ловец", u"ловц", true}, {u"резец", u"резц", true}, {u"самец", u"самц", true},
    {u"песец", u"песц", true}, {u"гребец", u"гребц", true}, {u"косец", u"косц", true},
    {u"жилец", u"жильц", true}, {u"писец", u"писц", true}, {u"делец", u"дельц", true},
    {u"малец", u"мальц", true}, {u"продавец", u"продавц", true}, {u"отец", u"отц", true},
    {u"ларец", u"ларц", true}, {u"пловец", u"пловц", true}, {u"боец", u"бойц", true},
    {u"птенец", u"птенц", true}, {u"чепец", u"чепц", true}, {u"скопец", u"скопц", true},
    {u"телец", u"тельц", true}, {u"вдовец", u"вдовц", true}, {u"старец", u"старц", false},
    {u"торговец", u"торговц", false}, {u"горец", u"горц", false}, {u"палец", u"пальц", false},
    {u"танец", u"танц", false},
    // -ей
    {u"соловей", u"соловь", true}, {u"воробей", u"воробь", true}, {u"муравей", u"муравь", true},
    {u"ручей", u"ручь", true}, {u"репей", u"репь", true}, {u"улей", u"уль", false},
    // -ёл
    {u"орел", u"орл", true}, {u"козел", u"козл", true}, {u"осел", u"осл", true},
};

// Linear scan that returns a pointer into the static table, or null when the surname is not
// listed.
const SurnameFleeting *surnameFleeting(View folded) {
    for (const auto &f : kSurnameFleeting)
        if (f.word == folded) return &f;
    return nullptr;
}

// Surnames in -иец, -еец, -аец (Индиец, Кореец, Китаец): the vowel before ц gives way to й,
// as in the nouns, and the ending is not stressed ("Корейцем").
bool isVowelEtsSurname(View folded) {
    const std::size_t n = folded.size();
    return n >= 5 && endsWith(folded, u"ец") && (folded[n - 3] == u'и' || folded[n - 3] == u'е' || folded[n - 3] == u'а');
}

// Returns the stem for cases 2 to 6. First names and surnames use only their own tables and rules.
// Patronymics keep the whole word. Common nouns try the table, then the -ёк rule, then the -ец
// rule.
Text obliqueStem(View lw, NounKind kind) {
    auto lookup = [&](const auto &table) -> const View * {
        for (const auto &f : table)
            if (f.word == lw) return &f.stem;
        return nullptr;
    };
    if (kind == NounKind::FirstName) {
        if (auto s = lookup(kNameFleeting)) return Text(*s);
        return Text(lw);
    }
    if (kind == NounKind::Surname) {
        // Folding lets "орёл" find the "орел" entry; the returned stem is the table's lower-case
        // one.
        const Folded f = fold(lw);
        if (auto s = surnameFleeting(f)) return Text(s->stem);
        // Example: "кореец" gives "коре" + "йц" = "корейц", so the genitive is "корейца".
        if (isVowelEtsSurname(f)) return Text(lw.substr(0, lw.size() - 2)) + u"йц";
        return Text(lw);
    }
    if (kind != NounKind::Common)
        return Text(lw);
    if (auto s = lookup(kCommonFleeting)) return Text(*s);
    const std::size_t n = lw.size();
    // -ёк: ларёк - ларька, паренёк - паренька, боёк - бойка.
    if (n >= 4 && endsWith(lw, u"ёк")) {
        Text stem(lw.substr(0, n - 2));
        // "ларёк" gives stem "лар", which ends in a consonant, so "ларьк"; "боёк" gives "бо",
        // which ends in a vowel, so "бойк".
        stem += isVowel(stem.back()) ? u"йк" : u"ьк";
        return stem;
    }
    // -ец: продавец - продавца, боец - бойца, владелец - владельца.
    if (n >= 4 && endsWith(lw, u"ец") && std::find(std::begin(kKeepEts), std::end(kKeepEts), lw) == std::end(kKeepEts)
        && syllables(lw) >= 2) {
        // One-syllable words and the listed nouns keep their vowel. Example: "владелец" leaves
        // "владел", whose л takes a soft sign, giving "владельц".
        Text stem(lw.substr(0, n - 2));
        const char16_t before = stem.back();
        if (isVowel(before)) stem += u"йц";
        else if (before == u'л') stem += u"ьц";
        else stem += u"ц";
        return stem;
    }
    return Text(lw);
}

// The instrumental ending of a masculine noun in a hushing consonant or ц: "ом" under
// stress, "ем" without it. Stress is not written, so it is guessed from the word's shape.
View instrumentalAfterHusher(View lw, NounKind kind) {
    const int syl = syllables(lw);
    const char16_t last = lw.back();
    switch (kind) {
    case NounKind::Patronymic:
        // Only these four patronymics take the stressed ending; any other, such as "иванович",
        // gets "ем".
        return oneOf(fold(lw), {u"ильич", u"кузьмич", u"лукич", u"фомич"}) ? u"ом" : u"ем";
    case NounKind::FirstName:
        return u"ем";
    case NounKind::Surname: {   // Ткачом, Кравецом, Рубцом; Бабичем, Шушкевичем, Горцем, Корейцем
        const Folded f = fold(lw);
        if (auto s = surnameFleeting(f)) return s->stressed ? u"ом" : u"ем";
        if (isVowelEtsSurname(f)) return u"ем";
        // Unlisted surnames take "ом" when they have one syllable or end in -ец, for example
        // "ткач" gives "ткачом". Others take "ем", for example "бабич" gives "бабичем".
        return (syl <= 1 || endsWith(f, u"ец")) ? u"ом" : u"ем";
    }
    case NounKind::Common:
        break;
    }
    if (last == u'ц') {
        if (endsWith(lw, u"ец") && lw.size() >= 3) {
            const char16_t before = lw[lw.size() - 3];
            // "уроженец" has four vowels and н before -ец, so it takes "ем"; "продавец" has в
            // there, so it takes "ом".
            if (syl >= 3 && (before == u'н' || before == u'д' || isVowel(before)))
                return u"ем";   // уроженец, выходец, китаец
            return u"ом";       // продавец, отец, кузнец
        }
        return syl <= 1 ? u"ом" : u"ем";
    }
    // The match runs on the unfolded word, so "врач" (one syllable) and "кирпич" (-ич) both take
    // "ом".
    if (syl <= 1 || endsWithAny(lw, {u"ач", u"ич", u"аж"}))
        return u"ом";           // врач, ткач, кирпич, этаж
    return u"ем";               // сторож, товарищ
}

// Masculine nouns in -ь whose endings are stressed (instrumental "-ём").
constexpr View kStressedSoft[] = {
    u"секретарь", u"вратарь", u"звонарь", u"царь", u"главарь", u"пономарь", u"кобзарь",
    u"словарь", u"календарь", u"инвентарь", u"рубль", u"корабль", u"кремль", u"руль", u"конь",
};

// Also matches a hyphenated compound whose last part is listed, such as one ending in
// "-секретарь". The comparison uses the folded word.
bool stressedSoft(View lw) {
    const Folded f = fold(lw);
    for (View w : kStressedSoft)
        if (f == w || endsWith(f, Text(u"-") + Text(w))) return true;
    return false;
}

// The nominative and the inanimate accusative keep the original word, vowel included. Only the
// oblique cases use the changed stem: "звонок" becomes "звонка" in the genitive and stays "звонок"
// in the accusative.
Text masculineHard(View lw, int c, bool animate, NounKind kind) {
    const Text stem = obliqueStem(lw, kind);
    const char16_t last = lw.back();
    const bool hush = isHusher(last) || last == u'ц';
    const View instr = hush ? instrumentalAfterHusher(lw, kind) : View(u"ом");
    switch (c) {
    case 2: return stem + u"а";
    case 3: return stem + u"у";
    // An animate accusative repeats the genitive.
    case 4: return animate ? stem + u"а" : Text(lw);
    case 5: return stem + Text(instr);
    // Any case number not listed above, the prepositional included, takes "е".
    default: return stem + u"е";
    }
}

// Drops the final ь. Example: "секретарь" gives "секретар" and, being listed as stressed, the
// instrumental "секретарём".
Text masculineSoft(View lw, int c, bool animate) {   // -ь
    const Text stem(lw.substr(0, lw.size() - 1));
    switch (c) {
    case 2: return stem + u"я";
    case 3: return stem + u"ю";
    case 4: return animate ? stem + u"я" : Text(lw);
    case 5: return stem + (stressedSoft(lw) ? u"ём" : u"ем");
    default: return stem + u"е";
    }
}

Text masculineJot(View lw, int c, bool animate, NounKind kind) {    // -й
    if (kind == NounKind::Surname) {   // Соловей - Соловья, Соловьём
        // Listed surnames take the table stem and stress. Other -й words just lose the й.
        if (auto s = surnameFleeting(fold(lw))) {
            const Text stem(s->stem);
            switch (c) {
            case 2: return stem + u"я";
            case 3: return stem + u"ю";
            case 4: return animate ? stem + u"я" : Text(lw);
            case 5: return stem + (s->stressed ? u"ём" : u"ем");
            default: return stem + u"е";
            }
        }
    }
    const Text stem(lw.substr(0, lw.size() - 1));
    // A stem in и takes the prepositional "и": "гений" gives "гении", other stems take "е".
    const bool ii = !stem.empty() && stem.back() == u'и';
    switch (c) {
    case 2: return stem + u"я";
    case 3: return stem + u"ю";
    case 4: return animate ? stem + u"я" : Text(lw);
    case 5: return stem + u"ем";
    default: return stem + (ii ? u"и" : u"е");
    }
}

Text firstDeclension(View lw, int c, NounKind kind) {   // -а, -я
    const Folded f = fold(lw);
    const Text stem(lw.substr(0, lw.size() - 1));
    // p is the last letter of the stem, or a space when the word is one letter long, so the class
    // checks below see no special letter.
    const char16_t p = stem.empty() ? u' ' : toLower(stem.back());
    if (f.back() == u'а') {
        // After г, к, х or a hushing consonant the genitive takes "и": "книга" gives "книги",
        // "кафедра" gives "кафедры".
        const bool soft = isVelar(p) || isHusher(p);
        switch (c) {
        case 2: return stem + (soft ? u"и" : u"ы");
        case 3: return stem + u"е";
        case 4: return stem + u"у";
        case 5: return stem + ((isHusher(p) || p == u'ц') ? u"ей" : u"ой");
        default: return stem + u"е";
        }
    }
    // -я
    const bool ii = p == u'и';
    View instr = u"ей";
    // "судья" and "статья" have two vowels and end in -ья, so they take the stressed "ёй". The
    // exception applies only to common nouns, and "илья" is matched by name.
    if (f == u"илья" || (kind == NounKind::Common && endsWith(f, u"ья") && syllables(f) <= 2))
        instr = u"ёй";   // Ильёй, судьёй, статьёй
    switch (c) {
    case 2: return stem + u"и";
    // Words in -ия take "и" in the dative and prepositional: "мария" gives "марии".
    case 3: return stem + (ii ? u"и" : u"е");
    case 4: return stem + u"ю";
    case 5: return stem + Text(instr);
    default: return stem + (ii ? u"и" : u"е");
    }
}

// The accusative repeats the nominative, and the default branch gives the instrumental: "дверь"
// gives "дверью".
Text thirdDeclension(View lw, int c) {   // feminine -ь
    const Text stem(lw.substr(0, lw.size() - 1));
    switch (c) {
    case 2: case 3: case 6: return stem + u"и";
    case 4: return Text(lw);
    default: return stem + u"ью";
    }
}

Text neuter(View lw, int c) {
    const Text stem(lw.substr(0, lw.size() - 1));
    const char16_t last = toLower(lw.back());
    if (last == u'о') {
        static constexpr std::array<View, 5> e = {u"а", u"у", u"о", u"ом", u"е"};
        return form(stem, c, e);
    }
    const char16_t p = stem.empty() ? u' ' : toLower(stem.back());
    // "училище" has щ before the ending, so the instrumental is "училищем" and the prepositional
    // "училище".
    if (isHusher(p) || p == u'ц') {   // училище, полотенце
        static constexpr std::array<View, 5> e = {u"а", u"у", u"е", u"ем", u"е"};
        return form(stem, c, e);
    }
    // "управление" has the stem "управлени", so the prepositional is "управлении".
    if (p == u'и') {                   // управление
        static constexpr std::array<View, 5> e = {u"я", u"ю", u"е", u"ем", u"и"};
        return form(stem, c, e);
    }
    static constexpr std::array<View, 5> e = {u"я", u"ю", u"е", u"ем", u"е"};   // поле, здоровье
    return form(stem, c, e);
}

Text plural(View lw, int c, bool animate) {
    const Text stem(lw.substr(0, lw.size() - 1));
    const char16_t p = stem.empty() ? u' ' : toLower(stem.back());
    const char16_t last = toLower(lw.back());
    // Example: "студенты" is hard and takes "студентов" and "студентам". "ключи" has ч before и,
    // so its genitive is "ключей" but its dative is "ключам".
    const bool soft = last == u'и' && !isVelar(p) && !isHusher(p);
    const bool hush = isHusher(p);
    const Text gen = stem + (soft || hush ? u"ей" : u"ов");
    switch (c) {
    case 2: return gen;
    case 3: return stem + (soft ? u"ям" : u"ам");
    case 4: return animate ? gen : Text(lw);
    case 5: return stem + (soft ? u"ями" : u"ами");
    default: return stem + (soft ? u"ях" : u"ах");
    }
}

// i is the index of the letter just before the two-letter ending. For н, the letter before it
// decides: "синий" counts as soft, while "гений" has е there and counts as not soft, so it is not
// taken for an adjective.
bool softAdjectiveStem(View f, std::size_t i) {   // the letter before -ий / -ие
    const char16_t c = f[i];
    if (isVelar(c) || isHusher(c)) return true;
    if (c == u'н' && i > 0) {
        const char16_t b = f[i - 1];
        return !(b == u'е' || b == u'а' || b == u'я' || b == u'о' || b == u'у');
    }
    return false;
}

} // namespace

bool isIndeclinableLoan(View f) {
    if (oneOf(f, {u"бюро", u"депо", u"кино", u"метро", u"радио", u"кафе", u"ателье", u"фойе",
                  u"шоссе", u"кашне", u"пюре", u"резюме", u"казино", u"пальто", u"жюри",
                  u"интервью", u"трюмо", u"ранчо", u"кафе-бар", u"портмоне", u"досье", u"кредо"}))
        return true;
    const std::size_t n = f.size();
    // Any word ending in a vowel followed by о or е counts as a loan, for example "какао". A
    // preceding и is excluded, so nouns in -ие such as "управление" remain declinable.
    if (n >= 2 && (f.back() == u'о' || f.back() == u'е') && isVowel(f[n - 2]) && f[n - 2] != u'и')
        return true;   // радио, трио, фойе
    return false;
}

Gender adjectiveGender(View f) {
    const std::size_t n = f.size();
    // Words shorter than four letters, and any with a non-Cyrillic character, are never taken for
    // adjectives.
    if (n < 4 || !allCyrillicLetters(f)) return Gender::Unknown;
    const View e = f.substr(n - 2);
    if (e == u"ый") return Gender::Masculine;
    if (e == u"ой") {
        // Nouns in -ой are excluded, and so is any word ending in "строй".
        if (oneOf(f, {u"герой", u"покой", u"конвой", u"разбой", u"отбой", u"прибой", u"настрой",
                      u"забой", u"запой", u"устой", u"строй", u"слой", u"рой"})
            || endsWith(f, u"строй"))
            return Gender::Unknown;
        return Gender::Masculine;
    }
    if (e == u"ий") {
        // "третий" has т before -ий, which the soft-stem test would reject, so it is matched by
        // name.
        if (f == u"третий") return Gender::Masculine;
        return softAdjectiveStem(f, n - 3) ? Gender::Masculine : Gender::Unknown;
    }
    if (e == u"ая" || e == u"яя") return Gender::Feminine;
    if (e == u"ое" || e == u"ее") return Gender::Neuter;
    if (e == u"ые") return Gender::Plural;
    if (e == u"ие") return softAdjectiveStem(f, n - 3) ? Gender::Plural : Gender::Unknown;
    return Gender::Unknown;
}

Text declineAdjective(View lw, int c, bool animate) {
    const Folded f = fold(lw);
    const std::size_t n = f.size();
    // The stem is cut from the unfolded word to keep ё and letter case. The ending and the letter
    // before it come from the folded word.
    if (c == 1 || n < 3) return Text(lw);
    const Text stem(lw.substr(0, n - 2));
    const View e = View(f).substr(n - 2);
    const char16_t p = f[n - 3];
    const bool velarOrHusher = isVelar(p) || isHusher(p);
    // The ordinal "третий" keeps a soft sign before every ending: "третьего", "третьей". The
    // masculine and neuter forms share one table.
    if (f == u"третий" || f == u"третья" || f == u"третье") {
        const Text s = Text(lw.substr(0, n - 2));   // "трет"
        if (f == u"третья") {
            static constexpr std::array<View, 5> fe = {u"ьей", u"ьей", u"ью", u"ьей", u"ьей"};
            return form(s, c, fe);
        }
        // The inanimate masculine or neuter accusative repeats the nominative.
        if (c == 4 && !animate) return Text(lw);
        static constexpr std::array<View, 5> me = {u"ьего", u"ьему", u"ьего", u"ьим", u"ьем"};
        return form(s, c, me);
    }
    if (e == u"ый" || e == u"ой") {
        // A "ой" ending after г, к, х or a hushing consonant takes "им": "городской" gives
        // "городским". A "ый" ending always takes "ым".
        const View instr = (e == u"ой" && velarOrHusher) ? u"им" : u"ым";
        // In the accusative an inanimate word keeps its own nominative ending, "ый" or "ой".
        const std::array<View, 5> m = {u"ого", u"ому", animate ? u"ого" : e, instr, u"ом"};
        return form(stem, c, m);
    }
    if (e == u"ий") {
        // "высокий" has к before the ending, so it takes the hard endings: "высокого". "хороший"
        // and "синий" take the soft ones: "хорошего".
        if (isVelar(p)) {
            const std::array<View, 5> m = {u"ого", u"ому", animate ? u"ого" : u"ий", u"им", u"ом"};
            return form(stem, c, m);
        }
        const std::array<View, 5> m = {u"его", u"ему", animate ? u"его" : u"ий", u"им", u"ем"};
        return form(stem, c, m);
    }
    if (e == u"ая") {
        const bool stressed = oneOf(f, {u"большая", u"чужая"});
        // After a hushing consonant the ending is "ей" ("хорошая" gives "хорошей"). The two listed
        // words have a stressed ending and keep "ой".
        const View o = (isHusher(p) && !stressed) ? u"ей" : u"ой";
        const std::array<View, 5> fe = {o, o, u"ую", o, o};
        return form(stem, c, fe);
    }
    if (e == u"яя") {
        static constexpr std::array<View, 5> fe = {u"ей", u"ей", u"юю", u"ей", u"ей"};
        return form(stem, c, fe);
    }
    if (e == u"ое") {
        const std::array<View, 5> ne = {u"ого", u"ому", u"ое", velarOrHusher ? u"им" : u"ым", u"ом"};
        return form(stem, c, ne);
    }
    if (e == u"ее") {
        static constexpr std::array<View, 5> ne = {u"его", u"ему", u"ее", u"им", u"ем"};
        return form(stem, c, ne);
    }
    if (e == u"ые") {
        const std::array<View, 5> pl = {u"ых", u"ым", animate ? u"ых" : u"ые", u"ыми", u"ых"};
        return form(stem, c, pl);
    }
    if (e == u"ие") {
        const std::array<View, 5> pl = {u"их", u"им", animate ? u"их" : u"ие", u"ими", u"их"};
        return form(stem, c, pl);
    }
    return Text(lw);
}

Gender guessNounGender(View f) {
    if (f.empty()) return Gender::Unknown;
    const char16_t last = f.back();
    if (last == u'а' || last == u'я') {
        if (oneOf(f, {u"судья", u"староста", u"юноша", u"мужчина", u"дядя", u"слуга"}))
            return Gender::Masculine;
        return Gender::Feminine;
    }
    if (last == u'ь') {
        // The final cluster marks most feminine nouns: "новость" ends in "ть" and is feminine.
        // Words not matched here or in the list below, such as "день", are masculine.
        if (endsWithAny(f, {u"сть", u"ть", u"чь", u"шь", u"жь", u"щь", u"вь", u"бь", u"пь", u"мь",
                            u"фь", u"знь", u"зь", u"дь"}))
            return Gender::Feminine;
        if (oneOf(f, {u"модель", u"мебель", u"цель", u"роль", u"соль", u"боль", u"дуэль", u"артель",
                      u"дверь", u"ось", u"сеть", u"печь", u"связь"}))
            return Gender::Feminine;
        return Gender::Masculine;
    }
    if (last == u'о' || last == u'е' || last == u'ё') return Gender::Neuter;
    // A final ы or и is read as a plural.
    if (last == u'ы' || last == u'и') return Gender::Plural;
    return Gender::Masculine;
}

Text declineNoun(View lw, int c, Gender gender, bool animate, NounKind kind) {
    // Any character outside the Cyrillic block returns the word unchanged, whether a Latin letter,
    // a digit or a hyphen.
    if (c == 1 || lw.empty() || !allCyrillicLetters(lw)) return Text(lw);
    const Folded f = fold(lw);
    const char16_t last = f.back();
    if (gender == Gender::Plural) {
        if ((last == u'ы' || last == u'и') && f.size() >= 3) return plural(lw, c, animate);
        return Text(lw);
    }
    // Words in -а or -я take the first declension whatever gender is passed.
    if (last == u'а' || last == u'я') {
        if (f.size() < 2) return Text(lw);
        return firstDeclension(lw, c, kind);
    }
    if (last == u'ь') {
        if (f.size() < 2) return Text(lw);
        return gender == Gender::Feminine ? thirdDeclension(lw, c) : masculineSoft(lw, c, animate);
    }
    if (last == u'й') {
        // A feminine word ending in -й or a consonant is returned unchanged.
        if (gender == Gender::Feminine || f.size() < 2) return Text(lw);
        return masculineJot(lw, c, animate, kind);
    }
    if (isCyrConsonant(last)) {
        if (gender == Gender::Feminine) return Text(lw);
        return masculineHard(lw, c, animate, kind);
    }
    // Only common neuter nouns of three letters or more decline in -о or -е, and listed or
    // vowel-final loans are excluded. Names in -о stay as written.
    if ((last == u'о' || last == u'е' || last == u'ё') && kind == NounKind::Common
        && gender == Gender::Neuter && f.size() >= 3 && !isIndeclinableLoan(f))
        return neuter(lw, c);
    return Text(lw);
}

} // namespace padeg
