/*
 * Works out from an ICC profile's header and tag table which rendering intents can read a photo's
 * pixels. ReadColourProfile checks sizes and offsets, then gathers the tags' names and data types,
 * and HasTable and IsMatrixShaper judge by that list alone. A malformed profile gives nullopt,
 * while a well-formed but unusable one gives a result with empty Intents. IntentsToRead turns both
 * into ColourConversionError, as it does a profile for another pixel space.
 */
#include "ColourProfile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace qolt {
namespace {

constexpr size_t HeaderBytes = 128;
constexpr size_t TagEntryBytes = 12;
// A profile with more tags than this is no profile a camera or editor wrote.
constexpr uint32_t MaxTags = 1000;

// ICC numbers are big-endian. Nothing is bounds-checked here: the caller must know that four bytes
// exist from at onwards.
uint32_t Big32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Packs the characters in the order Big32 reads them, so the two compare directly: "RGB " is
// 0x52474220. The trailing space is part of the signature.
constexpr uint32_t Signature(std::string_view text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

struct Tag {
    uint32_t Name = 0;
    uint32_t Type = 0;  // the signature its data starts with
};

// A tag of the right name whose data has another type does not count.
bool HasTag(const std::vector<Tag>& tags, uint32_t name, std::initializer_list<uint32_t> types) {
    return std::any_of(tags.begin(), tags.end(), [&](const Tag& tag) {
        return tag.Name == name && std::find(types.begin(), types.end(), tag.Type) != types.end();
    });
}

// Whether the profile has a table that reads pixels with intent.
bool HasTable(const std::vector<Tag>& tags, RenderingIntent intent) {
    static constexpr std::array<uint32_t, 3> Tables{Signature("A2B0"), Signature("A2B1"),
                                                    Signature("A2B2")};
    static constexpr std::array<uint32_t, 3> FloatTables{Signature("D2B0"), Signature("D2B1"),
                                                         Signature("D2B2")};
    // The intent's number is the array index, so Saturation (2) looks for A2B2 or D2B2. The enum's
    // values and the order of both arrays must stay in step.
    const auto index = static_cast<size_t>(intent);
    return HasTag(tags, Tables[index], {Signature("mft1"), Signature("mft2"), Signature("mAB ")}) ||
           HasTag(tags, FloatTables[index], {Signature("mpet")});
}

// Primaries and tone curves, which serve every intent alike.
bool IsMatrixShaper(const std::vector<Tag>& tags, ProfileSpace space) {
    const std::initializer_list<uint32_t> curve{Signature("curv"), Signature("para")};
    if (space == ProfileSpace::Gray) return HasTag(tags, Signature("kTRC"), curve);
    // CMYK ends here as false: such a profile can be read only through its tables.
    if (space != ProfileSpace::Rgb) return false;
    for (const std::string_view name : {"rXYZ", "gXYZ", "bXYZ"})
        if (!HasTag(tags, Signature(name), {Signature("XYZ ")})) return false;
    for (const std::string_view name : {"rTRC", "gTRC", "bTRC"})
        if (!HasTag(tags, Signature(name), curve)) return false;
    return true;
}

ProfileSpace SpaceOf(uint32_t signature) {
    if (signature == Signature("RGB ")) return ProfileSpace::Rgb;
    if (signature == Signature("CMYK")) return ProfileSpace::Cmyk;
    if (signature == Signature("GRAY")) return ProfileSpace::Gray;
    return ProfileSpace::Other;
}

}  // namespace

std::optional<ColourProfile> ReadColourProfile(std::string_view icc) {
    if (icc.size() < HeaderBytes + 4) return std::nullopt;
    const uint32_t declared = Big32(icc, 0);
    if (declared < HeaderBytes + 4 || declared > icc.size()) return std::nullopt;
    // From here on the declared size is the limit, so bytes after the profile's own end are
    // ignored.
    const std::string_view profile = icc.substr(0, declared);
    if (Big32(profile, 36) != Signature("acsp")) return std::nullopt;
    const uint32_t count = Big32(profile, HeaderBytes);
    // The whole table must fit before any entry is read: 10 tags need 132 + 120 = 252 bytes.
    if (count > MaxTags || HeaderBytes + 4 + uint64_t{count} * TagEntryBytes > profile.size())
        return std::nullopt;
    std::vector<Tag> tags;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = HeaderBytes + 4 + size_t{i} * TagEntryBytes;
        const uint32_t offset = Big32(profile, entry + 4);
        const uint32_t size = Big32(profile, entry + 8);
        // The sum is taken in 64 bits because in 32 an offset of 0xFFFFFFF0 plus 0x20 would wrap
        // to 0x10 and pass. This check also keeps the read of the type at offset in bounds. One
        // bad entry rejects the whole profile.
        if (size < 8 || uint64_t{offset} + size > profile.size()) return std::nullopt;
        tags.push_back({Big32(profile, entry), Big32(profile, offset)});
    }

    ColourProfile result;
    result.Space = SpaceOf(Big32(profile, 16));
    const uint32_t kind = Big32(profile, 12);
    const uint32_t connection = Big32(profile, 20);
    // Links, abstract and named-colour profiles describe no photo's pixels.
    const bool readable = kind != Signature("link") && kind != Signature("abst") &&
                          kind != Signature("nmcl") &&
                          (connection == Signature("XYZ ") || connection == Signature("Lab "));
    // Space is already set, but Intents stays empty, which tells callers that the profile is well
    // formed yet offers nothing.
    if (!readable || result.Space == ProfileSpace::Other) return result;

    const bool matrix = IsMatrixShaper(tags, result.Space);
    std::vector<RenderingIntent> order{RenderingIntent::Perceptual,
                                       RenderingIntent::RelativeColorimetric,
                                       RenderingIntent::Saturation};
    // Moves the header's intent to the front and keeps the others in order: 2 gives saturation,
    // perceptual, relative colorimetric. A higher number, such as 3 for absolute colorimetric,
    // leaves the default order.
    if (const uint32_t chosen = Big32(profile, 64); chosen <= 2)
        std::rotate(order.begin(), order.begin() + chosen, order.begin() + chosen + 1);
    // A matrix profile keeps all three intents; otherwise those without a table drop out.
    for (const RenderingIntent intent : order)
        if (matrix || HasTable(tags, intent)) result.Intents.push_back(intent);
    return result;
}

std::vector<RenderingIntent> IntentsToRead(std::string_view icc, ProfileSpace pixels) {
    const auto profile = ReadColourProfile(icc);
    // Past this test the list holds at least one intent.
    if (!profile || profile->Space != pixels || profile->Intents.empty())
        throw ColourConversionError();
    return profile->Intents;
}

}  // namespace qolt
