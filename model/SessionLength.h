#pragma once

namespace vesk
{

/** The longest a session runs. A position, length or time further out, in a session file
    or a cue list, comes from a damaged or hostile file: it is refused or kept at this bound. */
constexpr double maxSessionSeconds = 48.0 * 3600.0;

} // namespace vesk
