#pragma once
// The declension library's C interface. Each export takes four arguments: the zero-terminated
// input text in Windows-1251, the case number (1 nominative, 2 genitive, 3 dative,
// 4 accusative, 5 instrumental, 6 prepositional), the output buffer, and a pointer to an
// integer that holds the buffer's size on entry and the result's length on return.
//
// Result codes: 0 success (the buffer holds the result, exactly the returned length; a zero
// byte follows it only when the buffer has room); -1 invalid case number; -2 invalid gender;
// -3 the buffer is too small (the length then holds the size the result needs).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The exports are the library's only visible symbols. On x86-64 Linux there is one calling
// convention, so the four arguments need no convention of their own.
#define PADEG_API __attribute__((visibility("default")))
#define PADEG_CALL

enum {
    PADEG_OK = 0,
    PADEG_BAD_CASE = -1,
    PADEG_BAD_GENDER = -2,
    PADEG_BUFFER_TOO_SMALL = -3,
    PADEG_INTERNAL_ERROR = -4
};

// A full name: "Фамилия Имя Отчество", "Фамилия Имя", a surname alone, with initials;
// the gender is found from the name itself.
PADEG_API int32_t PADEG_CALL GetFIOPadegFSAS(const char *fio, int32_t padeg, char *buffer, int32_t *length);

// A post: "доцент кафедры высшей математики", "заведующий кафедрой".
PADEG_API int32_t PADEG_CALL GetAppointmentPadeg(const char *post, int32_t padeg, char *buffer, int32_t *length);

// The name of a unit: "кафедра высшей математики", "учебно-методический отдел".
PADEG_API int32_t PADEG_CALL GetOfficePadeg(const char *office, int32_t padeg, char *buffer, int32_t *length);

#ifdef __cplusplus
}
#endif
