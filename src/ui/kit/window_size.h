// The program's window as the shell places it and the pages that lay
// themselves out for it: its smallest and largest first size, the room the
// window manager's frame takes around it, and the sidebar beside the pages.
#pragma once

#include <algorithm>

namespace window_size {

// The smallest window: the sidebar and a top bar whose controls all fit,
// in both modes, with the search field at its narrowest.
inline constexpr int kMinimumWidth = 1024;
inline constexpr int kMinimumHeight = 600;
// The first window at most, inside its frame.
inline constexpr int kLargestWidth = 1280;
inline constexpr int kLargestHeight = 800;
// Room for the window manager's title bar and borders, which the window's
// own geometry leaves out.
inline constexpr int kFrameWidth = 16;
inline constexpr int kTitleHeight = 32;
inline constexpr int kFrameHeight = kTitleHeight + kFrameWidth / 2;
// The sidebar beside every section of the main page.
inline constexpr int kSidebarWidth = 280;

// The first window's width inside its frame on a screen whose free area is
// that wide.
constexpr int firstWidth(int availableWidth)
{
    return std::clamp(availableWidth - kFrameWidth, kMinimumWidth, kLargestWidth);
}

// A section's width beside the sidebar in the first window on a usual
// 1280 x 800 screen, whose window is 1264 px wide inside its frame.
inline constexpr int kUsualScreenWidth = 1280;
inline constexpr int kUsualSectionWidth = firstWidth(kUsualScreenWidth) - kSidebarWidth;

} // namespace window_size
