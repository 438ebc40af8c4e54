#include "UI/EditorFixture.h"

#include "UI/EditorLayout.h"

using EditorWindowTests = EditorFixture;

TEST_F (EditorWindowTests, OpensAtItsFixedSize)
{
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 760);
    EXPECT_FALSE (editor->isResizable());
}
