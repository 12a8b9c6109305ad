// A declension library built for the adapter's tests. It has two of the three exports
// (GetOfficePadeg is missing on purpose) and answers by its input:
//   "code:N"   returns the result code N;
//   "long"     wants to return the input and 11 more characters;
//   otherwise  returns "<input>|<case>|<buffer size>".
// A result is written without a terminating zero and the rest of the buffer is filled with
// '#', so a caller that reads past the returned length sees it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int32_t answer(const char *input, int32_t padeg, char *buffer, int32_t *length) {
    const std::string text = input ? input : "";
    if (text.rfind("code:", 0) == 0)
        return static_cast<int32_t>(std::atoi(text.c_str() + 5));
    std::string result;
    if (text == "long")
        result = text + std::string(11, 'x');
    else
        result = text + "|" + std::to_string(padeg) + "|" + std::to_string(*length);
    if (static_cast<int32_t>(result.size()) > *length) {
        *length = static_cast<int32_t>(result.size());
        return -3;
    }
    std::memset(buffer, '#', static_cast<std::size_t>(*length));
    std::memcpy(buffer, result.data(), result.size());
    *length = static_cast<int32_t>(result.size());
    return 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t GetFIOPadegFSAS(const char *fio, int32_t padeg, char *buffer,
                                                               int32_t *length) {
    return answer(fio, padeg, buffer, length);
}

__attribute__((visibility("default"))) int32_t GetAppointmentPadeg(const char *post, int32_t padeg, char *buffer,
                                                                   int32_t *length) {
    return answer(post, padeg, buffer, length);
}

} // extern "C"
