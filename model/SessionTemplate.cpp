/*
 * Builds the fixed list of session templates and turns a chosen one into a session. The session is
 * renewed first, then the template's tracks are added in list order, and the last track becomes
 * the current one.
 */
#include "model/SessionTemplate.h"

#include "model/Project.h"
#include "model/TrackColours.h"
#include "model/TrackRole.h"

namespace vesk
{

const std::vector<SessionTemplate>& sessionTemplates()
{
    static const std::vector<SessionTemplate> templates {
        { "dubbing", "Doppiaggio standard",
          "Guida (dialogo originale), M&E, Effetti e una traccia Dialoghi: ognuna sul proprio bus, pronta per gli stem.",
          { { "Guida", roleGuide }, { "M&E", roleMusicEffects }, { "Effetti", roleEffects }, { "Dialoghi", roleDialogue } } },
        { "adr", "Solo registrazione ZEV",
          "Guida e traccia ZEV per registrare le battute; M&E come riferimento in cuffia.",
          { { "Guida", roleGuide }, { "ZEV", roleDialogue }, { "M&E", roleMusicEffects } } },
        { "mix", "Revisione e mix",
          "Dialoghi, M&E ed Effetti per il mix finale, sui rispettivi bus.",
          { { "Dialoghi", roleDialogue }, { "M&E", roleMusicEffects }, { "Effetti", roleEffects } } },
    };
    return templates;
}

void applySessionTemplate (Project& project, const SessionTemplate& sessionTemplate)
{
    project.newSession (false);

    for (size_t i = 0; i < sessionTemplate.tracks.size(); ++i)
    {
        const auto& t = sessionTemplate.tracks[i];
        // The index counts the guide track too, so in "dubbing" M&E, at i = 1, takes
        // trackColours[1], not [0]. The modulo keeps longer templates within eight colours.
        const auto colour = t.role == roleGuide ? juce::Colour (0xff6fbf73u) : theme::trackColours[i % 8];
        project.tracks().addRoleTrack (t.name, t.role, colour, t.role);
    }

    // back() on an empty vector is undefined, so with no tracks the selection is left alone.
    if (! project.session().tracks.empty())
        project.selector().setCurrentTrack (project.session().tracks.back().id);
}

} // namespace vesk
