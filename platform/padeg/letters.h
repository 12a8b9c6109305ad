#pragma once
// Letters of the Russian alphabet: case, classes, and putting a declined lower-case form
// back into the letter case of the word as it was given.
#include <string>
#include <utility>
#include <string_view>

namespace padeg {

using Text = std::u16string;
using View = std::u16string_view;

inline bool isCyrillic(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }
inline bool isLatin(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool isLetter(char16_t c) { return isCyrillic(c) || isLatin(c); }

inline bool isUpper(char16_t c) {
    return (c >= 0x0410 && c <= 0x042F) || (c >= 0x0400 && c <= 0x040F) || c == 0x0490
        || (c >= u'A' && c <= u'Z');
}
inline bool isLower(char16_t c) {
    return (c >= 0x0430 && c <= 0x044F) || (c >= 0x0450 && c <= 0x045F) || c == 0x0491
        || (c >= u'a' && c <= u'z');
}

inline char16_t toLower(char16_t c) {
    if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
    if (c == 0x0490) return 0x0491;
    if (c >= u'A' && c <= u'Z') return c + 0x20;
    return c;
}
inline char16_t toUpper(char16_t c) {
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
    if (c == 0x0491) return 0x0490;
    if (c >= u'a' && c <= u'z') return c - 0x20;
    return c;
}

// Lower case, ё kept.
inline Text lower(View w) {
    Text out(w);
    for (auto &c : out) c = toLower(c);
    return out;
}

// Lower case with ё read as е: the form the rules compare. The rules fold the same words many
// times over, so a word of ordinary length is kept in the object itself, not on the heap.
class Folded {
public:
    explicit Folded(View w) {
        char16_t *out = inline_;
        if (w.size() > kInline) {
            heap_.resize(w.size());
            out = heap_.data();
        }
        for (std::size_t i = 0; i < w.size(); ++i) {
            const char16_t c = toLower(w[i]);
            out[i] = c == u'ё' ? u'е' : c;
        }
        view_ = View(out, w.size());
    }
    Folded(const Folded &) = delete;
    Folded &operator=(const Folded &) = delete;

    operator View() const { return view_; }
    View view() const { return view_; }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    char16_t front() const { return view_.front(); }
    char16_t back() const { return view_.back(); }
    char16_t operator[](std::size_t i) const { return view_[i]; }
    bool operator==(View other) const { return view_ == other; }

private:
    static constexpr std::size_t kInline = 32;
    char16_t inline_[kInline];
    Text heap_;
    View view_;
};

inline Folded fold(View w) { return Folded(w); }

inline bool endsWith(View w, View suffix) {
    return w.size() >= suffix.size() && w.substr(w.size() - suffix.size()) == suffix;
}

inline bool isVowel(char16_t c) {
    switch (toLower(c)) {
    case u'а': case u'е': case u'ё': case u'и': case u'о': case u'у': case u'ы': case u'э':
    case u'ю': case u'я':
        return true;
    default:
        return false;
    }
}
inline bool isCyrConsonant(char16_t c) {
    c = toLower(c);
    return c >= u'а' && c <= u'я' && !isVowel(c) && c != u'ь' && c != u'ъ' && c != u'й';
}
inline bool isHusher(char16_t c) {   // ж ш ч щ
    c = toLower(c);
    return c == u'ж' || c == u'ш' || c == u'ч' || c == u'щ';
}
inline bool isVelar(char16_t c) {    // г к х
    c = toLower(c);
    return c == u'г' || c == u'к' || c == u'х';
}

inline int syllables(View w) {
    int n = 0;
    for (char16_t c : w)
        if (isVowel(c)) ++n;
    return n;
}

inline bool hasLetters(View w) {
    for (char16_t c : w)
        if (isLetter(c)) return true;
    return false;
}

inline bool allUpper(View w) {
    bool any = false;
    for (char16_t c : w) {
        if (isLower(c)) return false;
        if (isUpper(c)) any = true;
    }
    return any;
}

inline bool allCyrillicLetters(View w) {
    if (w.empty()) return false;
    for (char16_t c : w)
        if (!isCyrillic(c)) return false;
    return true;
}

// Puts the lower-case form `declined` into the letter case of `original`: a word written
// all in capitals (two letters or more) stays in capitals; otherwise each position keeps
// the case it had, and letters added past the end are lower case.
inline Text matchCase(View original, Text declined) {
    Text out(std::move(declined));
    int letters = 0;
    for (char16_t c : original)
        if (isLetter(c)) ++letters;
    if (letters >= 2 && allUpper(original)) {
        for (auto &c : out) c = toUpper(c);
        return out;
    }
    for (std::size_t i = 0; i < out.size() && i < original.size(); ++i)
        if (isUpper(original[i])) out[i] = toUpper(out[i]);
    return out;
}

} // namespace padeg
