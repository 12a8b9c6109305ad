/*
 * Connects the C exports to the UTF-16 decliners. Each export passes its decliner to run, which
 * checks the case number and the buffer arguments, decodes the Windows-1251 input, calls the
 * decliner and encodes the result into the caller's buffer. A null input counts as empty text. Any
 * std::exception becomes PADEG_INTERNAL_ERROR instead of crossing the C boundary.
 */
#include "padeg.h"

#include "cp1251.h"
#include "declension.h"

#include <exception>
#include <iterator>
#include <string_view>

namespace {

using Decliner = padeg::Text (*)(padeg::View, int);

int32_t run(Decliner decline, const char *input, int32_t padeg, char *buffer, int32_t *length) {
    if (padeg < 1 || padeg > 6)
        return PADEG_BAD_CASE;
    // A null buffer is accepted only with a stated size of zero, so a caller can first ask for the
    // size it needs.
    if (!length || *length < 0 || (!buffer && *length > 0))
        return PADEG_BUFFER_TOO_SMALL;
    try {
        // The input is decoded on the stack when it is of ordinary length.
        const std::string_view bytes = input ? std::string_view(input) : std::string_view();
        char16_t local[256];
        padeg::Text longer;
        padeg::View text;
        // Inputs of up to 256 bytes are decoded into the stack array. Longer ones go to the heap
        // string, which must live as long as text does.
        if (bytes.size() <= std::size(local)) {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                local[i] = cp1251::toUnicode(static_cast<unsigned char>(bytes[i]));
            text = padeg::View(local, bytes.size());
        } else {
            longer = cp1251::decode(bytes);
            text = longer;
        }
        const padeg::Text result = decline(text, padeg);
        // Windows-1251 has one byte for every character, so the result is encoded straight
        // into the caller's buffer.
        const int32_t size = *length;
        // Example: with size 10 and a 12-character result, the length becomes 12 and nothing is
        // written. A result of exactly 10 is copied without a terminating zero.
        if (result.size() > static_cast<std::size_t>(size)) {
            *length = static_cast<int32_t>(result.size());
            return PADEG_BUFFER_TOO_SMALL;
        }
        for (std::size_t i = 0; i < result.size(); ++i)
            buffer[i] = cp1251::fromUnicode(result[i]);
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
