#include "padeg.h"

#include "cp1251.h"
#include "declension.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

using Decliner = padeg::Text (*)(padeg::View, int);

int32_t run(Decliner decline, const char *input, int32_t padeg, char *buffer, int32_t *length) {
    if (padeg < 1 || padeg > 6)
        return PADEG_BAD_CASE;
    if (!length || *length < 0 || (!buffer && *length > 0))
        return PADEG_BUFFER_TOO_SMALL;
    try {
        const std::string text = input ? std::string(input) : std::string();
        const std::string result = cp1251::encode(decline(cp1251::decode(text), padeg));
        const int32_t size = *length;
        if (result.size() > static_cast<std::size_t>(size)) {
            *length = static_cast<int32_t>(result.size());
            return PADEG_BUFFER_TOO_SMALL;
        }
        if (!result.empty())
            std::memcpy(buffer, result.data(), result.size());
        if (result.size() < static_cast<std::size_t>(size))
            buffer[result.size()] = '\0';
        *length = static_cast<int32_t>(result.size());
        return PADEG_OK;
    } catch (const std::exception &) {
        return PADEG_INTERNAL_ERROR;
    }
}

} // namespace

extern "C" {

int32_t PADEG_CALL GetFIOPadegFSAS(const char *fio, int32_t padeg, char *buffer, int32_t *length) {
    return run(&padeg::declineFullName, fio, padeg, buffer, length);
}

int32_t PADEG_CALL GetAppointmentPadeg(const char *post, int32_t padeg, char *buffer, int32_t *length) {
    return run(&padeg::declinePost, post, padeg, buffer, length);
}

int32_t PADEG_CALL GetOfficePadeg(const char *office, int32_t padeg, char *buffer, int32_t *length) {
    return run(&padeg::declineOffice, office, padeg, buffer, length);
}

} // extern "C"
