#pragma once

// The maker's details shown by the banner and the about texts. A packager changes them here.
namespace ui::credits {

inline constexpr char kMaker[] = "Taskerel";
inline constexpr char kProgrammers[] = "The Taskerel team";
inline constexpr char kWeb[] = "www.taskerel.example";
inline constexpr char kEmail[] = "morvick@taskerel.example";
inline constexpr char kBoardName[] = "Taskerel's Board";
inline constexpr char kBoardTelephone[] = "555-0142";

}  // namespace ui::credits
