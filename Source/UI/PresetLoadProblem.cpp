/*
 * Turns a failed preset load into a warning: whatIsWrong picks the ending of the sentence from the
 * read problem, describe joins the preset's name, the file's full path and that ending, and
 * showIfAny shows the warning only when a problem is set.
 */
#include "PresetLoadProblem.h"

#include "EditorDialogs.h"

namespace
{
juce::String whatIsWrong (ReadProblem::Kind problem)
{
    switch (problem)
    {
        case ReadProblem::Kind::missing:
            return "is missing.";
        case ReadProblem::Kind::notRegularFile:
            return "is not a regular file.";
        case ReadProblem::Kind::tooLarge:
            return "is too large to be a preset.";
        case ReadProblem::Kind::unreadable:
            return "cannot be read.";
        // none, notUsable and tooShort have no wording of their own and share the "damaged" ending
        // below.
        case ReadProblem::Kind::none:
        case ReadProblem::Kind::notUsable:
        case ReadProblem::Kind::tooShort:
            break;
    }

    return "is damaged or is not a preset.";
}
} // namespace

juce::String PresetLoadProblem::describe (const PresetManager::LoadFailure& failure)
{
    return "The preset \"" + failure.name + "\" could not be loaded: the file\n" + failure.file.getFullPathName()
         + "\n" + whatIsWrong (failure.problem);
}

void PresetLoadProblem::showIfAny (const PresetManager::LoadFailure& failure)
{
    if (failure.problem != ReadProblem::Kind::none)
        EditorDialogs::showWarning (title, describe (failure));
}
