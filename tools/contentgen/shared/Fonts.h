#pragma once
// The typefaces the production sets its text in: League Spartan for titles
// and logos, Inter for credits, greetings and the end text (the Debian
// packages "fonts-league-spartan" and "fonts-inter"); DejaVu Serif Bold
// ("fonts-dejavu-core") for the odd painted shop name in the Tunnel's street,
// where a single geometric face would read as one sign painter's street.
// Each face lists every file it may come as, first choice first: the
// packages ship OpenType, other builds of them TrueType.
//
//     TextRenderer title;
//     if (!title.open(Fonts::files(Fonts::SpartanBold))) return false;
#include <string>
#include <vector>

namespace qmgen {

class Fonts {
public:
    enum Face { SpartanBold, SpartanLight, InterLight, InterMedium, InterSemiBold, SerifBold };

    // The files to try for face, in order. Inter SemiBold falls back on
    // Inter Medium's files where it is missing.
    static std::vector<std::string> files(Face face);
};

}  // namespace qmgen
