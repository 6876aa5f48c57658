#pragma once

namespace vesk
{

class Project;

/** Deletes the selected clips as the delete commands do (ripple also closes the gaps).
    When automation lies under them it first asks "Elimina take": "Elimina anche
    l'automazione" deletes clips and automation, "Solo le take" only the clips, and
    "Annulla" or closing the box nothing. Message thread. */
void askAndDeleteSelection (Project& project, bool ripple);

} // namespace vesk
