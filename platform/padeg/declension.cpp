#include "declension.h"

#include "words.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace padeg {

namespace {

bool oneOf(View w, std::initializer_list<View> list) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

bool endsWithAny(View w, std::initializer_list<View> list) {
    for (View s : list)
        if (endsWith(w, s)) return true;
    return false;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0;
}

// A run of non-blank characters of the text; `core` is the part a rule may change (the
// token without opening and closing punctuation around it).
struct Token {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t coreStart = 0;
    std::size_t coreLength = 0;
};

std::vector<Token> tokenize(View text) {
    std::vector<Token> tokens;
    tokens.reserve(8);
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        Token t;
        t.start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        t.length = i - t.start;
        std::size_t b = t.start, e = i;
        while (b < e && text[b] == u'(') ++b;
        while (e > b && oneOf(text.substr(e - 1, 1), {u",", u";", u":", u")", u"!", u"?"})) --e;
        t.coreStart = b;
        t.coreLength = e - b;
        tokens.push_back(t);
    }
    return tokens;
}

// Letters, with single hyphens between letters: "Римский-Корсаков", "инженер-программист".
bool isPlainWord(View w) {
    if (w.empty() || !isCyrillic(w.front()) || !isCyrillic(w.back())) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (isCyrillic(w[i])) continue;
        if (w[i] == u'-' && isCyrillic(w[i - 1]) && isCyrillic(w[i + 1])) continue;
        return false;
    }
    return true;
}

// The parts of a word between hyphens. Words have a few parts at most, so they are kept in
// the object itself; a longer chain of parts goes on the heap.
class Parts {
public:
    explicit Parts(View w) {
        std::size_t b = 0;
        for (std::size_t i = 0; i <= w.size(); ++i) {
            if (i == w.size() || w[i] == u'-') {
                add(w.substr(b, i - b));
                b = i + 1;
            }
        }
    }
    std::size_t size() const { return count_; }
    const View *begin() const { return count_ <= kInline ? inline_.data() : more_.data(); }
    const View *end() const { return begin() + count_; }
    View operator[](std::size_t k) const { return begin()[k]; }
    View front() const { return begin()[0]; }
    View back() const { return begin()[count_ - 1]; }

private:
    void add(View part) {
        if (count_ < kInline) {
            inline_[count_++] = part;
            return;
        }
        if (count_ == kInline) more_.assign(inline_.begin(), inline_.end());
        more_.push_back(part);
        ++count_;
    }
    static constexpr std::size_t kInline = 6;
    std::array<View, kInline> inline_{};
    std::vector<View> more_;
    std::size_t count_ = 0;
};

Parts splitHyphens(View w) { return Parts(w); }

// Applies `declineLower` (lower case in, lower case out) to a word and restores its case.
template <typename F>
Text declineCased(View word, F declineLower) {
    return matchCase(word, declineLower(lower(word)));
}

// ---- full names ------------------------------------------------------------------------

bool isInitials(View t) {
    if (t.empty() || t.back() != u'.') return false;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t letters = 0;
        while (i < t.size() && isLetter(t[i])) { ++i; ++letters; }
        if (letters < 1 || letters > 2 || i >= t.size() || t[i] != u'.') return false;
        ++i;
        if (i < t.size() && t[i] == u'-') ++i;
    }
    return true;
}

bool isPatronymicMarker(View f) {
    return oneOf(f, {u"оглы", u"улы", u"уулу", u"кызы", u"гызы"});
}

bool isPatronymic(View f) {
    if (f.size() < 5) return false;
    if (endsWithAny(f, {u"вич", u"вна", u"ична", u"инична"})) return true;
    return oneOf(f, {u"ильич", u"кузьмич", u"лукич", u"фомич", u"никитич", u"саввич"});
}

Gender patronymicGender(View f) {
    if (endsWithAny(f, {u"-кызы", u"-гызы"})) return Gender::Feminine;   // Гейдар-кызы
    if (endsWithAny(f, {u"-оглы", u"-улы", u"-уулу"})) return Gender::Masculine;
    if (endsWith(f, u"ич")) return Gender::Masculine;
    if (endsWith(f, u"на")) return Gender::Feminine;
    return Gender::Unknown;
}

Gender nameGender(View f) {
    if (oneOf(f, {u"любовь", u"нинель", u"адель", u"ассоль", u"рахиль", u"юдифь", u"эсфирь", u"руфь",
                  u"айгуль", u"гузель", u"кармен", u"ирен", u"элен", u"мэри", u"натали", u"мари",
                  u"софи", u"нелли", u"элли", u"бетти", u"долорес", u"ингрид", u"эстер", u"жизель",
                  u"изабель", u"николь", u"шанталь", u"рут", u"гульнур", u"айнур", u"динур"}))
        return Gender::Feminine;
    if (f.find(u"гуль") != View::npos) return Gender::Feminine;
    if (oneOf(f, {u"саша", u"женя", u"валя", u"слава", u"шура", u"сева"}))
        return Gender::Unknown;
    const char16_t last = f.empty() ? u' ' : f.back();
    if (last == u'а' || last == u'я') {
        if (oneOf(f, {u"илья", u"никита", u"фома", u"кузьма", u"лука", u"савва", u"данила", u"гаврила",
                      u"иона", u"фока", u"аникита", u"лева", u"миша", u"паша", u"гоша", u"леша", u"алеша",
                      u"гриша", u"сережа", u"витя", u"костя", u"петя", u"ваня", u"вова", u"дима", u"федя",
                      u"толя", u"коля", u"юра", u"жора", u"вася", u"боря", u"гена", u"валера", u"митя",
                      u"кеша", u"яша", u"муса", u"мирза", u"иса", u"исса", u"мустафа", u"хамза",
                      u"абдулла", u"захария", u"илия", u"иеремия", u"зосима", u"сила", u"ерема",
                      u"емеля", u"добрыня", u"кирила", u"микола"}))
            return Gender::Masculine;
        return Gender::Feminine;
    }
    if (last == u'ь' || last == u'й' || isCyrConsonant(last)) return Gender::Masculine;
    return Gender::Unknown;
}

Gender surnameGender(View f) {
    for (View part : splitHyphens(f)) {
        const std::size_t n = part.size();
        if ((n >= 5 && endsWithAny(part, {u"ова", u"ева", u"ина", u"ына"}))
            || (n >= 4 && endsWithAny(part, {u"ая", u"яя"})))
            return Gender::Feminine;
        if ((n >= 4 && endsWithAny(part, {u"ов", u"ев", u"ин", u"ын", u"ый"}))
            || (n >= 5 && endsWithAny(part, {u"ский", u"цкий", u"ой"})))
            return Gender::Masculine;
    }
    return Gender::Unknown;
}

// First names that end like a surname in -ин/-ина.
bool isFirstNameInIn(View f) {
    return oneOf(f, {u"марина", u"ирина", u"галина", u"алина", u"полина", u"кристина", u"карина",
                     u"регина", u"антонина", u"валентина", u"екатерина", u"ангелина", u"арина",
                     u"зарина", u"эвелина", u"альбина", u"каролина", u"инна", u"нина", u"дина",
                     u"константин", u"валентин", u"вениамин", u"антонин", u"мартин", u"калин"});
}

// A word with the ending of a Russian surname (Иванов, Ахматова, Толстой, Горская, Рыжий).
bool looksLikeSurname(View f) {
    if (isFirstNameInIn(f)) return false;
    if (surnameGender(f) != Gender::Unknown) return true;
    // Adjectival -ий after к, х or a hushing letter; first names in -ий have other letters
    // there (Юрий, Василий, Аркадий, Евгений, Георгий).
    if (f.size() >= 4 && endsWith(f, u"ий")) {
        const char16_t p = f[f.size() - 3];
        return p == u'к' || p == u'х' || isHusher(p);
    }
    return false;
}

bool isPossessiveMasculine(View f) {
    if (f.size() >= 4 && endsWithAny(f, {u"ов", u"ев"})) return true;
    // -ин/-ын of one syllable is a foreign name (Грин, Кин): "Грином", not "Гриным".
    return f.size() >= 4 && endsWithAny(f, {u"ин", u"ын"}) && syllables(f) >= 2;
}
bool isPossessiveFeminine(View f) {
    return f.size() >= 5 && endsWithAny(f, {u"ова", u"ева", u"ина", u"ына"});
}
bool isAdjectivalMasculine(View f) {
    const std::size_t n = f.size();
    if (n >= 4 && endsWith(f, u"ый")) return true;
    if (n >= 4 && endsWith(f, u"ий") && isCyrConsonant(f[n - 3])) return true;
    return n >= 5 && endsWith(f, u"ой");
}
bool isAdjectivalFeminine(View f) {
    return f.size() >= 4 && endsWithAny(f, {u"ая", u"яя"});
}

// Surnames in -ин of foreign origin take "-ом" in the instrumental, like any noun.
bool isForeignIn(View f) {
    return oneOf(f, {u"дарвин", u"чаплин", u"франклин", u"кронин", u"гершвин", u"берлин", u"мерлин",
                     u"лорин", u"ассанж"});
}

// Foreign surnames in a stressed -а or -я (French and the like) do not decline: "картины Дега",
// "романы Дюма". The stress is not written, so they are known by name; the Slavic and
// Georgian surnames in -а (Сковорода, Окуджава) and those with -а unstressed (Гевара) decline.
bool isStressedForeignA(View f) {
    return oneOf(f, {u"дега", u"дюма", u"тома", u"золя", u"петипа", u"дюка", u"труайя", u"ферма"});
}

// Surnames made of a verb in the imperative and a noun, the Ukrainian type Непийпиво,
// Перебийнос, Нетудыхата, Подопригора, and those ending in the plural "ворота"
// (Закрийворота): they stay as they are in every case. A word with the suffix of a surname
// of its own (Верников, Держинский) is not one of them.
bool isVerbNounCompound(View f) {
    static constexpr View kVerbs[] = {
        u"непий", u"перебий", u"убий", u"вбий", u"забий", u"добий", u"пробий", u"розбий", u"добей",
        u"забей", u"непей", u"неплюй", u"нетуды", u"затули", u"задери", u"вырви", u"вирви",
        u"подопри", u"верни", u"держи", u"закрий",
    };
    if (endsWith(f, u"ворота")) return f.size() >= 9;
    for (View v : kVerbs)
        if (f.size() >= v.size() + 3 && f.starts_with(v)) return true;
    return false;
}

Text declineSurnamePart(View lw, int c, Gender g) {
    const Folded f = fold(lw);
    const std::size_t n = f.size();
    if (c == 1 || n < 2 || !allCyrillicLetters(f)) return Text(lw);
    const char16_t last = f.back();
    if (n >= 4 && endsWithAny(f, {u"ых", u"их"})) return Text(lw);           // Черных, Долгих
    if (oneOf(View(&last, 1), {u"о", u"е", u"и", u"у", u"ю", u"э", u"ы"}))    // Шевченко, Гёте
        return Text(lw);
    if (endsWith(f, u"ия")) return Text(lw);                                  // Данелия, Гулия
    if ((last == u'а' || last == u'я') && isVowel(f[n - 2]) && !isAdjectivalFeminine(f))
        return Text(lw);                                                      // Гамсахурдиа
    if ((last == u'а' || last == u'я') && isStressedForeignA(f)) return Text(lw);   // Дега, Золя
    if (!isPossessiveMasculine(f) && !isPossessiveFeminine(f) && !isAdjectivalMasculine(f)
        && !isAdjectivalFeminine(f) && isVerbNounCompound(f))
        return Text(lw);                                                      // Перебийнос
    if (g == Gender::Feminine) {
        if (isPossessiveFeminine(f)) {
            const Text stem(lw.substr(0, n - 1));
            return stem + (c == 4 ? u"у" : u"ой");
        }
        if (isAdjectivalFeminine(f)) return declineAdjective(lw, c, true);
        if (last == u'а' || last == u'я') return declineNoun(lw, c, Gender::Feminine, true, NounKind::Surname);
        return Text(lw);                                                      // Шевчук, Гоголь
    }
    if (isPossessiveMasculine(f) && !isForeignIn(f)) {
        switch (c) {
        case 2: case 4: return Text(lw) + u"а";
        case 3: return Text(lw) + u"у";
        case 5: return Text(lw) + u"ым";
        default: return Text(lw) + u"е";
        }
    }
    if (isAdjectivalMasculine(f)) return declineAdjective(lw, c, true);
    return declineNoun(lw, c, Gender::Masculine, true, NounKind::Surname);
}

// The first part of a double surname is declined when it is a surname of its own
// ("Римский-Корсаков", "Петрова-Водкина"), not when it only exists in the pair ("Бонч-Бруевич").
bool isSurnameOfItsOwn(View f, Gender g) {
    if (g == Gender::Feminine) return isPossessiveFeminine(f) || isAdjectivalFeminine(f);
    return isPossessiveMasculine(f) || isAdjectivalMasculine(f) || (f.size() >= 6 && endsWith(f, u"вич"));
}

Text declineSurname(View word, int c, Gender g) {
    const auto parts = splitHyphens(word);
    Text out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'-';
        const bool decline = k + 1 == parts.size() || isSurnameOfItsOwn(fold(parts[k]), g);
        if (decline)
            out += declineCased(parts[k], [&](View lw) { return declineSurnamePart(lw, c, g); });
        else
            out += parts[k];
    }
    return out;
}

Text declineFirstNamePart(View lw, int c, Gender g) {
    const Folded f = fold(lw);
    const std::size_t n = f.size();
    if (c == 1 || n < 2 || !allCyrillicLetters(f)) return Text(lw);
    const char16_t last = f.back();
    const bool declinable = last == u'а' || last == u'я' || last == u'ь'
        || (g != Gender::Feminine && (last == u'й' || isCyrConsonant(last)));
    if (!declinable) return Text(lw);
    if (last == u'а' && isVowel(f[n - 2])) return Text(lw);   // Франсуа, Ноа
    return declineNoun(lw, c, g == Gender::Feminine ? Gender::Feminine : Gender::Masculine, true,
                       NounKind::FirstName);
}

// A compound first name: the last part declines. A leading part in a consonant stays as it
// is, as in the Arabic names of Muslim peoples and in French and German double names
// ("Абдул-Рахима", "Нур-Ислама", "Жан-Поля"); leading parts in a vowel that do not decline stay
// too ("Абу-Бакра", "Хаджи-Мурата"); leading parts in -а/-я decline with the last ("Анны-Марии").
Text declineFirstName(View word, int c, Gender g) {
    const auto parts = splitHyphens(word);
    Text out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'-';
        const char16_t end = parts[k].empty() ? u' ' : toLower(parts[k].back());
        if (k + 1 < parts.size() && end != u'а' && end != u'я') {
            out += parts[k];
            continue;
        }
        out += declineCased(parts[k], [&](View lw) { return declineFirstNamePart(lw, c, g); });
    }
    return out;
}

Text declinePatronymicPart(View word, int c) {
    const Folded f = fold(word);
    const Gender g = patronymicGender(f);
    return declineCased(word, [&](View lw) { return declineNoun(lw, c, g, true, NounKind::Patronymic); });
}

Text declinePatronymic(View word, int c, Gender g) {
    const auto parts = splitHyphens(word);
    if (parts.size() > 1) {
        // "Гейдар-оглы": a patronymic with its marker stays as it is.
        if (isPatronymicMarker(fold(parts.back()))) return Text(word);
        // A hyphenated patronymic: every part that is a patronymic declines
        // ("Петровны-Ивановны"); the leading part of a compound father's name stays as it does
        // in the name itself ("Абдул-Керимовича", "Хаджи-Муратовича").
        if (isPatronymic(fold(parts.back()))) {
            Text out;
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (k) out += u'-';
                if (isPatronymic(fold(parts[k])))
                    out += declinePatronymicPart(parts[k], c);
                else
                    out += parts[k];
            }
            return out;
        }
        return declineFirstName(word, c, g);
    }
    const Folded f = fold(word);
    if (endsWith(f, u"ич") || endsWith(f, u"на")) return declinePatronymicPart(word, c);
    return declineFirstName(word, c, g);
}

enum class Role { Surname, FirstName, Patronymic, Keep };

struct NamePart {
    std::size_t tokenIndex;
    std::size_t offset;   // where the declinable word starts inside the token's core
    Role role = Role::Keep;
};

// ---- posts and units -------------------------------------------------------------------

bool isFunctionWord(View f) {
    return oneOf(f, {u"по", u"при", u"за", u"в", u"во", u"на", u"с", u"со", u"для", u"у", u"от", u"до",
                     u"из", u"о", u"об", u"обо", u"к", u"ко", u"без", u"под", u"над", u"перед", u"между",
                     u"через", u"и", u"или", u"а", u"но", u"как", u"не"});
}

// Governing participles that are always nouns in a post: what follows them is their object
// ("заведующий кафедрой", "исполняющий обязанности ректора", "управляющий делами").
bool isGoverningParticiple(View f) {
    return f.starts_with(u"заведующ") || f.starts_with(u"исполняющ") || f.starts_with(u"управляющ")
        || f.starts_with(u"командующ");
}

// Prefixes of compound nouns that never decline ("вице-ректор", "пресс-секретарь").
bool isFixedPrefix(View f) {
    if (oneOf(f, {u"вице", u"экс", u"обер", u"унтер", u"штаб", u"лейб", u"пресс", u"контр", u"топ",
                  u"бизнес", u"интернет", u"веб", u"медиа", u"мини", u"макси", u"супер", u"гипер",
                  u"шеф", u"поп", u"рок", u"арт", u"экспресс", u"премьер", u"генерал"}))
        return true;
    const char16_t last = f.empty() ? u' ' : f.back();
    return last == u'о' || last == u'е' || last == u'и' || last == u'у';
}

// Is `f` a noun in the nominative singular (or plural) that agrees with adjectives of `g`?
bool isHeadNoun(View f, Gender g) {
    if (f.size() < 2 || isFunctionWord(f)) return false;
    const View last = f.substr(f.size() - 1);
    const char16_t l = last.front();
    switch (g) {
    case Gender::Unknown:
        return true;
    case Gender::Masculine:
        if (endsWithAny(f, {u"ами", u"ями", u"ах", u"ях", u"ых", u"их", u"ым", u"им", u"ой", u"ей",
                            u"ою", u"ею", u"ого", u"его", u"ому", u"ему"}))
            return oneOf(f, {u"казначей", u"лакей", u"музей"});
        return isCyrConsonant(l) || l == u'ь' || l == u'й' || l == u'а' || l == u'я';
    case Gender::Feminine:
        if (endsWithAny(f, {u"ой", u"ей", u"ою", u"ею", u"ью"})) return false;
        // The genitive of a masculine post after a room: "приёмная ректора", "приёмная декана".
        if (endsWithAny(f, {u"ктора", u"ектора", u"декана", u"ректора"})) return false;
        return l == u'а' || l == u'я' || l == u'ь';
    case Gender::Neuter:
        if (endsWithAny(f, {u"ого", u"его", u"ому", u"ему"})) return false;
        return l == u'о' || l == u'е' || l == u'ё';
    case Gender::Plural:
        if (endsWithAny(f, {u"ых", u"их"})) return false;
        return l == u'ы' || l == u'и';
    }
    return false;
}

// The adjective gender of a word, looking at the last part of a compound adjective.
Gender wordAdjectiveGender(View word) {
    const auto parts = splitHyphens(word);
    const Folded f = fold(parts.back());
    const Gender g = adjectiveGender(f);
    if (g == Gender::Unknown) return g;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {   // учебно-методический
        const Folded p = fold(parts[k]);
        if (p.empty() || !(p.back() == u'о' || p.back() == u'е' || adjectiveGender(p) != Gender::Unknown))
            return Gender::Unknown;
    }
    return g;
}

Text declineAdjectiveWord(View word, int c, bool animate) {
    const auto parts = splitHyphens(word);
    Text out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'-';
        if (k + 1 == parts.size())
            out += declineCased(parts[k], [&](View lw) { return declineAdjective(lw, c, animate); });
        else
            out += parts[k];
    }
    return out;
}

Text declineNounWord(View word, int c, Gender agreed, bool animate, bool capsText) {
    const auto parts = splitHyphens(word);
    Text out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'-';
        const Folded f = fold(parts[k]);
        const bool last = k + 1 == parts.size();
        const bool abbreviation = parts[k].size() >= 2 && allUpper(parts[k]) && !capsText;
        if (abbreviation || (!last && isFixedPrefix(f))) {
            out += parts[k];
            continue;
        }
        Gender g = guessNounGender(f);
        // The agreed gender decides between the paradigms of -ь and of the plural; each part
        // of a compound noun ("секретарь-машинистка") otherwise keeps its own.
        if (agreed != Gender::Unknown && (f.back() == u'ь' || agreed == Gender::Plural || parts.size() == 1))
            g = agreed;
        out += declineCased(parts[k], [&](View lw) { return declineNoun(lw, c, g, animate, NounKind::Common); });
    }
    return out;
}

bool allCapsText(View text) {
    bool any = false;
    for (char16_t ch : text) {
        if (isLower(ch)) return false;
        if (isUpper(ch)) any = true;
    }
    return any;
}

Text declinePhrase(View text, int c, bool animate) {
    Text out(text);
    if (c == 1) return out;
    const auto tokens = tokenize(text);
    const bool caps = allCapsText(text);
    auto core = [&](std::size_t i) { return text.substr(tokens[i].coreStart, tokens[i].coreLength); };
    auto usable = [&](std::size_t i) {
        if (i >= tokens.size()) return false;
        const Token &t = tokens[i];
        if (t.coreStart != t.start) return false;   // a bracket before the word: a complement
        const View w = core(i);
        if (!isPlainWord(w)) return false;
        // A word in capitals is an abbreviation ("ИТ", "ООО"), unless the whole text is in capitals.
        for (View part : splitHyphens(w))
            if (part.size() >= 2 && allUpper(part) && !(caps && part.size() >= 4))
                return splitHyphens(w).size() > 1;   // "ИТ-отдел": the noun after it still declines
        return true;
    };

    std::vector<std::pair<std::size_t, Text>> replaced;
    std::size_t i = 0;
    // Adverbs before an adjective stay ("временно исполняющий обязанности").
    while (usable(i) && usable(i + 1) && fold(core(i)).back() == u'о' && fold(core(i)).size() >= 4
           && wordAdjectiveGender(core(i + 1)) != Gender::Unknown)
        ++i;

    std::vector<std::size_t> adjectives;
    Gender gender = Gender::Unknown;
    bool governing = false;
    while (usable(i)) {
        const Gender g = wordAdjectiveGender(core(i));
        if (g == Gender::Unknown || (gender != Gender::Unknown && g != gender)) break;
        gender = g;
        adjectives.push_back(i);
        ++i;
        if (isGoverningParticiple(fold(core(i - 1)))) {
            governing = true;
            break;
        }
    }

    std::size_t noun = tokens.size();
    if (!governing && usable(i)) {
        const Folded f = fold(splitHyphens(core(i)).back());
        const bool abbreviationOnly = allUpper(core(i)) && !caps;
        if (!abbreviationOnly && isHeadNoun(f, gender)) noun = i;
    }
    if (noun == tokens.size() && adjectives.empty()) return out;

    const Gender agreed = gender;   // Unknown when the head noun stands alone
    for (std::size_t a : adjectives)
        replaced.emplace_back(a, declineAdjectiveWord(core(a), c, animate));
    if (noun != tokens.size())
        replaced.emplace_back(noun, declineNounWord(core(noun), c, agreed, animate, caps));

    // Rebuild from the end so that earlier offsets stay valid.
    std::sort(replaced.begin(), replaced.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (auto &[k, word] : replaced)
        out.replace(tokens[k].coreStart, tokens[k].coreLength, word);
    return out;
}

} // namespace

Text declineFullName(View text, int c) {
    Text out(text);
    if (c == 1) return out;
    const auto tokens = tokenize(text);
    std::vector<NamePart> words;
    words.reserve(tokens.size());
    Gender markerGender = Gender::Unknown;
    bool startsWithInitials = false;
    std::vector<std::size_t> patronymicStems;   // words before "оглы"/"кызы"

    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const View t = text.substr(tokens[k].coreStart, tokens[k].coreLength);
        const Folded f = fold(t);
        if (isPatronymicMarker(f)) {
            markerGender = (f == u"кызы" || f == u"гызы") ? Gender::Feminine : Gender::Masculine;
            if (!words.empty()) patronymicStems.push_back(words.size() - 1);
            continue;
        }
        if (isInitials(t)) {
            if (words.empty()) startsWithInitials = true;
            continue;
        }
        // "И.И.Иванов": initials glued to the surname.
        std::size_t offset = 0;
        const std::size_t dot = t.rfind(u'.');
        if (dot != View::npos && isInitials(t.substr(0, dot + 1))) {
            offset = dot + 1;
            if (words.empty()) startsWithInitials = true;
        }
        if (!isPlainWord(t.substr(offset))) continue;
        words.push_back({k, offset, Role::Keep});
    }
    if (words.empty()) return out;

    auto wordText = [&](const NamePart &p) {
        const Token &t = tokens[p.tokenIndex];
        return text.substr(t.coreStart + p.offset, t.coreLength - p.offset);
    };
    std::vector<NamePart *> free;
    free.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k)
        if (std::find(patronymicStems.begin(), patronymicStems.end(), k) == patronymicStems.end())
            free.push_back(&words[k]);

    if (startsWithInitials) {
        if (!free.empty()) free.back()->role = Role::Surname;   // "И. И. Иванов"
    } else if (free.size() == 1) {
        free[0]->role = Role::Surname;
    } else if (free.size() >= 2) {
        const bool namePatronymicOrder = isPatronymic(fold(wordText(*free[1])))
            && (free.size() == 2 || !isPatronymic(fold(wordText(*free[2]))));
        if (namePatronymicOrder && patronymicStems.empty()) {   // "Иван Петрович [Сидоров]"
            free[0]->role = Role::FirstName;
            free[1]->role = Role::Patronymic;
            if (free.size() >= 3) free[2]->role = Role::Surname;
        } else if (free.size() == 2 && patronymicStems.empty() && looksLikeSurname(fold(wordText(*free[1])))
                   && !looksLikeSurname(fold(wordText(*free[0])))) {   // "Анна Ахматова"
            free[0]->role = Role::FirstName;
            free[1]->role = Role::Surname;
        } else {
            free[0]->role = Role::Surname;
            free[1]->role = Role::FirstName;
            if (free.size() >= 3 && patronymicStems.empty()) free[2]->role = Role::Patronymic;
        }
    }

    Gender gender = markerGender;
    auto find = [&](Role r) -> const NamePart * {
        for (const auto &p : words)
            if (p.role == r) return &p;
        return nullptr;
    };
    if (gender == Gender::Unknown)
        if (auto p = find(Role::Patronymic)) gender = patronymicGender(fold(wordText(*p)));
    if (gender == Gender::Unknown)
        if (auto p = find(Role::FirstName)) gender = nameGender(fold(splitHyphens(wordText(*p)).front()));
    if (gender == Gender::Unknown)
        if (auto p = find(Role::Surname)) gender = surnameGender(fold(wordText(*p)));
    if (gender == Gender::Unknown) gender = Gender::Masculine;

    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        const View w = wordText(*it);
        Text declined;
        switch (it->role) {
        case Role::Surname: declined = declineSurname(w, c, gender); break;
        case Role::FirstName: declined = declineFirstName(w, c, gender); break;
        case Role::Patronymic: declined = declinePatronymic(w, c, gender); break;
        case Role::Keep: continue;
        }
        const Token &t = tokens[it->tokenIndex];
        out.replace(t.coreStart + it->offset, t.coreLength - it->offset, declined);
    }
    return out;
}

Text declinePost(View text, int c) { return declinePhrase(text, c, true); }

Text declineOffice(View text, int c) { return declinePhrase(text, c, false); }

} // namespace padeg
