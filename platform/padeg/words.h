#pragma once
// Declension of single Russian words: nouns (common nouns, first names, surnames,
// patronymics) and adjectives in the singular and the plural.
//
// Cases are numbered 1 nominative, 2 genitive, 3 dative, 4 accusative, 5 instrumental,
// 6 prepositional. Every function here takes and returns lower-case words (ё kept as given);
// the caller puts the result back into the letter case of the original.
#include "letters.h"

namespace padeg {

enum class Gender { Masculine, Feminine, Neuter, Plural, Unknown };
enum class NounKind { Common, FirstName, Surname, Patronymic };

// A noun in case c. `gender` decides the paradigm of words in -ь and whether a word in a
// consonant declines at all (a woman's name or surname in a consonant does not).
// `animate` makes the accusative of masculine nouns and of plurals equal to the genitive.
Text declineNoun(View lw, int c, Gender gender, bool animate, NounKind kind);

// An adjective (or a participle, or an adjectival surname) given in the nominative, in case c;
// its gender and number come from its own ending.
Text declineAdjective(View lw, int c, bool animate);

// The gender of a word in the nominative form of an adjective ("главный", "учебная",
// "общее", "высшие"), or Unknown when the word does not have that form.
Gender adjectiveGender(View folded);

// The gender of a common noun in the nominative, guessed from its ending.
Gender guessNounGender(View folded);

// Borrowed nouns in a vowel that never change: "бюро", "кафе", "радио", "жюри".
bool isIndeclinableLoan(View folded);

} // namespace padeg
