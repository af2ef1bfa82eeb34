#pragma once

namespace qm {

// One part's place on the timeline: it plays in beats [begin, end).
struct PartSpan {
    const char* name;
    float begin;
    float end;
};

// The running order of the production in song beats, and the song's tempo,
// declared once. The part list, the parts, the song's arrangement and the
// scene generators all read their beats from here, so a part that moves moves
// everywhere at once. The manifest's song entry carries the same tempo
// (checked by the content tests).
struct Schedule {
    // Beats per minute: scene files store seconds, the demo runs in beats.
    static constexpr float Tempo = 140.0f;
    // A phrase: cameras cut and texts change on its multiples from a part's start.
    static constexpr float Phrase = 16.0f;

    static constexpr PartSpan Intro{"Intro", 0.0f, 96.0f};
    static constexpr PartSpan Flow{"Flow", 96.0f, 224.0f};
    static constexpr PartSpan PinHead{"PinHead", 224.0f, 288.0f};
    static constexpr PartSpan House{"House", 288.0f, 356.0f};
    static constexpr PartSpan Tunnel{"Tunnel", 356.0f, 490.0f};
    // Back to back, in the order they register; the demo ends at the last end.
    static constexpr PartSpan Parts[] = {Intro, Flow, PinHead, House, Tunnel};
    static constexpr int PartCount = 5;
    static constexpr float End = Tunnel.end;

    // The ending the music and the Tunnel share: the breakdown with the light
    // cones, the last statement, the end text, the fade to black.
    static constexpr float BreakdownBegin = 436.0f;
    static constexpr float BreakdownEnd = 448.0f;
    static constexpr float EndTextBegin = 452.0f;
    static constexpr float FadeBegin = 470.0f;
    static constexpr float FadeEnd = 485.0f;
};

}  // namespace qm
