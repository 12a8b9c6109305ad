#pragma once
// Declension of whole texts: a person's full name, a post, the name of a unit.
// Texts are UTF-16 here; the library's exports convert from and to Windows-1251.
#include "letters.h"

namespace padeg {

// "Фамилия Имя Отчество" (also without the patronymic, a surname alone, initials, a
// patronymic with "оглы"/"кызы", or "Имя Отчество Фамилия") in case c (1..6). The gender
// comes from the patronymic, else the first name, else the surname.
Text declineFullName(View text, int c);

// A post ("доцент кафедры высшей математики", "заведующий кафедрой") in case c: the leading
// adjectives and the head noun (or an adjective used as a noun) are declined, everything
// after them is copied unchanged. Posts name people, so masculine accusatives are animate.
Text declinePost(View text, int c);

// The name of a unit ("кафедра высшей математики", "учебно-методический отдел") in case c,
// by the same phrase rule, inanimate.
Text declineOffice(View text, int c);

} // namespace padeg
