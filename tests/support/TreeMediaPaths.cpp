/*
 * Walks a tree of juce::var objects and arrays depth first, either gathering the media paths in it
 * or replacing them. Both walks ask isMediaKey which properties hold a path, so what one collects
 * the other can rewrite. Other plain values end the recursion.
 */
#include "support/TreeMediaPaths.h"

namespace vesk::test
{

namespace
{
bool isMediaKey (const juce::Identifier& name)
{
    return name == juce::Identifier ("file") || name == juce::Identifier ("frozenFile")
        || name == juce::Identifier ("video");
}
} // namespace

void collectMediaPaths (const juce::var& tree, std::set<juce::String>& paths)
{
    if (auto* object = tree.getDynamicObject())
    {
        for (auto& property : object->getProperties())
        {
            // A media key whose value is not a string is descended into like any other: an object
            // under "file" is searched, while bare strings in an array under "file" are not
            // collected, having no key of their own.
            if (isMediaKey (property.name) && property.value.isString())
            {
                if (auto text = property.value.toString(); text.isNotEmpty())
                    paths.insert (text);
            }
            else
            {
                collectMediaPaths (property.value, paths);
            }
        }
    }
    else if (auto* array = tree.getArray())
    {
        for (auto& element : *array)
            collectMediaPaths (element, paths);
    }
}

void rewriteMediaPaths (juce::var& tree, const std::map<juce::String, juce::String>& newPaths)
{
    if (auto* object = tree.getDynamicObject())
    {
        // Names first: the object changes while it is walked.
        juce::Array<juce::Identifier> names;
        for (auto& property : object->getProperties())
            names.add (property.name);

        for (auto& name : names)
        {
            auto value = object->getProperty (name);

            if (isMediaKey (name) && value.isString())
            {
                // One lookup per visit, so replacements do not chain: with a to b and b to c, a
                // value a becomes b.
                auto it = newPaths.find (value.toString());
                if (it != newPaths.end())
                    object->setProperty (name, it->second);
            }
            else if (value.getDynamicObject() != nullptr || value.isArray())
            {
                // vars share objects and arrays by reference, so the change lands in the tree
                rewriteMediaPaths (value, newPaths);
            }
        }
    }
    else if (auto* array = tree.getArray())
    {
        for (auto& element : *array)
            rewriteMediaPaths (element, newPaths);
    }
}

} // namespace vesk::test
