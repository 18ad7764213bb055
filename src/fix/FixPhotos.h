#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run-model/RunControl.h"

namespace qolt {

class ImageLibrary;

struct FixRequest {
    std::string Folder;  // the chosen folder; left as it is
    // Progress once at the start and after each photo (Phase stays Checking),
    // from the worker threads but one call at a time, in order; cancel is
    // looked at between photos.
    RunControl Control;
    unsigned Workers = 0;  // photos worked on at once; 0: one per core
    // Decodes and encodes the photos; null: this system's (PhotoImageLibrary).
    const ImageLibrary* Library = nullptr;
};

enum class FixOutcome {
    Fixed,  // a corrected copy was written (or, for a JPEG that only had the wrong name, its bytes)
    Copied,    // it already passed the check: copied byte for byte
    NotFixed,  // nothing written; Reason says why
};

struct FixedPhoto {
    std::string Name;        // in the chosen folder
    std::string OutputName;  // in the new folder (extension made .jpg)
    FixOutcome Outcome = FixOutcome::NotFixed;
    std::string Reason;              // Chinese; set for NotFixed
    uint32_t Width = 0, Height = 0;  // of what was written
    uint64_t Bytes = 0;
    int Quality = 0;  // JPEG quality of a re-encoded copy; 0 when bytes were copied
};

struct FixResult {
    std::string Folder;                    // the chosen folder as a normal absolute path
    std::string OutputFolder;              // the new folder; empty when none was left (see Error)
    bool Listed = false;                   // the chosen folder could be listed
    bool Cancelled = false;                // stopped between photos: new folder and lists are gone
    std::string Error;                     // why nothing was done (Chinese); empty otherwise
    std::vector<FixedPhoto> Photos;        // every candidate photo, by name
    std::vector<std::string> CarriedOver;  // other files the pack takes, copied unchanged
    std::vector<std::string> LeftOut;      // not copied: Thumbs.db, subfolders

    size_t Count(FixOutcome outcome) const;
};

// Writes corrected copies of every candidate photo of request.Folder (the
// check's candidates: every entry but ".", "..", subfolders, Thumbs.db and
// 考生证件编号.JPG) into a new folder beside it, <folder>_修正 (numbered when
// that exists), under the same names with the extension made .jpg. Photos
// that already pass are copied byte for byte; the rest are decoded, turned
// upright, cut into the 390:567 band, scaled down to 390 wide and encoded at
// the highest quality that stays within 1024 KB. Every written file passes
// the check, or it is removed again and the photo listed as not fixed. The
// chosen folder is only read. 考生证件编号.JPG is copied unchanged, since the
// pack takes the whole folder; Thumbs.db, a thumbnail cache of the old files,
// is not. Nothing is left when every photo failed or the run was cancelled.
[[nodiscard]] FixResult FixPhotos(const FixRequest& request);

}  // namespace qolt
