/*
 * Copies the text piece by piece, putting the mask where the secret stood.
 */
#include "MaskSecret.h"

namespace qolt {

std::string MaskSecret(std::string_view text, std::string_view secret, std::string_view mask) {
    // An empty secret would match at the same position forever, and the loop would never end.
    if (secret.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(secret); at != std::string_view::npos;
         at = text.find(secret, from)) {
        out.append(text.substr(from, at - from)).append(mask);
        from = at + secret.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace qolt
