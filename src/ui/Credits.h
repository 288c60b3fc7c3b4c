#pragma once

// The maker's details shown by the banner and the about texts. A packager changes them here.
namespace ui::credits {

inline constexpr char kMaker[] = "Taskerel";
inline constexpr char kProgrammers[] = "The Taskerel team";
inline constexpr char kWeb[] = "www.taskerel.example";
inline constexpr char kEmail[] = "morvick@taskerel.example";
inline constexpr char kBoardName[] = "Taskerel's Board";
inline constexpr char kBoardTelephone[] = "555-0142";
inline constexpr char kVoiceTelephone[] = "555-0188";
inline constexpr char kYear[] = "1998";

// The operators who tried the program out on their own boards, with their contact lines.
struct BetaTester {
    const char* name;
    const char* board;
    const char* boardTelephone;
    const char* email;
};
inline constexpr BetaTester kBetaTesters[] = {
    {"Night Owl", "The Owl's Nest", "555-0143", "nightowl@owlsnest.example"},
    {"Blue Modem", "Blue Wire BBS", "555-0156", "bluemodem@bluewire.example"},
    {"Old Sysop", "Last Call BBS", "555-0177", "oldsysop@lastcall.example"},
};

}  // namespace ui::credits
