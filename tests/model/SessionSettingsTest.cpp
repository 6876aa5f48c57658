// The per-session settings table's round trip through the session file.

#include "model/SessionReader.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Each setting away from its default and inside its limits (the time-code format stays one
// of the table's, which a load keeps to); what comes back is compared as text.
struct Setter
{
    // A row is expected to point at one kind of member, and the first non-null pointer decides how
    // the value is moved. Text gains quotes, an accented letter and a line break, so the file's
    // escaping is exercised too.
    void operator() (SessionSettings& s, const SessionSettingField& f) const
    {
        const SessionSettings defaults;
        // The step of 3 is cut to the row's limits: a default of 9 with a maximum of 10 becomes
        // 10. A default already at its maximum would stay put, which the EXPECT_NE below reports.
        if (f.number != nullptr)
            s.*f.number = juce::jlimit (f.numberMin, f.numberMax, defaults.*f.number + 3);
        else if (f.real != nullptr)
            s.*f.real = defaults.*f.real + 1.25;
        else if (f.flag != nullptr)
            s.*f.flag = ! (defaults.*f.flag);
        else if (f.text != nullptr)
            s.*f.text = defaults.*f.text + juce::String::fromUTF8 (" \"n\xc3\xb2\"\n2");
        else if (f.position != nullptr)
            s.*f.position = juce::jmax ((juce::int64) 0, defaults.*f.position) + 12345;
    }
};

juce::String valueOf (const SessionSettings& s, const SessionSettingField& f)
{
    if (f.number != nullptr)   return juce::String (s.*f.number);
    if (f.real != nullptr)     return juce::String (s.*f.real);
    if (f.flag != nullptr)     return s.*f.flag ? "true" : "false";
    if (f.text != nullptr)     return s.*f.text;
    if (f.position != nullptr) return juce::String (s.*f.position);
    // A row with no pointer set gives empty text on both sides, so the EXPECT_NE below fails for a
    // kind of member that Setter does not know.
    return {};
}
} // namespace

TEST (SessionSettings, EverySettingComesBackThroughTheFile)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto values = p.settings();
    for (auto& f : sessionSettingFields)
        Setter() (values, f);
    p.setSettings (values);

    const auto file = test::testHome().getChildFile ("settings.qly");
    juce::String error;
    ASSERT_TRUE (p.files().save (file, error)) << error;

    test::PublishingProject other;
    auto& q = *other.project;
    const auto r = readSessionFile (q, file, q.getSampleRate(), q.getFormatManager(), 0, {});
    ASSERT_TRUE (r.ok) << r.messages;
    fieldsOf (q).session = *r.session;
    q.files().applyLoadedSettings (r);

    const SessionSettings defaults;
    for (auto& f : sessionSettingFields)
    {
        // Without this check a setting left at its default would match in both projects even if
        // the file did not carry it.
        EXPECT_NE (valueOf (p.settings(), f), valueOf (defaults, f)) << f.key << " was not moved from its default";
        EXPECT_EQ (valueOf (q.settings(), f), valueOf (p.settings(), f)) << f.key;
    }
}
