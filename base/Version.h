#pragma once

namespace vesk
{

/** The program's version, as the application object and the status bar show it. */
inline constexpr const char* applicationVersion = "2.65.1";

} // namespace vesk
