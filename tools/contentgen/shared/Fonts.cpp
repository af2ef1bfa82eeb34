/*
 * Maps each face to a family folder and a file stem, then turns it into an OpenType path followed
 * by a TrueType path under /usr/share/fonts. Inter SemiBold gets four candidates, its own two
 * followed by Inter Medium's two; every other face gets two.
 */
#include "Fonts.h"

namespace qmgen {

namespace {

// A face's file name without its ending, in its family's folder under the
// system's font folders.
struct FaceFile {
    const char* family;
    const char* name;
};

FaceFile faceFile(Fonts::Face face) {
    switch (face) {
        case Fonts::SpartanBold:
            return {"league-spartan", "LeagueSpartan-Bold"};
        case Fonts::SpartanLight:
            return {"league-spartan", "LeagueSpartan-Light"};
        case Fonts::InterLight:
            return {"inter", "Inter-Light"};
        case Fonts::InterMedium:
            return {"inter", "Inter-Medium"};
        case Fonts::InterSemiBold:
            return {"inter", "Inter-SemiBold"};
        case Fonts::SerifBold:
            return {"dejavu", "DejaVuSerif-Bold"};
    }
    // This is reached only for a value outside the enumerators, where the empty strings give paths
    // such as /usr/share/fonts/opentype//.otf.
    return {"", ""};
}

void addFiles(std::vector<std::string>& out, Fonts::Face face) {
    const FaceFile f = faceFile(face);
    out.push_back(std::string("/usr/share/fonts/opentype/") + f.family + "/" + f.name + ".otf");
    out.push_back(std::string("/usr/share/fonts/truetype/") + f.family + "/" + f.name + ".ttf");
}

}  // namespace

std::vector<std::string> Fonts::files(Face face) {
    std::vector<std::string> out;
    addFiles(out, face);
    // The fallback paths are appended after the face's own paths, so a caller trying them in order
    // reaches the SemiBold files first.
    if (face == InterSemiBold) addFiles(out, InterMedium);
    return out;
}

}  // namespace qmgen
